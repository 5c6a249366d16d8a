// The judge's comparison: the expectation made in-process is the console program's output byte
// for byte, and each fault a scanner under test may make is found on its line and told in the
// scanner's terms.
#include "comparison/comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "comparison/line_records.h"
#include "comparison/names_tokens.h"
#include "comparison/output_lines.h"
#include "comparison/set_aside.h"
#include "comparison/source_lines.h"
#include "support/case_name.h"
#include "support/memory_file.h"

namespace pascals::comparison {
namespace {

namespace fs = std::filesystem;
using pascals::testing::read_file;

const std::string examples = PASCALS_EXAMPLES_DIR;

// The first of a comparison's differences; none when the outputs agree.
Difference first_found(std::string_view source, const Expectation& expected,
                       std::string_view received) {
  Comparison comparison = compare(source, expected, received);
  return comparison.found() ? comparison.differences.front() : Difference{};
}

std::string example(const std::string& name) {
  return read_file(examples + "/" + name + ".pas");
}

// A source and every byte the console program writes for it, from the golden files.
struct GoldenSource {
  std::string name;
  std::string source;
  std::string output;
};

// The file a case types at the prompt: the typed line's first 20 characters, a backslash read
// as a slash.
fs::path typed_source(const fs::path& folder) {
  std::string typed = read_file((folder / "input").string());
  // With no line end in the input, find_first_of gives npos and std::min settles on 20; substr
  // then clips to what is there. The input "dir\a.pas" and a CR LF gives min(9, 20), so the nine
  // characters before the CR are kept.
  typed = typed.substr(0, std::min(typed.find_first_of("\r\n"), std::size_t{20}));
  std::replace(typed.begin(), typed.end(), '\\', '/');
  return folder / typed;
}

// Every example, and every case that lists its source to the end (no status of its own).
std::vector<GoldenSource> golden_sources() {
  std::vector<GoldenSource> sources;
  for (const auto& entry : fs::directory_iterator(examples)) {
    // The folder also holds the .listing files that go with the sources; this keeps them from
    // being taken for programs, and the line below pairs each source with its listing by swapping
    // the extension.
    if (entry.path().extension() != ".pas") continue;
    sources.push_back({entry.path().stem().string(), read_file(entry.path().string()),
                       read_file(fs::path(entry.path()).replace_extension(".listing").string())});
  }
  for (const auto& entry : fs::directory_iterator(PASCALS_CASES_DIR)) {
    if (!entry.is_directory() || fs::exists(entry.path() / "status")) continue;
    sources.push_back({entry.path().filename().string(),
                       read_file(typed_source(entry.path()).string()),
                       read_file((entry.path() / "expected").string())});
  }
  // GoogleTest takes only letters, digits and underscores in a parameter's name and stops on
  // duplicates. File names are brought to the blank-separated form the tables below use before
  // NameFrom reads them, so two sources whose names differ only in '-' and '_' would clash, as
  // would an example and a case of the same name.
  for (GoldenSource& source : sources) {
    std::replace_if(
        source.name.begin(), source.name.end(), [](char c) { return c == '_' || c == '-'; }, ' ');
  }
  // A directory iterator gives its entries in no specified order. Sorting by name keeps the tests
  // in the same order from one machine or run to the next.
  std::sort(sources.begin(), sources.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return sources;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the type
// it prints. Without it a failing test would show the parameter as raw bytes.
void PrintTo(const GoldenSource& c, std::ostream* out) {
  *out << c.name;
}

class Golden : public ::testing::TestWithParam<GoldenSource> {};

TEST_P(Golden, ExpectedListingIsTheConsoleProgramsOutput) {
  const GoldenSource& c = GetParam();
  // Stops before a whole listing is printed as the mismatch with an empty golden file.
  ASSERT_FALSE(c.output.empty());
  const Expectation expectation = expect_listing(c.source);
  EXPECT_EQ(expectation.form, ExpectedForm::listing);
  EXPECT_EQ(expectation.status, 0);
  EXPECT_EQ(expectation.output, c.output);
}

TEST_P(Golden, TheReferenceItselfHasNoDifference) {
  const GoldenSource& c = GetParam();
  // The golden file plays the scanner under test here, so a false alarm in the comparison shows up
  // even where the expectation itself is right.
  const Difference difference = first_found(c.source, expect_listing(c.source), c.output);
  EXPECT_FALSE(difference.found()) << difference.explanation;
  EXPECT_EQ(difference.kind, LineKind::none);
  EXPECT_EQ(difference.output_line, 0);
  EXPECT_EQ(difference.explanation, "");
}

// The names lines made from the records are the listing's, and a received line taken apart
// leniently gives the same tokens when it is right.
TEST_P(Golden, TokensOfEveryNamesLineAreTheListings) {
  const GoldenSource& c = GetParam();
  LineCursor lines{c.output};
  RoleWalk walk;
  int names_lines = 0;
  while (!lines.at_end()) {
    const OutputLine line = lines.next();
    // The walk carries its state from line to line, so each line has to go through next_role in
    // order, including those the next statement skips. at_end is asked after next(), so it tells
    // whether this line is the last one.
    const LineRole role = next_role(walk, line.text, lines.at_end());
    // A line whose role is a gap has the kind names too, but it is neither taken apart nor
    // counted; counting it would break the total checked after the loop.
    if (role.kind != LineKind::names || role.gap) continue;
    ++names_lines;
    const std::vector<NameToken> expected =
        expected_tokens(line_records(c.source, role.listing_line));
    EXPECT_EQ(rendered_line(expected), line.text) << "under source line " << role.listing_line;
    const ReceivedTokens received = received_tokens(line.text);
    // An assertion rather than an expectation, because the loop below indexes both vectors with
    // the same position.
    ASSERT_EQ(received.tokens.size(), expected.size()) << line.text;
    EXPECT_EQ(received.trailing_blanks, 0);
    for (std::size_t at = 0; at < expected.size(); ++at) {
      EXPECT_TRUE(same_token(expected[at], received.tokens[at])) << line.text << " token " << at;
      // The start is checked besides the token itself, so a right name read at a wrong position in
      // the line still fails.
      EXPECT_EQ(expected[at].start, received.tokens[at].start) << line.text << " token " << at;
    }
  }
  // Listed lines are numbered from 0 and each has one names line, even an empty one. For a source
  // whose last line is 8 the loop must have counted 9.
  EXPECT_EQ(names_lines, walk.listing_line + 1);
}

INSTANTIATE_TEST_SUITE_P(Sources, Golden, ::testing::ValuesIn(golden_sources()),
                         pascals::testing::NameFrom<&GoldenSource::name>());

// How a faulty scanner's output is made from the reference's.
enum class ChangeKind {
  replace,       // the first occurrence of `from` becomes `to`
  replace_rest,  // from the first occurrence of `from` on, the output is `to`
  cut_at,        // the output ends where `from` first occurs
  append,        // `to` follows the whole output
  lf_line_ends,  // every CR LF is LF
};

// Which strings matter depends on the kind: cut_at ignores `to`, append ignores `from`, and
// lf_line_ends uses neither. The makers below fill the unused ones with empty strings.
struct Change {
  ChangeKind kind = ChangeKind::replace;
  std::string from;
  std::string to;
};

Change replace(std::string from, std::string to) {
  return {ChangeKind::replace, from, to};
}
Change replace_rest(std::string from, std::string to) {
  return {ChangeKind::replace_rest, from, to};
}
Change cut_at(std::string from) {
  return {ChangeKind::cut_at, from, ""};
}
Change append(std::string to) {
  return {ChangeKind::append, "", to};
}
Change lf_line_ends() {
  return {ChangeKind::lf_line_ends, "", ""};
}

// The source bytes a difference concerns: `length` bytes (all of `text` when 0) from `skip`
// bytes into the first occurrence of `text`; none when it is empty.
struct Concerned {
  std::string text;
  std::size_t skip = 0;
  std::size_t length = 0;
};

// With a skip the text serves as context for a short or repeated byte: at("integer;", 7, 1) passes
// over the seven letters and means the semicolon alone, while at(":=") means both of its bytes.
Concerned at(std::string text, std::size_t skip = 0, std::size_t length = 0) {
  return {text, skip, length};
}
Concerned nowhere() {
  // The empty text makes the test expect -1 for both offsets, for differences that point at no
  // source byte.
  return {"", 0, 0};
}

struct Planted {
  std::string name;
  std::string source;
  Change change;
  LineKind kind = LineKind::none;
  // The source line, from 0, that the differing output line belongs to. It stays -1 for the
  // dialogue, the closing line and what follows it, which belong to no source line.
  int listing_line = -1;
  std::vector<std::string> phrases;  // each found in the explanation
  Concerned concerned;
};

std::string changed(const std::string& output, const Change& change) {
  std::string received = output;
  // An empty `from` is found at 0, so append and lf_line_ends pass the check below even though
  // they look for nothing. For the other kinds a `from` that no longer occurs gives the output
  // back as it was, which the test reports as a fault that changes nothing.
  const std::size_t at = output.find(change.from);
  if (at == std::string::npos) return output;  // the test then fails: nothing changed
  switch (change.kind) {
    case ChangeKind::replace:
      return received.replace(at, change.from.size(), change.to);
    case ChangeKind::replace_rest:
      return received.substr(0, at) + change.to;
    case ChangeKind::cut_at:
      return received.substr(0, at);
    case ChangeKind::append:
      return received + change.to;
    case ChangeKind::lf_line_ends:
      // The search starts over after each replacement and still ends, since every pass takes one
      // CR out of the string.
      for (std::size_t line_end; (line_end = received.find("\r\n")) != std::string::npos;) {
        received.replace(line_end, 2, "\n");
      }
      return received;
  }
  // No listed kind gets here, but an enum variable may hold other values, and the function has to
  // return something on that path too.
  return received;
}

// The output line, from 1, where two outputs first differ: the line ends of the reference
// before their first differing byte, and one.
int first_differing_line(const std::string& expected, const std::string& received) {
  // The four-iterator form stops at the end of the shorter output, so a received output that is
  // cut short parts from the reference at its own end instead of being read past it.
  const auto parted =
      std::mismatch(expected.begin(), expected.end(), received.begin(), received.end());
  const std::string before(expected.begin(), parted.first);
  int line = 1;
  // Only whole line ends before the parting byte count. For "a\r\nb\r\n" against "a\r\n" the
  // outputs part at byte 3, one line end precedes it, and the answer is 2. When the outputs part
  // inside a CR LF, that pair is not complete in `before`, so the line it ends is the one
  // reported.
  for (std::size_t at = 0; (at = before.find("\r\n", at)) != std::string::npos; at += 2) ++line;
  return line;
}

// One row for each planted fault, with the reference's own output as the starting point. Columns
// count from 1: in "  s := 2147483648;" the ten digits stand in columns 8 to 17, so the mark is
// for column 18, the semicolon, and at("2147483648;", 10, 1) names that byte as the one concerned.
std::vector<Planted> faults() {
  const std::string lexical = example("lexical-errors");
  const std::string layout = example("layout");
  return {
      {"line ends in lf",
       lexical,
       lf_line_ends(),
       LineKind::dialogue,
       -1,
       {"the output's lines end in LF; the listing's end in CR LF"},
       nowhere()},
      {"names line ending in a lone cr",
       lexical,
       replace("beginsy \r\n", "beginsy \r"),
       LineKind::names,
       3,
       {"ends in a lone CR; the listing's lines end in CR LF"},
       nowhere()},
      {"name without its blank",
       lexical,
       replace("programsy ident", "programsyident"),
       LineKind::names,
       0,
       {"every name is followed by one blank", "received `programsy` directly followed by ident"},
       at("program")},
      {"last name without its blank",
       lexical,
       replace("ident semicolon \r\n    3", "ident semicolon\r\n    3"),
       LineKind::names,
       2,
       {"`semicolon` with no blank after it, at the end of the line"},
       at("integer;", 7, 1)},
      {"colon egl for becomes",
       lexical,
       replace("ident becomes intcon semicolon", "ident colon egl intcon semicolon"),
       LineKind::names,
       4,
       {"line 4, columns 5-6, `:=` is one symbol, becomes; received colon egl",
        "expected: becomes   intcon semicolon\n  received: colon egl intcon semicolon"},
       at(":=")},
      {"intcon for realcon",
       "x := 2.5;\r\n",
       replace("realcon", "intcon"),
       LineKind::names,
       0,
       {"line 0, columns 6-8, `2.5` is realcon, integer part 2; received "
        "intcon"},
       at("2.5")},
      {"first caret one column left",
       lexical,
       replace(" ****                  ^21intcon", " ****                 ^21intcon"),
       LineKind::names,
       5,
       {"a mark ^21 (number literal out of range) for column 18", "after 18 blanks from \" ****\"",
        "received the caret after 17 blanks"},
       at("2147483648;", 10, 1)},
      {"second caret one column right",
       lexical,
       replace("plus        ^21", "plus         ^21"),
       LineKind::names,
       7,
       {"for column 23, after 7 blanks from the previous mark's number (its caret at "
        "column 13",
        "received the caret after 8 blanks"},
       at("0.1e309;", 7, 1)},
      {"mark missing",
       lexical,
       replace("becomes  ****                  ^21intcon", "becomes intcon"),
       LineKind::names,
       5,
       {"a mark ^21 (number literal out of range) for column 18",
        "received nothing in its place: the line goes on with intcon"},
       at("2147483648;", 10, 1)},
      {"mark of another number",
       lexical,
       replace("^38charcon plus", "^24charcon plus"),
       LineKind::names,
       8,
       {"a mark ^38 (empty string literal) for column 10", "received ^24"},
       at("'' + ''", 2, 1)},
      {"dropped mark written",
       lexical,
       replace("^24 ^24ident", "^24 ^24^24ident"),
       LineKind::names,
       11,
       {"received ^24 where the listing writes nothing",
        "the listing drops that mark: it stands within 3 columns"},
       at("quoted")},
      {"name on the line of its first character",
       "x := 'ab\r\ncd';\r\n",
       replace("ident becomes \r\n", "ident becomes stringt \r\n"),
       LineKind::names,
       0,
       {"the names under source line 0 end with becomes; received more: stringt"},
       nowhere()},
      {"escape bytes around a name",
       lexical,
       replace("varsy ident", "\x1b[1mvarsy\x1b[0m ident"),
       LineKind::names,
       2,
       {"`var` is varsy", "received \\x1b[1mvarsy\\x1b[0m", "is no symbol's name"},
       at("var")},
      {"empty names line left out",
       layout,
       replace("one blank *)\r\n\r\n", "one blank *)\r\n"),
       LineKind::names,
       1,
       {"the names under source line 1 are missing: received the listed source line 2",
        "it is written all the same"},
       nowhere()},
      {"two blanks between names",
       lexical,
       replace("programsy ident", "programsy  ident"),
       LineKind::names,
       0,
       {"received 1 more blank before `ident`"},
       at("errors")},
      {"blanks after the last name",
       lexical,
       replace("beginsy \r\n", "beginsy   \r\n"),
       LineKind::names,
       3,
       {"received 2 blanks at the end of the line"},
       nowhere()},
      {"caret without the marks' opener",
       lexical,
       replace("becomes  ****                  ^21", "becomes                   ^21"),
       LineKind::names,
       5,
       {"open with \" ****\" before the first caret; received the caret without it",
        "they open a mark ^21 (number literal out of range) for column 18"},
       at("2147483648;", 10, 1)},
      {"listed line cut short",
       lexical,
       replace("    0  program errors;", "    0  program errors"),
       LineKind::listed,
       0,
       {"source line 0 is received only up to column 14; the listed line goes on with \";\""},
       at("errors;", 6, 1)},
      {"listed line with a blank added",
       lexical,
       replace("    3  begin", "    3  begin "),
       LineKind::listed,
       3,
       {"source line 3 ends at column 5; received more after it: \" \""},
       at("begin")},
      {"listed line dropped",
       lexical,
       replace("    3  begin\r\nbeginsy \r\n", ""),
       LineKind::listed,
       3,
       {"received the listed source line 4 where source line 3 is listed: a line is "
        "missing"},
       at("begin")},
      {"empty line added",
       lexical,
       replace("beginsy \r\n", "beginsy \r\n\r\n"),
       LineKind::listed,
       4,
       {"received an empty line",
        "an empty line follows a names line only when it holds a mark; the names "
        "under source line 3 hold none"},
       at("  s := 2147483647;  (* the largest integer is fine *)")},
      {"tab one blank too wide",
       layout,
       replace("var      a,", "var       a,"),
       LineKind::listed,
       2,
       {"source line 2 differs at column 10: expected 'a', received a blank",
        "the tab at column 4 gives 6 blanks, columns 4-9"},
       at("var\ta", 3, 1)},
      {"tab left as it is",
       layout,
       replace("    6   ccc", "    6  \tccc"),
       LineKind::listed,
       6,
       {"differs at column 1: expected a blank, received byte 9 (\\x09)",
        "the tab at column 1 gives 1 blank"},
       at("\n\tccc", 1, 1)},
      {"control byte listed",
       "a\x1b"
       "b := 1\r\n",
       replace("ab := 1",
               "a\x1b"
               "b := 1"),
       LineKind::listed,
       0,
       {"differs at column 2: expected 'b', received byte 27 (\\x1b)",
        "the source's byte 27 (\\x1b) before it is dropped from the listed line"},
       at("\x1b")},
      {"lines numbered from 1",
       layout,
       replace("    0  program layout;", "    1  program layout;"),
       LineKind::listed,
       0,
       {"the listed line's number is 1; source line 0 is numbered 0 (the first listed line "
        "is 0)"},
       at("program layout;")},
      {"line listed under another number",
       layout,
       replace("    1  ", "    2  "),
       LineKind::listed,
       1,
       {"the listed line's number is 2; source line 1 is numbered 1 (the first listed line "
        "is 0)"},
       at("\t(* a tab at the start of a line is one blank *)")},
      {"line number not right justified",
       layout,
       replace("    3  begin", "3  begin"),
       LineKind::listed,
       3,
       {"right-justified in 5 positions and two blanks: \"    3  \"; received \"3  \""},
       at("begin")},
      {"output cut short",
       lexical,
       cut_at("    5  "),
       LineKind::listed,
       5,
       {"the output stops after output line 13, in the names under source line 4; the "
        "reference goes on with output line 14, the listed source line 5"},
       at("  s := 2147483648;  (* one more is error 21 *)")},
      {"output cut inside a names line",
       lexical,
       cut_at("^21intcon"),
       LineKind::names,
       5,
       {"the output stops inside output line 15, the names under source line 5, "
        "after 37 bytes; the line goes on with \"^21intcon semicolon \""},
       nowhere()},
      {"output after source completed",
       lexical,
       append("   16  \r\n"),
       LineKind::past_end,
       -1,
       {"the output goes on after \" Source completed\"", "1 more line (9 bytes)",
        "the listed source line 16"},
       nowhere()},
      {"line listed after the last",
       layout,
       replace(" Source completed", "    9  \r\n Source completed"),
       LineKind::closing,
       -1,
       {"received the listed source line 9, but the source ends after line 8",
        "a line end at the end of the source begins no further line"},
       nowhere()},
      {"closing without its blank",
       layout,
       replace(" Source completed", "Source completed"),
       LineKind::closing,
       -1,
       {"the closing line begins with a blank: \" Source completed\""},
       nowhere()},
      {"closing without line end",
       layout,
       cut_at("ted\r\n"),
       LineKind::closing,
       -1,
       {"the output stops inside output line 22, \" Source completed\", after 14 "
        "bytes"},
       nowhere()},
      {"last line end missing",
       layout,
       replace("completed\r\n", "completed"),
       LineKind::closing,
       -1,
       {"has no line end: the output stops there"},
       nowhere()},
      {"banner misspelt",
       layout,
       replace("Pascal-S", "Pascal S"),
       LineKind::dialogue,
       -1,
       {"the banner \"Pascal-S compiler/interpreter\"",
        "the lines part at byte 7: expected '-', received a blank"},
       nowhere()},
      {"name echoed after the prompt",
       layout,
       replace("compiled: \r\n", "compiled: layout.pas\r\n"),
       LineKind::dialogue,
       -1,
       {"received more after it: \"layout.pas\""},
       nowhere()},
      {"report where a listing is due",
       layout,
       replace_rest("\r\n    0  ", "Runtime error 2 at 0x0000ABCD\r\n  0x0000ABCD\r\n\r\n"),
       LineKind::dialogue,
       -1,
       {"the run ended with a run-time error report after the prompt",
        "\"Runtime error 2 at 0x0000ABCD\""},
       nowhere()},
      {"nothing written",
       layout,
       cut_at("\r\n"),
       LineKind::dialogue,
       -1,
       {"the output is empty"},
       nowhere()},
  };
}

void PrintTo(const Planted& fault, std::ostream* out) {
  *out << fault.name;
}

class Faults : public ::testing::TestWithParam<Planted> {};

TEST_P(Faults, AreFoundOnTheirLineAndExplained) {
  const Planted& fault = GetParam();
  const Expectation expectation = expect_listing(fault.source);
  const std::string received = changed(expectation.output, fault.change);
  ASSERT_NE(received, expectation.output) << "the fault changes nothing";
  const Difference difference = first_found(fault.source, expectation, received);

  EXPECT_TRUE(difference.found());
  // The kinds are compared by name so that a failure prints words instead of enum values.
  EXPECT_EQ(line_kind_name(difference.kind), line_kind_name(fault.kind));
  // The line number is worked out a second time from the bytes alone, without the comparison's own
  // idea of lines.
  EXPECT_EQ(difference.output_line, first_differing_line(expectation.output, received));
  EXPECT_EQ(difference.listing_line, fault.listing_line);
  for (const std::string& phrase : fault.phrases) {
    EXPECT_NE(difference.explanation.find(phrase), std::string::npos)
        << "no \"" << phrase << "\" in:\n"
        << difference.explanation;
  }
  // Lines of text for people: no control byte but the line end, no byte past ASCII.
  EXPECT_TRUE(std::all_of(difference.explanation.begin(), difference.explanation.end(), [](char c) {
    // The two bounds reject bytes past ASCII whether char is signed or not: as negative values
    // they fail the first, as values from 128 up the second.
    return c == '\n' || (c >= ' ' && c < 127);
  })) << difference.explanation;

  // Both offsets stay -1 unless the row names source text.
  std::int64_t first = -1;
  std::int64_t end = -1;
  const Concerned& concerned = fault.concerned;
  if (!concerned.text.empty()) {
    const std::size_t found = fault.source.find(concerned.text);
    // Catches a row whose text does not occur in its source, before an offset is computed from
    // npos.
    ASSERT_NE(found, std::string::npos);
    // The range is half open and counts bytes from 0. For `2.5` in "x := 2.5;" the text is found
    // at 5 and no length is given, so its three bytes make first 5 and end 8.
    first = static_cast<std::int64_t>(found + concerned.skip);
    end = first + static_cast<std::int64_t>(concerned.length != 0 ? concerned.length
                                                                  : concerned.text.size());
  }
  EXPECT_EQ(difference.first_offset, first);
  EXPECT_EQ(difference.end_offset, end);
}

// The difference's lines are the outputs' own, without their line ends.
TEST_P(Faults, CarryBothLinesAsTheyAre) {
  const Planted& fault = GetParam();
  const Expectation expectation = expect_listing(fault.source);
  const std::string received = changed(expectation.output, fault.change);
  const Difference difference = first_found(fault.source, expectation, received);
  // Takes the line with the difference's number, counted from 1, out of either output, so that
  // both stored lines can be checked against the bytes they came from.
  const auto line_of = [&difference](const std::string& output) {
    LineCursor lines{output};
    for (int line = 1; !lines.at_end(); ++line) {
      const OutputLine text = lines.next();
      if (line == difference.output_line) return std::string(text.text);
    }
    return std::string();
  };
  EXPECT_EQ(difference.expected, line_of(expectation.output));
  EXPECT_EQ(difference.received, line_of(received));
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(faults()),
                         pascals::testing::NameFrom<&Planted::name>());

// Every byte of `output` from each line of the form "    N  " on: the listed lines renumbered
// and rewritten by `line`.
std::string each_line(const std::string& output, std::string (*line)(const std::string&)) {
  // Each line goes to `line` with its line end, whatever its form, and what comes back is joined
  // in order. The callback therefore has to recognise the lines it wants and return the others
  // unchanged. It is a plain function pointer, so a lambda passed here cannot capture.
  std::string result;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find("\r\n", at);
    // A last line without CR LF runs to the end of the output; otherwise the two bytes of the line
    // end stay with their line.
    end = end == std::string::npos ? output.size() : end + 2;
    result += line(output.substr(at, end - at));
    at = end;
  }
  return result;
}

// A names line: a letter first, and no mark.
bool plain_names_line(const std::string& line) {
  // The lower case letter rules out listed lines and the closing line, which begin with a blank,
  // and the banner and the prompt, which begin with a capital. An empty names line is just CR LF
  // and does not count either. The asterisk gives away the " ****" that opens the marks.
  return !line.empty() && line[0] >= 'a' && line[0] <= 'z' && line.find('*') == std::string::npos;
}

std::string with(std::string output, const std::string& from, const std::string& to) {
  const std::size_t at = output.find(from);
  // Only the first occurrence changes, and text that is not found leaves the output as it was. In
  // a row with two nested calls the test's check for some change can pass on one of them alone;
  // the list of expected faults then shows that the other is lacking.
  return at == std::string::npos ? output : output.replace(at, from.size(), to);
}

// The output with the marks of its first marks line left out.
std::string without_marks(const std::string& output) {
  const std::size_t open = output.find(" ****");
  // When there is no opener this searches from npos and finds nothing, so the check below covers
  // both cases.
  const std::size_t mark = output.find('^', open);
  if (open == std::string::npos || mark == std::string::npos) return output;
  std::string received = output;
  // Cuts from the opener through the first caret and its two-digit number, which is the whole of
  // it where the line has a single mark. With the opener at 10 and the caret at 33, 33 + 3 - 10 =
  // 26 bytes go, and the name after the mark closes up to what came before.
  return received.erase(open, mark + 3 - open);
}

// A scanner with several faults: each is found, in output order, with the fault it is.
struct Several {
  std::string name;
  std::string source;
  // Makes the faulty output from the reference's. A function pointer keeps the rows simple, so the
  // lambdas can use nothing from around them, and without_marks fits as it is.
  std::string (*received)(const std::string& expected);
  std::vector<std::pair<std::string, int>> found;  // each difference's fault and output line
  std::vector<std::string> phrases;                // found in one explanation or another
};

void PrintTo(const Several& c, std::ostream* out) {
  *out << c.name;
}

std::vector<Several> several() {
  const std::string layout = example("layout");
  const std::string lexical = example("lexical-errors");
  return {
      {"lf line ends and a tab stop",
       layout,
       [](const std::string& expected) {
         std::string received = with(expected, "var      a,", "var       a,");
         for (std::size_t at; (at = received.find("\r\n")) != std::string::npos;) {
           received.replace(at, 2, "\n");
         }
         return received;
       },
       {{"line-end", 1}, {"tab-stop", 8}},
       {"the output's lines end in LF", "the tab at column 4 gives 6 blanks"}},
      {"no blank after names and a reserved word",
       layout,
       [](const std::string& expected) {
         return each_line(expected, [](const std::string& line) {
           if (!plain_names_line(line)) return line;
           std::string joined;
           for (std::size_t at = 0; at < line.size(); ++at) {
             // Drops a blank when something other than a blank follows. The CR counts as such, so
             // the blank after the last name goes too: "beginsy \r\n" becomes "beginsy\r\n", and a
             // longer run of blanks loses its last one.
             if (line[at] == ' ' && at + 1 < line.size() && line[at + 1] != ' ') continue;
             joined += line[at];
           }
           return joined == "beginsy\r\n" ? std::string("ident\r\n") : joined;
         });
       },
       {{"name-separator", 5}, {"reserved-word", 11}},
       {"received `programsy` directly followed by ident", "`begin` is beginsy",
        "the name-separator difference above set aside"}},
      {"lines numbered from 1 and a letter changed",
       layout,
       [](const std::string& expected) {
         const std::string renumbered = each_line(expected, [](const std::string& line) {
           // Takes off the CR LF, which every line of the reference has; the subtraction would
           // wrap around on a line of fewer than two bytes.
           const std::string text = line.substr(0, line.size() - 2);
           const ListedParts parts = listed_parts(text);
           if (!parts.found) return line;
           std::string number = std::to_string(parts.number + 1);
           // Right-justifies the raised number in five positions, so 9 becomes three blanks and
           // "10". The count of blanks is unsigned, which limits this to numbers of at most five
           // digits. The rest goes back as it was, with the blanks that stand between number and
           // text.
           return std::string(5 - number.size(), ' ') + number + std::string(parts.rest) + "\r\n";
         });
         return with(renumbered, "  end.", "  End.");
       },
       {{"line-number", 4}, {"listed-text", 20}},
       {"the listed line's number is 1; source line 0 is numbered 0",
        "differs at column 1: expected 'e', received 'E'"}},
      {"a listed line dropped and a name changed after it",
       lexical,
       [](const std::string& expected) {
         return with(with(expected, "    3  begin\r\nbeginsy \r\n", ""), "endsy period",
                     "endsy colon");
       },
       {{"listed-text", 10}, {"operator", 44}},
       {"a line is missing", "`.` is period; received colon"}},
      {"an empty line after names, then a mark left out",
       lexical,
       [](const std::string& expected) {
         return with(with(expected, "beginsy \r\n", "beginsy \r\n\r\n"), "^38charcon plus",
                     "charcon plus");
       },
       {{"mark-line", 12}, {"empty-string", 24}},
       {"an empty line follows a names line only when it holds a mark"}},
      {"two periods after an integer read as a real",
       "a[1..5]\r\n",
       [](const std::string& expected) {
         // Reading `1.` as a real leaves the second period on its own, so one mistake makes two
         // wrong names. The row expects a single difference that tells both together.
         return with(expected, "intcon colon intcon", "realcon period intcon");
       },
       {{"real-number", 5}},
       {"`1` is intcon, value 1; line 0, columns 4-5, `..` is colon; received realcon period",
        "expected: intcon colon   intcon rbrack\n  received: realcon period intcon rbrack"}},
      {"no empty line after any marks",
       lexical,
       [](const std::string& expected) {
         std::string received = expected;
         for (std::size_t at; (at = received.find(" \r\n\r\n    ")) != std::string::npos;) {
           // The match begins with the blank after the last name. Skipping that blank and the line
           // end behind it, three bytes, leaves the names line whole and removes the two bytes of
           // the empty line. The text then no longer matches at this place, so the loop ends.
           received.erase(at + 3, 2);
         }
         return with(received, "    3  begin", "    3  Begin");
       },
       {{"listed-text", 10}, {"mark-line", 16}},
       {"hold a mark, so an empty line follows them"}},
      {"an empty line after every names line",
       layout,
       [](const std::string& expected) {
         return each_line(expected, [](const std::string& line) {
           return plain_names_line(line) ? line + "\r\n" : line;
         });
       },
       {{"mark-line", 6}},
       {"an empty line follows a names line only when it holds a mark"}},
      {"numbers from 1 in 4 positions",
       lexical,
       [](const std::string& expected) {
         return each_line(expected, [](const std::string& line) {
           const std::string text = line.substr(0, line.size() - 2);
           const ListedParts parts = listed_parts(text);
           if (!parts.found) return line;
           std::string number = std::to_string(parts.number + 1);
           return std::string(4 - number.size(), ' ') + number + std::string(parts.rest) + "\r\n";
         });
       },
       {{"line-number", 4}},
       {"later listed lines whose numbers are written in the same form are read as if it were "
        "right"}},
      {"two faults on one names line",
       "x := 1..2147483648;\r\n",
       [](const std::string& expected) {
         return without_marks(with(expected, "intcon colon", "realcon period"));
       },
       {{"real-number", 5}, {"integer-limit", 5}},
       {"`..` is colon; received realcon period", "whose integer part is above 2147483647"}},
      {"integer above the largest left unmarked",
       "x := 2147483648;\r\n",
       without_marks,
       {{"integer-limit", 5}},
       {"for `2147483648`, whose integer part is above 2147483647"}},
      {"sixteen digits left unmarked",
       "x := 0000000000000007;\r\n",
       without_marks,
       {{"integer-limit", 5}},
       {"whose integer part has 16 digits, more than 15"}},
      {"scale past 308 left unmarked",
       "x := 0.1e309;\r\n",
       without_marks,
       {{"real-limit", 5}},
       {"for `0.1e309`, whose scale 309 passes 308"}},
      {"lines listed after a ctrl-z",
       "a\r\n\x1a\r\nb\r\n",
       [](const std::string& expected) {
         return with(expected, " Source completed",
                     "    1  \r\n\r\n    2  b\r\nident \r\n Source completed");
       },
       {{"ctrl-z", 6}},
       {"begins with a Ctrl-Z (byte 26), which ends the source at its byte 3"}},
      {"lone cr not taken as a line end",
       "a\rb\r\n",
       [](const std::string& expected) {
         return with(expected, "    0  a\r\nident \r\n    1  b\r\n", "    0  ab\r\n");
       },
       {{"source-line-end", 4}, {"source-line-end", 6}},
       {"the source line ends in a lone CR", "source line 0 ends in a lone CR"}},
      {"comment ended by two asterisks read on",
       "(* a **) b\r\n",
       [](const std::string& expected) { return with(expected, "ident \r\n", "\r\n"); },
       {{"comment", 5}},
       {"the comment ends at the first \"*)\" after its \"(*\", at byte 6"}},
      {"names inside a comment left open",
       "(* open\r\nb\r\n",
       [](const std::string& expected) {
         return with(expected, "    1  b\r\n\r\n", "    1  b\r\nident \r\n");
       },
       {{"comment", 7}},
       {"never closed: a comment left open runs to the end of the source"}},
  };
}

class SeveralFaults : public ::testing::TestWithParam<Several> {};

TEST_P(SeveralFaults, AreEachFoundWithTheirFault) {
  const Several& c = GetParam();
  const Expectation expectation = expect_listing(c.source);
  const std::string received = c.received(expectation.output);
  ASSERT_NE(received, expectation.output);
  const Comparison comparison = compare(c.source, expectation, received);
  std::vector<std::pair<std::string, int>> found;
  std::string explanations;
  for (const Difference& difference : comparison.differences) {
    found.emplace_back(std::string(fault_name(difference.fault)), difference.output_line);
    explanations += difference.explanation + "\n---\n";
  }
  // Comparing the lists as a whole makes a missing difference, a surplus one and a wrong order
  // fail alike; the explanations are printed to show what was found instead.
  EXPECT_EQ(found, c.found) << explanations;
  for (const std::string& phrase : c.phrases) {
    EXPECT_NE(explanations.find(phrase), std::string::npos) << "no \"" << phrase << "\" in:\n"
                                                            << explanations;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SeveralFaults, ::testing::ValuesIn(several()),
                         pascals::testing::NameFrom<&Several::name>());

// The faults are part of the reports' interface: each name short, kebab-case and its own, each
// rule one sentence.
TEST(FaultList, HasDistinctKebabCaseNamesAndOneSentenceRules) {
  std::vector<std::string_view> names;
  // Casting each number below fault_count walks the whole enumeration, provided its values run
  // from 0 without gaps.
  for (std::size_t at = 0; at < fault_count; ++at) {
    const auto fault = static_cast<comparison::Fault>(at);
    const std::string_view name = fault_name(fault);
    const std::string_view rule = fault_rule(fault);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 20U) << name;
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || c == '-';
    })) << name;
    EXPECT_NE(name.front(), '-');
    EXPECT_NE(name.back(), '-');
    EXPECT_EQ(name.find("--"), std::string_view::npos) << name;
    // The name is counted among the earlier ones before it is added, so a duplicate fails at its
    // second appearance.
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    names.push_back(name);
    // An assertion, since front and back have no defined result on an empty view.
    ASSERT_GE(rule.size(), 2U);
    EXPECT_GE(rule.front(), 'A');
    EXPECT_LE(rule.front(), 'Z');
    EXPECT_EQ(rule.back(), '.') << rule;
  }
  EXPECT_EQ(fault_name(comparison::Fault::final_enter), "final-enter");
  // Ties the count to the last enumerator. A fault added after it without raising fault_count
  // fails here, where the loop above would simply not reach it.
  EXPECT_EQ(fault_count, static_cast<std::size_t>(comparison::Fault::standard_error) + 1);
  EXPECT_EQ(fault_name(comparison::Fault::line_end), "line-end");
}

