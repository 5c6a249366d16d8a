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

const std::size_t family_count = generator_families().size();

// The family a generated case's name ends with: "generated/07-strings" is of "strings".
std::string family_of(const Case& c) {
  return c.name.substr(c.name.find('-') + 1);
}

// What the in-process scanner finds in a source.
struct Scanned {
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
      found.symbols.back().text = {};
      found.texts.emplace_back(symbol->text);
    } else if (const auto* mark = std::get_if<MarkRecord>(&record)) {
      found.marks.push_back(*mark);
    } else {
      found.end = std::get<EndRecord>(record);
      return found;
    }
  }
}

std::int64_t span_of(const SymbolRecord& symbol) {
  return symbol.end_offset - symbol.first.offset;
}

bool has_mark(const Scanned& found, int number) {
  return std::any_of(found.marks.begin(), found.marks.end(),
                     [number](const MarkRecord& mark) { return mark.number == number; });
}

std::string missing(std::string_view what) {
  return "no " + std::string(what);
}

::testing::AssertionResult words_hold(const std::string& source, const Scanned& found) {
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
    for (std::size_t b = 0; b < found.symbols.size(); ++b) {
      if (span_of(found.symbols[a]) == 10 && span_of(found.symbols[b]) == 11 &&
          found.texts[a] == found.texts[b]) {
        return ::testing::AssertionSuccess();
      }
    }
  }
  return ::testing::AssertionFailure() << missing("names of 10 and 11 that keep the same 10");
}

