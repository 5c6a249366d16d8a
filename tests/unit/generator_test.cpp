/*
 * Checks that generated Pascal sources contain what they were made to exercise. A source goes
 * through scanned(), which runs the scanner in process and collects its records; predicates then
 * look for a feature in those records, in the raw bytes, or in both. One table of predicates must
 * hold for the sources of its family, while the table of edges must be met somewhere in a set of
 * 200 cases. The other tests pin the generator itself: numbering, order of families, line ends,
 * typed names and repeatability from a seed.
 */
#include "cases/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cases/program_text.h"
#include "cases/random.h"
#include "pascals/scan.h"
#include "support/case_name.h"

namespace pascals::cases {
namespace {

// Cases go through the families in turn, so n * family_count cases hold n of each family. The
// counts expected in the tests below rest on this.
const std::size_t family_count = generator_families().size();

// The family a generated case's name ends with: "generated/07-strings" is of "strings".
std::string family_of(const Case& c) {
  // The search stops at the first hyphen, the one after the number, so a family with a hyphen of
  // its own stays whole: "generated/09-line-ends" gives "line-ends".
  return c.name.substr(c.name.find('-') + 1);
}

// What the in-process scanner finds in a source.
struct Scanned {
  // symbols[k] and texts[k] belong together; scanned() appends to both in the same step.
  std::vector<SymbolRecord> symbols;  // their texts are in `texts`
  std::vector<std::string> texts;
  std::vector<MarkRecord> marks;
  EndRecord end;
};

Scanned scanned(std::string_view source) {
  Scanned found;
  Scanner scanner(source);
  for (;;) {
    const Record& record = scanner.next();
    if (const auto* symbol = std::get_if<SymbolRecord>(&record)) {
      found.symbols.push_back(*symbol);
      // The text is kept as a string of its own in texts, and emptied in the stored record so that
      // nothing reads it from there once the scanner has moved on.
      found.symbols.back().text = {};
      found.texts.emplace_back(symbol->text);
    } else if (const auto* mark = std::get_if<MarkRecord>(&record)) {
      found.marks.push_back(*mark);
    } else {
      // A record that is neither symbol nor mark must be the end record; for anything else
      // std::get throws. This is the only way out of the loop.
      found.end = std::get<EndRecord>(record);
      return found;
    }
  }
}

// The length as it stands in the source, which can differ from what the scanner keeps: a literal
// of 79 characters spans 81 with its two quotes. end_offset is one past the last character.
std::int64_t span_of(const SymbolRecord& symbol) {
  return symbol.end_offset - symbol.first.offset;
}

bool has_mark(const Scanned& found, int number) {
  // Dropped marks count as well, since `shown` is not looked at.
  return std::any_of(found.marks.begin(), found.marks.end(),
                     [number](const MarkRecord& mark) { return mark.number == number; });
}

std::string missing(std::string_view what) {
  return "no " + std::string(what);
}

::testing::AssertionResult words_hold(const std::string& source, const Scanned& found) {
  // Needs names of each length from 1 to 13, a reserved word with a capital, and two names that
  // differ only past the tenth character. Lengths come from the source, because the kept text does
  // not tell a name of 11 from one of 10.
  std::set<std::int64_t> lengths;
  bool mixed_case_reserved = false;
  for (const SymbolRecord& symbol : found.symbols) {
    if (symbol.symbol == Symbol::ident) lengths.insert(span_of(symbol));
    const std::string written = source.substr(symbol.first.offset, span_of(symbol));
    mixed_case_reserved |=
        symbol.reserved &&
        std::any_of(written.begin(), written.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  }
  for (std::int64_t length = 1; length <= 13; ++length) {
    if (!lengths.contains(length)) {
      return ::testing::AssertionFailure() << missing("name of " + std::to_string(length));
    }
  }
  if (!mixed_case_reserved) return ::testing::AssertionFailure() << missing("capital in a word");
  // Two names of 10 and 11 characters that the scanner keeps as the same 10.
  for (std::size_t a = 0; a < found.symbols.size(); ++a) {
    // Both loops run over all symbols, so the shorter name may stand before or after the longer
    // one.
    for (std::size_t b = 0; b < found.symbols.size(); ++b) {
      // For example abcdefghij and abcdefghijk: the spans are 10 and 11, but the kept texts are
      // equal.
      if (span_of(found.symbols[a]) == 10 && span_of(found.symbols[b]) == 11 &&
          found.texts[a] == found.texts[b]) {
        return ::testing::AssertionSuccess();
      }
    }
  }
  return ::testing::AssertionFailure() << missing("names of 10 and 11 that keep the same 10");
}

::testing::AssertionResult numbers_hold(const std::string&, const Scanned& found) {
  // Mark 21 is the one the edges table pairs with 2147483648, one more than the largest signed
  // 32-bit integer.
  if (!has_mark(found, 21)) return ::testing::AssertionFailure() << missing("mark 21");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult strings_hold(const std::string&, const Scanned& found) {
  if (!has_mark(found, 38)) return ::testing::AssertionFailure() << missing("mark 38");
  bool of_79 = false;
  bool over_79 = false;
  bool over_lines = false;
  for (const SymbolRecord& symbol : found.symbols) {
    const bool literal = symbol.symbol == Symbol::stringt || symbol.symbol == Symbol::charcon;
    // For these literals int_value is the length, which stops at 79, so the span has to tell the
    // cases apart. A literal of 79 letters spans 81; one of 85 letters spans 87 and still has
    // int_value 79.
    of_79 |= literal && symbol.int_value == 79 && span_of(symbol) == 81;
    over_79 |= literal && symbol.int_value == 79 && span_of(symbol) > 81;
    over_lines |= literal && symbol.first.line != symbol.last.line;
  }
  if (!of_79) return ::testing::AssertionFailure() << missing("literal of 79 characters");
  if (!over_79) return ::testing::AssertionFailure() << missing("literal of 80 or more");
  if (!over_lines) return ::testing::AssertionFailure() << missing("literal over two lines");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult comments_hold(const std::string& source, const Scanned& found) {
  // A comment over lines: a gap between two symbols that holds "(*", a line end and "*)".
  bool over_lines = false;
  // Starts at the second symbol, since a gap needs a symbol on both sides; a comment before the
  // first or after the last symbol is not seen.
  for (std::size_t k = 1; k < found.symbols.size(); ++k) {
    const std::int64_t from = found.symbols[k - 1].end_offset;
    const std::string gap = source.substr(from, found.symbols[k].first.offset - from);
    // The line end and "*)" are looked for from the opening on, so a line end that stands before
    // the comment does not count.
    const std::size_t open = gap.find("(*");
    over_lines |= open != std::string::npos && gap.find("\r\n", open) != std::string::npos &&
                  gap.find("*)", open) != std::string::npos;
  }
  if (!over_lines) return ::testing::AssertionFailure() << missing("comment over lines");
  // The offset of a mark is that of the character it is about. An offset equal to the size reads
  // the string's terminating null, which is no brace.
  const bool brace_marked =
      std::any_of(found.marks.begin(), found.marks.end(),
                  [&source](const MarkRecord& mark) { return source[mark.place.offset] == '{'; });
  if (!brace_marked) return ::testing::AssertionFailure() << missing("mark 24 at a brace");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult marks_hold(const std::string&, const Scanned& found) {
  if (!has_mark(found, 24)) return ::testing::AssertionFailure() << missing("mark 24");
  if (!has_mark(found, 38)) return ::testing::AssertionFailure() << missing("mark 38");
  const bool dropped = std::any_of(found.marks.begin(), found.marks.end(),
                                   [](const MarkRecord& mark) { return !mark.shown; });
  if (!dropped) return ::testing::AssertionFailure() << missing("dropped mark");
  // Four columns is the least distance at which a second mark on a line is still written. Only
  // neighbouring records are compared: marks at columns 8 and 12 count if no dropped mark was
  // recorded between them.
  for (std::size_t k = 1; k < found.marks.size(); ++k) {
    const MarkRecord& before = found.marks[k - 1];
    const MarkRecord& mark = found.marks[k];
    if (before.shown && mark.shown && before.place.line == mark.place.line &&
        mark.place.column - before.place.column == 4) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << missing("two marks 4 columns apart");
}

// The number of positions before each tab, modulo 8, as the listing expands tabs.
std::set<int> tab_residues(std::string_view source) {
  // Residues are gathered over the whole source, with the position starting again at zero after a
  // CR or LF. Control characters other than tab take no position.
  std::set<int> residues;
  int positions = 0;
  for (const char c : source) {
    if (c == '\r' || c == '\n') {
      positions = 0;
    } else if (c == '\t') {
      residues.insert(positions % 8);
      // A tab takes at least one position and stops where the count modulo 8 is 1: from 0 it goes
      // to 1, from 5 to 9, and from 1 also to 9, not nowhere. Testing before the first step would
      // lose that last case.
      do {
        ++positions;
      } while (positions % 8 != 1);
    } else if (static_cast<unsigned char>(c) >= 32) {
      ++positions;
    }
  }
  return residues;
}

::testing::AssertionResult tabs_hold(const std::string& source, const Scanned&) {
  if (tab_residues(source).size() != 8) {
    return ::testing::AssertionFailure() << missing("tab after each residue modulo 8");
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult control_hold(const std::string& source, const Scanned&) {
  // Looks for a control character without a role of its own: tab, CR, LF and Ctrl-Z (26) are left
  // out. The test for c >= 0 keeps bytes above 127 out where plain char is signed and they are
  // negative.
  const bool dropped_control = std::any_of(source.begin(), source.end(), [](char c) {
    return c >= 0 && c < 32 && c != '\t' && c != '\n' && c != '\r' && c != 26;
  });
  if (!dropped_control) return ::testing::AssertionFailure() << missing("control character");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult high_hold(const std::string& source, const Scanned& found) {
  // The byte is compared as unsigned, since 0xE9, for example, is -23 in a signed char.
  const bool marked = std::any_of(found.marks.begin(), found.marks.end(), [&](const MarkRecord& m) {
    return static_cast<unsigned char>(source[m.place.offset]) >= 128;
  });
  if (!marked) return ::testing::AssertionFailure() << missing("mark 24 at a byte above 127");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult line_ends_hold(const std::string& source, const Scanned&) {
  bool lone_cr = false;
  bool lone_lf = false;
  bool crlf = false;
  // In CR LF the CR sets only crlf and the LF sets nothing, having a CR before it. In CR CR LF the
  // first CR is a lone one. A CR as the last byte is lone too.
  for (std::size_t at = 0; at < source.size(); ++at) {
    const bool lf_after = at + 1 < source.size() && source[at + 1] == '\n';
    const bool cr_before = at > 0 && source[at - 1] == '\r';
    lone_cr |= source[at] == '\r' && !lf_after;
    lone_lf |= source[at] == '\n' && !cr_before;
    crlf |= source[at] == '\r' && lf_after;
  }
  if (!lone_cr || !lone_lf || !crlf) {
    return ::testing::AssertionFailure() << missing("lone CR, lone LF and CR LF");
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ctrl_z_hold(const std::string& source, const Scanned& found) {
  bool within_line = false;
  // Starts at the second byte, because a Ctrl-Z at the first is at the start of a line and not
  // within one.
  for (std::size_t at = 1; at < source.size(); ++at) {
    within_line |= source[at] == 26 && source[at - 1] != '\n' && source[at - 1] != '\r';
  }
  if (!within_line) return ::testing::AssertionFailure() << missing("Ctrl-Z within a line");
  // The scan ends at a Ctrl-Z at the start of a line.
  const auto end = static_cast<std::size_t>(found.end.place.offset);
  // The order of the tests matters: the first keeps source[end] within the source, and end == 0 is
  // ruled out before source[end - 1] is read.
  if (end >= source.size() || source[end] != 26 || end == 0 || source[end - 1] != '\n') {
    return ::testing::AssertionFailure() << missing("Ctrl-Z where the scan ended");
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult long_lines_hold(const std::string&, const Scanned& found) {
  const bool past_255 =
      std::any_of(found.symbols.begin(), found.symbols.end(),
                  [](const SymbolRecord& symbol) { return symbol.last.column > 255; });
  if (!past_255) return ::testing::AssertionFailure() << missing("symbol past column 255");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult empty_hold(const std::string& source, const Scanned& found) {
  // A source of no bytes passes too, as nothing other than a line end is found in it. The scanner
  // must then report neither symbols nor marks.
  if (source.find_first_not_of("\r\n") != std::string::npos) {
    return ::testing::AssertionFailure() << "more than line ends";
  }
  if (!found.symbols.empty() || !found.marks.empty()) {
    return ::testing::AssertionFailure() << "records found";
  }
  return ::testing::AssertionSuccess();
}

// The visible positions of each line of `source`, tabs expanded, other control characters
// dropped; and for each line the residues modulo 8 of the positions after which a tab stands.
struct LineShape {
  int positions = 0;
  std::set<int> tab_residues;
};

std::vector<LineShape> line_shapes(const std::string& source) {
  // There is one line more than there are line ends, so an empty source is one line of 0
  // positions, and text after the last line end is a line as well.
  std::vector<LineShape> lines(1);
  for (std::size_t at = 0; at < source.size(); ++at) {
    const auto c = static_cast<unsigned char>(source[at]);
    // Taken afresh for each byte, because emplace_back below may move the elements and leave an
    // older reference dangling.
    LineShape& line = lines.back();
    if (c == '\r' || c == '\n') {
      // Skips the LF of a CR LF, which would otherwise add an empty line. A lone CR and a lone LF
      // each end a line here.
      if (c == '\r' && at + 1 < source.size() && source[at + 1] == '\n') ++at;
      lines.emplace_back();
    } else if (c == '\t') {
      line.tab_residues.insert(line.positions % 8);
      do {
        ++line.positions;
      } while (line.positions % 8 != 1);
    } else if (c >= 32) {
      ++line.positions;
    }
  }
  return lines;
}

bool has_line_of(const std::string& source, int positions) {
  // Counts are in visible positions, not bytes: a line of one tab and 78 letters has 79 positions,
  // as the tab takes it from 0 to 1.
  const std::vector<LineShape> lines = line_shapes(source);
  return std::any_of(lines.begin(), lines.end(),
                     [positions](const LineShape& line) { return line.positions == positions; });
}

::testing::AssertionResult limits_hold(const std::string& source, const Scanned&) {
  for (const std::string_view text :
       {"2147483647", "2147483648", "0000002147483647", "1e307", "1e308", "1..", "**)", "''"}) {
    // The texts are searched for as bytes, without asking the scanner how it read them. Each
    // source of the family must hold all eight, as well as the three line widths below.
    if (source.find(text) == std::string::npos) {
      return ::testing::AssertionFailure() << missing(text);
    }
  }
  for (const int positions : {79, 80, 81}) {
    if (!has_line_of(source, positions)) {
      return ::testing::AssertionFailure() << missing("line of " + std::to_string(positions));
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult names_hold(const std::string&, const Scanned& found) {
  // What sets this family apart is the typed name, which is no part of the source and is not
  // passed in here. The last test of the Generator suite checks those names.
  if (found.symbols.empty()) return ::testing::AssertionFailure() << missing("symbol");
  return ::testing::AssertionSuccess();
}

// A row ties a family's name, spelled as in generator_families(), to the predicate its sources
// must meet. A new family needs a row here, or EveryFamilyHasAPropertyTested fails.
struct FamilyProperty {
  const char* family;
  ::testing::AssertionResult (*holds)(const std::string& source, const Scanned& found);
};

const FamilyProperty family_properties[] = {
    {"words", words_hold},           {"numbers", numbers_hold},
    {"strings", strings_hold},       {"comments", comments_hold},
    {"marks", marks_hold},           {"tabs", tabs_hold},
    {"control", control_hold},       {"high", high_hold},
    {"line-ends", line_ends_hold},   {"ctrl-z", ctrl_z_hold},
    {"long-lines", long_lines_hold}, {"empty", empty_hold},
    {"limits", limits_hold},         {"names", names_hold},
};

class GeneratedFamily : public ::testing::TestWithParam<FamilyProperty> {};

TEST_P(GeneratedFamily, EverySourceOfItHasItsFeature) {
  int checked = 0;
  for (const std::uint64_t seed : {1U, 2U, 3U, 12345U}) {
    // Three rounds of the families for each of four seeds give 12 sources of the family under
    // test.
    for (const Case& c : generated_cases(static_cast<int>(3 * family_count), seed)) {
      if (family_of(c) != GetParam().family) continue;
      EXPECT_TRUE(GetParam().holds(c.source, scanned(c.source))) << c.name << " seed " << seed;
      ++checked;
    }
  }
  // Without this count, a row whose name matched no generated case would pass with nothing
  // checked.
  EXPECT_EQ(checked, 12);
}

INSTANTIATE_TEST_SUITE_P(Generator, GeneratedFamily, ::testing::ValuesIn(family_properties),
                         testing::NameFrom<&FamilyProperty::family>());

// What every default set of generated cases must meet, whatever its seed: the edges of the
// limits, each in a case of its own or among others.
struct Edge {
  const char* what;
  // Takes the whole case and not just its source, because some edges concern the typed name.
  bool (*met)(const Case& c, const Scanned& found);
};

// The symbol's characters as written in the source.
std::string written(const Case& c, const SymbolRecord& symbol) {
  // Cut from the source and not taken from Scanned::texts, so that a name still has the characters
  // past the ten the scanner keeps.
  return c.source.substr(static_cast<std::size_t>(symbol.first.offset),
                         static_cast<std::size_t>(span_of(symbol)));
}

template <typename Holds>
bool has_symbol_where(const Case& c, const Scanned& found, Holds holds) {
  // Hands the predicate both the record and its text in the source, so that one symbol has to meet
  // all of its conditions.
  return std::any_of(found.symbols.begin(), found.symbols.end(),
                     [&](const SymbolRecord& s) { return holds(s, written(c, s)); });
}

bool has_symbol(const Case& c, const Scanned& found, Symbol symbol, std::string_view text) {
  return has_symbol_where(c, found, [&](const SymbolRecord& s, const std::string& w) {
    return s.symbol == symbol && w == text;
  });
}

bool has_capital(const std::string& text) {
  // Only ASCII letters count, whatever the locale.
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

const Edge edges[] = {
    {"2147483647, an integer",
     [](const Case& c, const Scanned& f) {
       return has_symbol(c, f, Symbol::intcon, "2147483647");
     }},
    {"2147483648, marked",
     [](const Case& c, const Scanned& f) {
       // The number is over the limit, yet the scanner still gives an integer constant; the mark
       // is what tells it from the row above.
       return has_symbol(c, f, Symbol::intcon, "2147483648") && has_mark(f, 21);
     }},
    {"2147483647 within a larger expression",
     [](const Case& c, const Scanned&) {
       return c.source.find("-2147483647 - 1 + 2147483647 * 2") != std::string::npos;
     }},
    {"2147483648 within a larger expression",
     [](const Case& c, const Scanned&) {
       return c.source.find("-2147483648 - 1 + 2147483648 * 2") != std::string::npos;
     }},
    {"an integer of 15 digits within the limit",
     [](const Case& c, const Scanned& f) {
       return has_symbol_where(c, f, [](const SymbolRecord& s, const std::string& text) {
         // The largest value has 10 digits, so 15 digits within the limit need at least five
         // leading zeros, as in 000002147483647.
         return s.symbol == Symbol::intcon && text.size() == 15 && s.int_value > 0;
       });
     }},
    {"an integer of 16 digits whose value is within the limit",
     [](const Case& c, const Scanned& f) {
       return has_symbol_where(c, f, [](const SymbolRecord& s, const std::string& text) {
         return s.symbol == Symbol::intcon && text.size() == 16 && text[0] == '0';
       });
     }},
    {"scales 308 and 309",
     [](const Case& c, const Scanned& f) {
       // The exponent alone makes these real constants; there is no decimal point in them.
       return has_symbol(c, f, Symbol::realcon, "1e307") &&
              has_symbol(c, f, Symbol::realcon, "1e308");
     }},
    {"scales -324 and -325",
     [](const Case& c, const Scanned& f) {
       return has_symbol(c, f, Symbol::realcon, "1e-324") &&
              has_symbol(c, f, Symbol::realcon, "1e-325");
     }},
    {"a lone CR within the source",
     [](const Case& c, const Scanned&) {
       // Stops before the last byte, so a CR that ends the source does not count. Writing at + 1 <
       // size also avoids the wrap of size() - 1 when the source is empty.
       for (std::size_t at = 0; at + 1 < c.source.size(); ++at) {
         if (c.source[at] == '\r' && c.source[at + 1] != '\n') return true;
       }
       return false;
     }},
    {"1.. after an integer",
     [](const Case& c, const Scanned& f) {
       for (std::size_t k = 1; k < f.symbols.size(); ++k) {
         // The scanner gives ".." the symbol colon, so the written text is needed to tell it from
         // ":". That the integer comes first shows that "1.." was not read as the start of a real
         // number.
         if (f.symbols[k - 1].symbol == Symbol::intcon && f.symbols[k].symbol == Symbol::colon &&
             written(c, f.symbols[k]) == "..") {
           return true;
         }
       }
       return false;
     }},
    {"a Ctrl-Z at the start of a line in the middle of the source",
     [](const Case& c, const Scanned& f) {
       const auto end = static_cast<std::size_t>(f.end.place.offset);
       // At least one byte must follow the Ctrl-Z, so that the scan ends with some of the source
       // unread.
       return end > 0 && end + 1 < c.source.size() && c.source[end] == 26 &&
              (c.source[end - 1] == '\n' || c.source[end - 1] == '\r');
     }},
    {"a comment ended by **)",
     [](const Case& c, const Scanned&) { return c.source.find("(* a **)") != std::string::npos; }},
    {"tabs after every count of positions modulo 8",
     [](const Case& c, const Scanned&) {
       const std::vector<LineShape> lines = line_shapes(c.source);
       // Stricter than tabs_hold: all eight residues must occur on one line. After a tab the count
       // is 1 modulo 8, so three letters and another tab, for example, record residue 4.
       return std::any_of(lines.begin(), lines.end(),
                          [](const LineShape& line) { return line.tab_residues.size() == 8; });
     }},
    {"words of 10, 11 and 12 characters",
     [](const Case&, const Scanned& f) {
       std::set<std::int64_t> lengths;
       for (const SymbolRecord& s : f.symbols) {
         if (s.symbol == Symbol::ident) lengths.insert(span_of(s));
       }
       return lengths.contains(10) && lengths.contains(11) && lengths.contains(12);
     }},
    {"every reserved word with a capital",
     [](const Case& c, const Scanned& f) {
       // A set of symbols, so a word written with a capital twice counts once. All 27 have to
       // occur in the same source, and the number has to follow the scanner's set of reserved
       // words.
       std::set<Symbol> capitalized;
       for (std::size_t k = 0; k < f.symbols.size(); ++k) {
         if (f.symbols[k].reserved && has_capital(written(c, f.symbols[k]))) {
           capitalized.insert(f.symbols[k].symbol);
         }
       }
       return capitalized.size() == 27;
     }},
    {"quoted literals of 79 characters and of more, the empty one and a quote alone",
     [](const Case& c, const Scanned& f) {
       const auto of_79 = [](const SymbolRecord& s, const std::string&) {
         return s.symbol == Symbol::stringt && s.int_value == 79 && span_of(s) == 81;
       };
       const auto over_79 = [](const SymbolRecord& s, const std::string&) {
         return s.symbol == Symbol::stringt && s.int_value == 79 && span_of(s) > 81;
       };
       // Four quotes are the literal for a single quote: the outer two enclose it and the inner
       // two stand for one character. The empty literal is recognized by its mark, 38.
       return has_mark(f, 38) && has_symbol(c, f, Symbol::charcon, std::string(4, '\'')) &&
              has_symbol_where(c, f, of_79) && has_symbol_where(c, f, over_79);
     }},
    {"marks 21, 24 and 38, and a mark dropped",
     [](const Case&, const Scanned& f) {
       // One case must have all three numbers; the dropped mark may be of any number.
       return has_mark(f, 21) && has_mark(f, 24) && has_mark(f, 38) &&
              std::any_of(f.marks.begin(), f.marks.end(),
                          [](const MarkRecord& mark) { return !mark.shown; });
     }},
    {"lines of 79, 80 and 81 positions",
     [](const Case& c, const Scanned&) {
       return has_line_of(c.source, 79) && has_line_of(c.source, 80) && has_line_of(c.source, 81);
     }},
    {"a control character that is dropped",
     [](const Case& c, const Scanned&) {
       return std::any_of(c.source.begin(), c.source.end(), [](char ch) {
         return ch >= 0 && ch < 32 && ch != '\t' && ch != '\n' && ch != '\r' && ch != 26;
       });
     }},
    {"an empty source", [](const Case& c, const Scanned&) { return c.source.empty(); }},
    {"a last line without a line end",
     [](const Case& c, const Scanned& f) {
       // The end offset must equal the size, which rules out a scan that stopped earlier at a
       // Ctrl-Z. Testing for an empty source first is needed because back() has no meaning there.
       return !c.source.empty() && c.source.back() != '\n' && c.source.back() != '\r' &&
              static_cast<std::size_t>(f.end.place.offset) == c.source.size();
     }},
    {"a typed name of 20 characters",
     [](const Case& c, const Scanned&) { return c.typed_name.size() == max_typed_name; }},
    {"a typed name of more than 20 characters",
     [](const Case& c, const Scanned&) { return c.typed_name.size() > max_typed_name; }},
    {"a typed name with a backslash",
     [](const Case& c, const Scanned&) { return c.typed_name.find('\\') != std::string::npos; }},
    {"an empty typed name, the source on standard input",
     [](const Case& c, const Scanned&) { return c.typed_name.empty() && !c.source.empty(); }},
};

TEST(Generator, EveryDefaultSetMeetsEveryEdge) {
  for (const std::uint64_t seed : {1U, 2U, 3U, 4U, 12345U, 987654321U}) {
    // One flag for each edge, started anew for each seed: every seed has to meet all edges by
    // itself, though different cases may meet them.
    std::vector<bool> met(std::size(edges));
    for (const Case& c : generated_cases(200, seed)) {
      const Scanned found = scanned(c.source);
      for (std::size_t k = 0; k < std::size(edges); ++k) {
        // An edge once met is not tested again, so a later case cannot clear its flag.
        if (!met[k]) met[k] = edges[k].met(c, found);
      }
    }
    for (std::size_t k = 0; k < std::size(edges); ++k) {
      EXPECT_TRUE(met[k]) << "seed " << seed << ": " << edges[k].what;
    }
  }
}

// Every line ends in CR LF, the line end of the source format, but in the two families made of
// other line ends.
TEST(Generator, EveryLineEndIsCrLfOutsideTheLineEndFamilies) {
  // These names must be families the generator has, because the count at the end subtracts the
  // size of this set.
  const std::set<std::string> own_line_ends = {"line-ends", "empty", "limits"};
  int checked = 0;
  for (const std::uint64_t seed : {1U, 2U, 3U, 12345U}) {
    for (const Case& c : generated_cases(static_cast<int>(3 * family_count), seed)) {
      if (own_line_ends.contains(family_of(c))) continue;
      const std::string& source = c.source;
      for (std::size_t at = 0; at < source.size(); ++at) {
        if (source[at] == '\r') {
          // ASSERT ends the test at the first bad byte, which keeps one broken source from
          // reporting a failure for each of its lines.
          ASSERT_TRUE(at + 1 < source.size() && source[at + 1] == '\n')
              << c.name << " seed " << seed << ": a CR without LF at byte " << at;
        } else if (source[at] == '\n') {
          ASSERT_TRUE(at > 0 && source[at - 1] == '\r')
              << c.name << " seed " << seed << ": an LF without CR at byte " << at;
        }
      }
      ++checked;
    }
  }
  // Four seeds, three rounds, and the families not left out: with 14 families that is 4 * 3 * 11 =
  // 132 sources.
  EXPECT_EQ(checked, 4 * 3 * static_cast<int>(family_count - own_line_ends.size()));
}

// A statement written over lines with CR LF in it is lines of the program as one with LF is.
TEST(Generator, AnElementOverLinesGivesEachLineOneCrLf) {
  for (const std::string_view line_end : {"\n", "\r\n"}) {
    // Made anew with the same seed in each round, so the two runs differ only in the line end
    // inside the statement.
    Random random{5};
    const std::string statement = "  a := 1;" + std::string(line_end) + "  b := 2;";
    // The statement is passed as a span of one element, although it holds two lines.
    const std::string text = crlf_text(program_lines(random, {}, std::span(&statement, 1)));
    EXPECT_NE(text.find("\r\n  a := 1;\r\n  b := 2;\r\n"), std::string::npos) << text;
    // A CR put before each LF without regard to one already there would turn CR LF into CR CR LF,
    // which this finds.
    EXPECT_EQ(text.find("\r\r"), std::string::npos) << text;
  }
}

TEST(Generator, EveryFamilyHasAPropertyTested) {
  std::set<std::string> tested;
  for (const FamilyProperty& property : family_properties) tested.insert(property.family);
  const std::set<std::string> families(generator_families().begin(), generator_families().end());
  // Comparing the sets fails both for a family without a row and for a row whose family does not
  // exist.
  EXPECT_EQ(tested, families);
  EXPECT_EQ(families.size(), family_count);  // no name twice
}

TEST(Generator, ASuiteOfTheFamilyCountHasEveryFamily) {
  std::set<std::string> found;
  // The smallest set that can hold each family once; a family left out of the first round would
  // show here.
  for (const Case& c : generated_cases(static_cast<int>(family_count), 99)) {
    found.insert(family_of(c));
  }
  EXPECT_EQ(found, std::set<std::string>(generator_families().begin(), generator_families().end()));
}

// The numbers behind every source are splitmix64's, whose published sequence for the seed
// 1234567 these are: the same on every host.
TEST(Generator, RandomNumbersAreSplitmix64s) {
  Random random{1234567};
  for (const std::uint64_t expected :
       {6457827717110365317U, 3203168211198807973U, 9817491932198370423U, 4593380528125082431U,
        16408922859458223821U}) {
    // Each call moves the state in `random` on, so the values have to be compared in this order.
    EXPECT_EQ(next_random(random), expected);
  }
}

TEST(Generator, TheSameSeedGivesTheSameSources) {
  const std::vector<Case> first = generated_cases(40, 7);
  const std::vector<Case> second = generated_cases(40, 7);
  // The sizes are asserted before the loop, which indexes both vectors by the same k.
  ASSERT_EQ(first.size(), 40U);
  ASSERT_EQ(second.size(), 40U);
  for (std::size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(first[k].name, second[k].name);
    EXPECT_EQ(first[k].source, second[k].source) << first[k].name;
  }
}

TEST(Generator, DifferentSeedsGiveDifferentSources) {
  const std::vector<Case> first = generated_cases(40, 7);
  const std::vector<Case> second = generated_cases(40, 8);
  for (std::size_t k = 0; k < first.size(); ++k) {
    // A source of a few line ends has too few forms to differ every time.
    if (family_of(first[k]) == "empty") continue;
    EXPECT_NE(first[k].source, second[k].source) << first[k].name;
  }
}

TEST(Generator, ACasesSourceDependsOnTheSeedAndItsPlaceAlone) {
  const std::vector<Case> few = generated_cases(5, 3);
  const std::vector<Case> many = generated_cases(300, 3);
  // Only sources are compared, since the names differ in padding: the first case is numbered 1 in
  // a set of 5 and 001 in a set of 300.
  for (std::size_t k = 0; k < few.size(); ++k) EXPECT_EQ(few[k].source, many[k].source) << k;
}

TEST(Generator, CasesAreNumberedFromOneAndPaddedToTheWidthOfTheCount) {
  // The counts lie on both sides of where the number gains a digit, 9 and 10 or 99 and 100, and
  // some exceed the number of families, so that the families start over.
  for (const int count : {1, 9, 10, 12, 99, 100, 250}) {
    const std::vector<Case> cases = generated_cases(count, 1);
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(count));
    const std::size_t width = std::to_string(count).size();
    std::set<std::string> names;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const std::string& name = cases[k].name;
      const std::string prefix = "generated/";
      ASSERT_EQ(name.substr(0, prefix.size()), prefix);
      // In a set of 12 the width is 2: the digits of "generated/07-strings" are at 10 and 11, and
      // the hyphen is at 12.
      const std::string number = name.substr(prefix.size(), width);
      // Checked before std::stoul, which would read "7-" as 7 without complaint.
      EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << name;
      EXPECT_EQ(std::stoul(number), k + 1) << name;
      EXPECT_EQ(name[prefix.size() + width], '-') << name;
      // With 14 families, the case at k = 14, numbered 15, is of the first family again.
      EXPECT_EQ(family_of(cases[k]), generator_families()[k % family_count]) << name;
      names.insert(name);
    }
    EXPECT_EQ(names.size(), cases.size());
  }
  // A count of zero or below gives no cases.
  EXPECT_TRUE(generated_cases(0, 1).empty());
  EXPECT_TRUE(generated_cases(-3, 1).empty());
}

TEST(Generator, CasesAreSourceFilesTypedByTheirFileNameButTheNamesFamilys) {
  std::set<std::string> names_typed;
  // Four rounds give four cases of the names family, and the size asserted below requires their
  // typed names to be all different.
  for (const Case& c : generated_cases(static_cast<int>(4 * family_count), 5)) {
    // This holds for the names family too, even where the typed name is empty.
    EXPECT_EQ(c.setup, CaseSetup::source_file) << c.name;
    if (family_of(c) == "names") {
      names_typed.insert(c.typed_name);
    } else {
      EXPECT_EQ(c.typed_name, source_file_name) << c.name;
    }
  }
  // A name of 20 characters, a longer one, one with backslashes and an empty one.
  ASSERT_EQ(names_typed.size(), 4U);
  EXPECT_TRUE(names_typed.contains(""));
  EXPECT_TRUE(std::any_of(names_typed.begin(), names_typed.end(),
                          [](const std::string& n) { return n.size() == max_typed_name; }));
  EXPECT_TRUE(std::any_of(names_typed.begin(), names_typed.end(),
                          [](const std::string& n) { return n.size() > max_typed_name; }));
  EXPECT_TRUE(std::any_of(names_typed.begin(), names_typed.end(),
                          [](const std::string& n) { return n.find('\\') != std::string::npos; }));
}

}  // namespace
}  // namespace pascals::cases