// The manual lists every fault with its rule, as the reports name them.
TEST(FaultList, IsTheManualsOwn) {
  const std::string manual = read_file(PASCALS_JUDGE_MANUAL);
  const std::size_t section = manual.find(".SH FAULTS\n");
  ASSERT_NE(section, std::string::npos);
  // The search for the next heading starts one byte on, so that it does not find this one again.
  // If no heading follows, npos less `section` is still more than what is left, and substr takes
  // the text to the end.
  const std::string faults = manual.substr(section, manual.find(".SH ", section + 1) - section);
  for (std::size_t at = 0; at < fault_count; ++at) {
    const auto fault = static_cast<comparison::Fault>(at);
    // The entry must match to the byte: the tagged paragraph macro, the name in bold, then the
    // rule on one line. A rule wrapped over two lines in the manual would not be found.
    const std::string entry =
        ".TP\n.B " + std::string(fault_name(fault)) + "\n" + std::string(fault_rule(fault)) + "\n";
    EXPECT_NE(faults.find(entry), std::string::npos) << entry;
  }
  // No entry for a fault the list no longer has.
  std::size_t entries = 0;
  // With each fault found above, an equal number of entries leaves no room for a stale or repeated
  // one.
  for (std::size_t at = 0; (at = faults.find(".TP\n.B ", at)) != std::string::npos; ++at) ++entries;
  EXPECT_EQ(entries, fault_count);
}