::testing::AssertionResult numbers_hold(const std::string&, const Scanned& found) {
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
  for (std::size_t k = 1; k < found.symbols.size(); ++k) {
    const std::int64_t from = found.symbols[k - 1].end_offset;
    const std::string gap = source.substr(from, found.symbols[k].first.offset - from);
    const std::size_t open = gap.find("(*");
    over_lines |= open != std::string::npos && gap.find("\r\n", open) != std::string::npos &&
                  gap.find("*)", open) != std::string::npos;
  }
  if (!over_lines) return ::testing::AssertionFailure() << missing("comment over lines");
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
  std::set<int> residues;
  int positions = 0;
  for (const char c : source) {
    if (c == '\r' || c == '\n') {
      positions = 0;
    } else if (c == '\t') {
      residues.insert(positions % 8);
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
  const bool dropped_control = std::any_of(source.begin(), source.end(), [](char c) {
    return c >= 0 && c < 32 && c != '\t' && c != '\n' && c != '\r' && c != 26;
  });
  if (!dropped_control) return ::testing::AssertionFailure() << missing("control character");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult high_hold(const std::string& source, const Scanned& found) {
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
  for (std::size_t at = 1; at < source.size(); ++at) {
    within_line |= source[at] == 26 && source[at - 1] != '\n' && source[at - 1] != '\r';
  }
  if (!within_line) return ::testing::AssertionFailure() << missing("Ctrl-Z within a line");
  // The scan ends at a Ctrl-Z at the start of a line.
  const auto end = static_cast<std::size_t>(found.end.place.offset);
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
  if (source.find_first_not_of("\r\n") != std::string::npos) {
    return ::testing::AssertionFailure() << "more than line ends";
  }
  if (!found.symbols.empty() || !found.marks.empty()) {
    return ::testing::AssertionFailure() << "records found";
  }
  return ::testing::AssertionSuccess();
}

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
};

class GeneratedFamily : public ::testing::TestWithParam<FamilyProperty> {};

TEST_P(GeneratedFamily, EverySourceOfItHasItsFeature) {
  int checked = 0;
  for (const std::uint64_t seed : {1U, 2U, 3U, 12345U}) {
    for (const Case& c : generated_cases(static_cast<int>(3 * family_count), seed)) {
      if (family_of(c) != GetParam().family) continue;
      EXPECT_TRUE(GetParam().holds(c.source, scanned(c.source))) << c.name << " seed " << seed;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 12);
}

INSTANTIATE_TEST_SUITE_P(Generator, GeneratedFamily, ::testing::ValuesIn(family_properties),
                         testing::NameFrom<&FamilyProperty::family>());

// Every line ends in CR LF, the line end of the source format, but in the two families made of
// other line ends.
TEST(Generator, EveryLineEndIsCrLfOutsideTheLineEndFamilies) {
  const std::set<std::string> own_line_ends = {"line-ends", "empty"};
  int checked = 0;
  for (const std::uint64_t seed : {1U, 2U, 3U, 12345U}) {
    for (const Case& c : generated_cases(static_cast<int>(3 * family_count), seed)) {
      if (own_line_ends.contains(family_of(c))) continue;
      const std::string& source = c.source;
      for (std::size_t at = 0; at < source.size(); ++at) {
        if (source[at] == '\r') {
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
  EXPECT_EQ(checked, 4 * 3 * static_cast<int>(family_count - own_line_ends.size()));
}

// A statement written over lines with CR LF in it is lines of the program as one with LF is.
TEST(Generator, AnElementOverLinesGivesEachLineOneCrLf) {
  for (const std::string_view line_end : {"\n", "\r\n"}) {
    Random random{5};
    const std::string statement = "  a := 1;" + std::string(line_end) + "  b := 2;";
    const std::string text = crlf_text(program_lines(random, {}, std::span(&statement, 1)));
    EXPECT_NE(text.find("\r\n  a := 1;\r\n  b := 2;\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\r"), std::string::npos) << text;
  }
}

TEST(Generator, EveryFamilyHasAPropertyTested) {
  std::set<std::string> tested;
  for (const FamilyProperty& property : family_properties) tested.insert(property.family);
  const std::set<std::string> families(generator_families().begin(), generator_families().end());
  EXPECT_EQ(tested, families);
  EXPECT_EQ(families.size(), family_count);  // no name twice
}

TEST(Generator, ASuiteOfTheFamilyCountHasEveryFamily) {
  std::set<std::string> found;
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
    EXPECT_EQ(next_random(random), expected);
  }
}

TEST(Generator, TheSameSeedGivesTheSameSources) {
  const std::vector<Case> first = generated_cases(40, 7);
  const std::vector<Case> second = generated_cases(40, 7);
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
  for (std::size_t k = 0; k < few.size(); ++k) EXPECT_EQ(few[k].source, many[k].source) << k;
}

TEST(Generator, CasesAreNumberedFromOneAndPaddedToTheWidthOfTheCount) {
  for (const int count : {1, 9, 10, 12, 99, 100, 250}) {
    const std::vector<Case> cases = generated_cases(count, 1);
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(count));
    const std::size_t width = std::to_string(count).size();
    std::set<std::string> names;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const std::string& name = cases[k].name;
      const std::string prefix = "generated/";
      ASSERT_EQ(name.substr(0, prefix.size()), prefix);
      const std::string number = name.substr(prefix.size(), width);
      EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << name;
      EXPECT_EQ(std::stoul(number), k + 1) << name;
      EXPECT_EQ(name[prefix.size() + width], '-') << name;
      EXPECT_EQ(family_of(cases[k]), generator_families()[k % family_count]) << name;
      names.insert(name);
    }
    EXPECT_EQ(names.size(), cases.size());
  }
  EXPECT_TRUE(generated_cases(0, 1).empty());
  EXPECT_TRUE(generated_cases(-3, 1).empty());
}

TEST(Generator, CasesAreSourceFilesTypedByOneShortName) {
  for (const Case& c : generated_cases(static_cast<int>(family_count), 5)) {
    EXPECT_EQ(c.setup, CaseSetup::source_file) << c.name;
    EXPECT_EQ(c.typed_name, source_file_name) << c.name;
    EXPECT_LE(c.typed_name.size(), max_typed_name) << c.name;
  }
}

}  // namespace
}  // namespace pascals::cases
