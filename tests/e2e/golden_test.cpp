// Runs the program on every case under cases/ and every program under examples/, and compares
// every byte it writes with the golden files (their convention: docs/tests.md).
// With PASCALS_UPDATE_GOLDEN=1 in the environment, writes the golden files instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/program_runner.h"
#include "support/error_report.h"

namespace pascals::e2e {
namespace {

namespace fs = std::filesystem;

// One golden run: the folder the program runs in (a copy of it), what is typed, and what the
// program must write and end with.
struct GoldenCase {
  std::string name;
  fs::path folder;
  std::string input;
  fs::path expected;  // every byte of standard output; for a failed run, those before the report
  fs::path status;    // the exit status when it is not 0; empty where none may be
  fs::path symbols;   // for a complete run, what pascals-symbols writes for its source
};

void PrintTo(const GoldenCase& c, std::ostream* out) {
  *out << c.name;
}

GoldenCase read_case(const fs::path& folder) {
  return {folder.filename().string(),
          folder,
          read_file((folder / "input").string()),
          folder / "expected",
          folder / "status",
          folder / "expected.jsonl"};
}

// An example: its name typed at the prompt and Enter after the listing, `NAME.listing` beside it.
GoldenCase read_example(const fs::path& source) {
  std::string name = source.stem().string();
  std::replace(name.begin(), name.end(), '-', '_');
  return {name,
          source.parent_path(),
          source.filename().string() + "\r\n\r\n",
          fs::path(source).replace_extension(".listing"),
          {},
          fs::path(source).replace_extension(".jsonl")};
}

std::vector<GoldenCase> by_name(std::vector<GoldenCase> cases) {
  std::sort(cases.begin(), cases.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return cases;
}

std::vector<GoldenCase> case_folders() {
  std::vector<GoldenCase> cases;
  for (const auto& entry : fs::directory_iterator(PASCALS_CASES_DIR)) {
    if (entry.is_directory()) cases.push_back(read_case(entry.path()));
  }
  return by_name(cases);
}

std::vector<GoldenCase> examples() {
  std::vector<GoldenCase> cases;
  for (const auto& entry : fs::directory_iterator(PASCALS_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".pas") cases.push_back(read_example(entry.path()));
  }
  return by_name(cases);
}

int expected_status(const GoldenCase& c) {
  return !c.status.empty() && fs::exists(c.status) ? std::stoi(read_file(c.status.string())) : 0;
}

// Runs the program on a copy of the case's folder with `files` written over its own.
RunResult run_case(const GoldenCase& c,
                   const std::vector<std::pair<std::string, std::string>>& files,
                   const std::string& input) {
  TempDir work;
  fs::copy(c.folder, work.path, fs::copy_options::recursive);
  for (const auto& [name, bytes] : files) work.write(name, bytes);
  return run_with_input(work.path, input);
}

void expect_golden(const GoldenCase& c, const RunResult& result) {
  ASSERT_TRUE(result.exited) << "ended by signal " << result.status;
  const std::string expected = read_file(c.expected.string());
  const int status = expected_status(c);
  EXPECT_EQ(result.status, status);
  if (status == 0) {
    EXPECT_EQ(result.output, expected);
    return;
  }
  EXPECT_EQ(result.output.substr(0, expected.size()), expected);
  const auto report = testing::parse_error_report(
      std::string_view(result.output).substr(std::min(expected.size(), result.output.size())));
  ASSERT_TRUE(report) << result.output.substr(expected.size());
  EXPECT_EQ(report->number, status);
}

// The report's addresses differ from build to build: the golden output stops before it.
void write_golden(const GoldenCase& c, const RunResult& result) {
  ASSERT_TRUE(result.exited) << "ended by signal " << result.status;
  std::string output = result.output;
  if (result.status != 0) {
    ASSERT_FALSE(c.status.empty()) << c.name << " may not fail";
    const std::size_t report = output.rfind("Runtime error ");
    ASSERT_NE(report, std::string::npos) << c.name;
    output.resize(report);
    std::ofstream(c.status) << result.status << '\n';
  } else if (!c.status.empty()) {
    fs::remove(c.status);
  }
  std::ofstream(c.expected, std::ios::binary) << output;
}

bool updating() {
  const char* update = std::getenv("PASCALS_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, OutputAndStatusMatch) {
  const RunResult result = run_case(GetParam(), {}, GetParam().input);
  if (updating()) {
    write_golden(GetParam(), result);
  } else {
    expect_golden(GetParam(), result);
  }
}

// pascals-symbols on the source the case's run lists: the file typed at the prompt, or, for an
// empty name, what follows the name's line end on standard input.
RunResult run_symbols(const GoldenCase& c) {
  const std::size_t name_end = c.input.find_first_of("\r\n");
  std::string name = c.input.substr(0, std::min<std::size_t>(name_end, 20));
  std::replace(name.begin(), name.end(), '\\', '/');
  ChildSetup setup;
  setup.program = symbols_program_path();
  setup.arguments = {name.empty() ? "-" : name};
  std::string rest;
  if (name.empty() && name_end != std::string::npos) {
    const std::size_t source =
        c.input.compare(name_end, 2, "\r\n") == 0 ? name_end + 2 : name_end + 1;
    rest = c.input.substr(source);
  }
  return run_with_input(c.folder.string(), rest, setup);
}

TEST_P(Golden, SymbolsMatch) {
  const GoldenCase& c = GetParam();
  if (expected_status(c) != 0) GTEST_SKIP() << "the run fails: its source gives no records";
  const RunResult result = run_symbols(c);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.status;
  EXPECT_EQ(result.status, 0);
  if (updating()) {
    std::ofstream(c.symbols, std::ios::binary) << result.output;
  } else {
    EXPECT_EQ(result.output, read_file(c.symbols.string()));
  }
}

const auto name_of = [](const auto& test) { return test.param.name; };

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(case_folders()), name_of);
INSTANTIATE_TEST_SUITE_P(Examples, Golden, ::testing::ValuesIn(examples()), name_of);

// The line ends of one case's typed text and source, CR LF in its folder, replaced by others in
// turn: the output stays that of the case's own files.
struct LineEnds {
  std::string name;
  std::vector<std::string> ends;
};

std::string with_line_ends(const std::string& text, const std::vector<std::string>& ends) {
  std::string changed;
  std::size_t next = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, "\r\n") == 0) {
      changed += ends[next++ % ends.size()];
      ++at;
    } else {
      changed += text[at];
    }
  }
  return changed;
}

void PrintTo(const LineEnds& ends, std::ostream* out) {
  *out << ends.name;
}

class LineEndVariant : public ::testing::TestWithParam<LineEnds> {};

TEST_P(LineEndVariant, ListsAsCrLfLineEndsDo) {
  if (updating()) GTEST_SKIP() << "the case's own files are the golden ones";
  const GoldenCase c = read_case(fs::path(PASCALS_CASES_DIR) / "four_line_example");
  const std::string source = read_file((c.folder / "demo.pas").string());
  const std::vector<std::string>& ends = GetParam().ends;
  ASSERT_NE(with_line_ends(source, ends), source);
  expect_golden(
      c, run_case(c, {{"demo.pas", with_line_ends(source, ends)}}, with_line_ends(c.input, ends)));
}

INSTANTIATE_TEST_SUITE_P(FourLineExample, LineEndVariant,
                         ::testing::Values(LineEnds{"CR", {"\r"}}, LineEnds{"LF", {"\n"}},
                                           LineEnds{"mixed", {"\n", "\r", "\r\n"}}),
                         name_of);

}  // namespace
}  // namespace pascals::e2e