// A line whose text differs is told whole, then where its bytes part: the same words wherever
// the line stands.
TEST(Explanations, ReceivedLineIsFollowedByWhereItsBytesPart) {
  const std::string source = "x\r\n";
  const Expectation listing = expect_listing(source);
  const std::string listed = listing.output;
  const auto with = [](std::string output, const std::string& from, const std::string& to) {
    // Unlike the namespace's function of this name, which it hides, this one throws when the text
    // is not found, since replace does not accept npos. A row that no longer fits the listing
    // cannot slip through unchanged.
    return output.replace(output.find(from), from.size(), to);
  };
  const struct {
    // A reference may be bound to the temporary made by expect_report here, because brace
    // initialisation of an aggregate extends its life to that of the array. Giving the struct a
    // constructor would end that.
    const Expectation& expected;
    std::string received;
    std::string explanation;
  } cases[] = {
      {listing, with(listed, "Pascal-S", "Pascal S"),
       "the second line is the banner \"Pascal-S compiler/interpreter\"; received \"Pascal S "
       "compiler/interpreter\"\nthe lines part at byte 7: expected '-', received a blank"},
      {listing, with(listed, "Enter name", "Enter Name"),
       "the third line is the prompt \"Enter name of file to be compiled: \", which ends in a "
       "blank; received \"Enter Name of file to be compiled: \"\nthe lines part at byte 7: "
       "expected 'n', received 'N'"},
      {listing, with(listed, " Source completed", "ident "),
       "the listing ends with \" Source completed\" (a blank first); received a line of names "
       "\"ident \""},
      {expect_report(2), std::string(greeting) + "Runtime eror 2 at 0x4FA1222C\r\n",
       "the prompt is followed by the report \"Runtime error 2 at 0x\" and 8 hexadecimal digits; "
       "received \"Runtime eror 2 at 0x4FA1222C\"\nthe lines part at byte 11: expected 'r', "
       "received 'o'"},
  };
  for (const auto& c : cases) {
    // The whole text is compared, not a phrase, so wording and line breaks are fixed here. Bytes
    // count from 1: in "Pascal S" the blank after six letters is byte 7.
    EXPECT_EQ(first_found(source, c.expected, c.received).explanation, c.explanation);
  }
}

TEST(ExpectReport, IsTheGreetingAndTheReportsStart) {
  for (const int number : {2, 3, 5, 162}) {
    const Expectation expectation = expect_report(number);
    EXPECT_EQ(expectation.form, ExpectedForm::report);
    EXPECT_EQ(expectation.status, number);
    // The expectation stops at "0x" because the address is not known beforehand; only the form of
    // the digits after it can be judged. The error's number is also the exit status expected.
    EXPECT_EQ(expectation.output,
              std::string(greeting) + "Runtime error " + std::to_string(number) + " at 0x");
  }
}

struct ReportCase {
  std::string name;
  std::string received;
  LineKind kind = LineKind::none;
  int output_line = 0;
  std::vector<std::string> phrases;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << c.name;
}

class Reports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Reports, AreJudgedByTheirFirstLine) {
  const ReportCase& c = GetParam();
  // No source is given: a report comes before anything is listed, so the offsets and the source
  // line have to stay -1.
  const Difference difference = first_found({}, expect_report(2), c.received);
  EXPECT_EQ(line_kind_name(difference.kind), line_kind_name(c.kind));
  EXPECT_EQ(difference.output_line, c.output_line);
  EXPECT_EQ(difference.listing_line, -1);
  for (const std::string& phrase : c.phrases) {
    EXPECT_NE(difference.explanation.find(phrase), std::string::npos)
        << "no \"" << phrase << "\" in:\n"
        << difference.explanation;
  }
  EXPECT_EQ(difference.first_offset, -1);
}

const std::string reported = std::string(greeting) + "Runtime error ";

INSTANTIATE_TEST_SUITE_P(
    Table, Reports,
    ::testing::Values(
        ReportCase{"as the program writes it",
                   reported + "2 at 0x4FA1222C\r\n  0x4FA1222C\r\n  0x00004D14\r\n\r\n",
                   LineKind::none,
                   0,
                   {}},
        ReportCase{"later lines not judged",
                   reported + "2 at 0x00000000\r\nanything\n",
                   LineKind::none,
                   0,
                   {}},
        ReportCase{"another number",
                   reported + "3 at 0x4FA1222C\r\n",
                   LineKind::report,
                   3,
                   {"the report's number is 2 (no such file); received 3"}},
        ReportCase{"lower case digits",
                   reported + "2 at 0x4fa1222c\r\n",
                   LineKind::report,
                   3,
                   {"uppercase hexadecimal; received 'f'"}},
        ReportCase{"seven digits",
                   reported + "2 at 0x4FA1222\r\n",
                   LineKind::report,
                   3,
                   {"8 uppercase hexadecimal digits", "received \"4FA1222\""}},
        ReportCase{"line end lf",
                   reported + "2 at 0x4FA1222C\n",
                   LineKind::report,
                   3,
                   {"output line 3 ends in LF"}},
        ReportCase{"a listing",
                   std::string(greeting) + "\r\n    0  x\r\nident \r\n Source completed\r\n",
                   LineKind::report,
                   3,
                   {"before anything is listed", "a listing where a report is due"}},
        ReportCase{"stops after the prompt",
                   std::string(greeting),
                   LineKind::report,
                   3,
                   {"the output stops after the prompt"}},
        ReportCase{"empty line missing",
                   std::string(greeting.substr(2)) + "Runtime error 2 at 0x4FA1222C\r\n",
                   LineKind::dialogue,
                   1,
                   {"the empty line before the banner is missing"}},
        ReportCase{"nothing written", "", LineKind::dialogue, 1, {"the output is empty"}}),
    pascals::testing::NameFrom<&ReportCase::name>());

// Which source byte makes a column of a listed line: a tab's blanks reach the next stop (the
// next character at column 2, 10, 18, ...), control bytes make none.
struct ColumnCase {
  std::string name;
  std::string source;
  int line = 0;
  int column = 0;
  std::int64_t offset = -1;  // the byte making the column, -1 past the line's end
  int tab_first = 0;         // a tab's columns, 0 when the byte is no tab
  int tab_last = 0;
  std::int64_t dropped = -1;  // a control byte dropped just before it
};

void PrintTo(const ColumnCase& c, std::ostream* out) {
  *out << c.name;
}

class Columns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(Columns, AreMadeByTheirSourceByte) {
  const ColumnCase& c = GetParam();
  const SourceLine line = source_line(c.source, c.line);
  ASSERT_TRUE(line.found);
  const ColumnSource made = column_source(c.source, line, c.column);
  // A column past the end of the line has offset -1 and must come back as not found.
  EXPECT_EQ(made.found, c.offset >= 0);
  EXPECT_EQ(made.offset, c.offset);
  EXPECT_EQ(made.tab, c.tab_first > 0);
  // The range of a tab's columns is checked only for a tab; for other bytes the table's zeros are
  // placeholders and nothing is said of those fields.
  if (made.tab) {
    EXPECT_EQ(made.tab_first, c.tab_first);
    EXPECT_EQ(made.tab_last, c.tab_last);
  }
  EXPECT_EQ(made.dropped_offset, c.dropped);
}

// Lines and offsets count from 0, columns from 1. In "ab\tx" the letters take columns 1 and 2, the
// tab at offset 2 fills 3 to 9, and x at offset 3 stands at the stop, column 10. After eight
// characters the tab starts at column 9, one before the stop, and gives a single blank. In the
// control byte's row column 2 is made by offset 2, with the dropped byte at offset 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Columns,
    ::testing::Values(ColumnCase{"tab at the start", "\tx", 0, 1, 0, 1, 1, -1},
                      ColumnCase{"character after a tab at the start", "\tx", 0, 2, 1, 0, 0, -1},
                      ColumnCase{"tab after one character", "a\tx", 0, 9, 1, 2, 9, -1},
                      ColumnCase{"tab after two characters", "ab\tx", 0, 3, 2, 3, 9, -1},
                      ColumnCase{"character after that tab", "ab\tx", 0, 10, 3, 0, 0, -1},
                      ColumnCase{"tab after eight characters", "abcdefgh\tx", 0, 9, 8, 9, 9, -1},
                      ColumnCase{"second of two tabs", "\t\tx", 0, 5, 1, 2, 9, -1},
                      ColumnCase{"after a dropped control byte",
                                 "a\x01"
                                 "b",
                                 0, 2, 2, 0, 0, 1},
                      ColumnCase{"past the line's end", "ab\r\ncd", 0, 3, -1, 0, 0, -1},
                      ColumnCase{"line after a lone CR", "x\ry\nz", 1, 1, 2, 0, 0, -1},
                      ColumnCase{"line after a lone LF", "x\ry\nz", 2, 1, 4, 0, 0, -1},
                      ColumnCase{"line after CR LF", "x\r\nyz", 1, 2, 4, 0, 0, -1}),
    pascals::testing::NameFrom<&ColumnCase::name>());

// One scan hands out the records of each line as a scan of its own would, whatever order the
// lines are asked in.
TEST(RecordsByLine, AreEachLinesOwnRecords) {
  const std::string source = example("lexical-errors");
  RecordsByLine records{.source = source};
  for (const int line : {0, 2, 2, 5, 9, 3, 14, 40}) {
    const std::vector<KeptRecord> one_scan = records_of_line(records, line);
    const std::vector<KeptRecord> own_scan = line_records(source, line);
    ASSERT_EQ(one_scan.size(), own_scan.size()) << "line " << line;
    for (std::size_t at = 0; at < one_scan.size(); ++at) {
      EXPECT_EQ(one_scan[at].record, own_scan[at].record) << "line " << line;
      EXPECT_EQ(one_scan[at].text, own_scan[at].text) << "line " << line;
    }
    // Keeps the comparison from passing on nothing: every line asked for but the one past the end
    // must have at least one record.
    EXPECT_EQ(own_scan.empty(), line == 40);
  }
}

TEST(SourceLines, EndAtACtrlZThatStartsALine) {
  EXPECT_TRUE(source_line("a\r\nb\x1a", 1).found);
  EXPECT_FALSE(source_line("a\r\n\x1a"
                           "b\r\n",
                           1)
                   .found);
  EXPECT_FALSE(source_line("a\r\n", 1).found);
  EXPECT_FALSE(source_line("", 0).found);
}

TEST(Names, OfVerdictsAndKindsAreTheJudgesOwn) {
  EXPECT_EQ(verdict_name(Verdict::accepted), "accepted");
  EXPECT_EQ(verdict_name(Verdict::wrong_answer), "wrong-answer");
  EXPECT_EQ(verdict_name(Verdict::wrong_status), "wrong-status");
  EXPECT_EQ(verdict_name(Verdict::time_limit), "time-limit");
  EXPECT_EQ(verdict_name(Verdict::run_error), "run-error");
  EXPECT_EQ(verdict_name(Verdict::output_limit), "output-limit");
  EXPECT_EQ(line_kind_name(LineKind::past_end), "past-end");
  EXPECT_EQ(line_kind_name(LineKind::names), "names");
}

// Every output a byte away from the reference's, whatever the byte: the difference is found on
// the line the change is on, and told in printable text.
TEST(AnyChange, IsFoundOnItsLineAndToldInText) {
  // The last source's mark is made where the source has ended: it points at no byte.
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"lexical-errors", example("lexical-errors")},
      {"layout", example("layout")},
      {"mark at the end", "x := 99999999999"}};
  for (const auto& [name, source] : sources) {
    const Expectation expectation = expect_listing(source);
    const std::string& output = expectation.output;
    for (std::size_t at = 0; at < output.size(); ++at) {
      // Besides control bytes and one past ASCII, these include the bytes that carry meaning in a
      // listing: the blank, the asterisk and caret of the marks, and the line feed.
      for (const char byte : {'\0', '\x1b', '\t', ' ', '*', '^', 'x', '\n', '\xE9'}) {
        std::string changed_bytes = output;
        // Putting in the byte that is already there would give the reference itself. With that
        // left out, the three variants each differ from it, the other two by their length, so a
        // difference may be demanded below.
        if (changed_bytes[at] == byte) continue;
        changed_bytes[at] = byte;
        std::string dropped = output;
        dropped.erase(at, 1);
        std::string inserted = output;
        inserted.insert(at, 1, byte);
        for (const std::string& received : {changed_bytes, dropped, inserted}) {
          const Difference difference = first_found(source, expectation, received);
          ASSERT_TRUE(difference.found()) << name << " byte " << at;
          // Checked against the count made from the bytes alone, which holds even where the change
          // makes, breaks or joins a line end.
          ASSERT_EQ(difference.output_line, first_differing_line(output, received))
              << name << " byte " << at << ": " << difference.explanation;
          ASSERT_FALSE(difference.explanation.empty());
          ASSERT_TRUE(std::all_of(difference.explanation.begin(), difference.explanation.end(),
                                  [](char c) { return c == '\n' || (c >= ' ' && c < 127); }))
              << difference.explanation;
          // Equal offsets are allowed, both for a difference that concerns no byte, with -1 twice,
          // and for a place at the very end of the source. The size is cast so that -1 is compared
          // as a signed number.
          ASSERT_LE(difference.first_offset, difference.end_offset);
          ASSERT_LE(difference.end_offset, static_cast<std::int64_t>(source.size()));
        }
      }
    }
  }
}

}  // namespace
}  // namespace pascals::comparison
