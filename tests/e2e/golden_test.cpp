// Runs the program on every case under cases/: each folder holds `input` (what is typed at the
// console), the source files it names, `expected` (every byte of standard output, or for a failed
// run the bytes before the run-time error report) and, for a failed run, `status`. Also runs every
// program under examples/ against the listing beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace pascals::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(PASCALS_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".pas") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(PASCALS_CASES_DIR)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputAndStatusMatch) {
  const fs::path case_dir = fs::path(PASCALS_CASES_DIR) / GetParam();
  TempDir work;
  fs::copy(case_dir, work.path, fs::copy_options::recursive);
  TempDir capture;
  const RunResult result = run_program(work.path, work.file("input"), capture.file("stdout"));
  ASSERT_TRUE(result.exited);

  const std::string expected = read_file((case_dir / "expected").string());
  const fs::path status_file = case_dir / "status";
  const int status = fs::exists(status_file) ? std::stoi(read_file(status_file.string())) : 0;
  EXPECT_EQ(result.status, status);
  if (status == 0) {
    EXPECT_EQ(result.output, expected);
  } else {
    ASSERT_GE(result.output.size(), expected.size());
    EXPECT_EQ(result.output.substr(0, expected.size()), expected);
    EXPECT_TRUE(is_error_report(result.output.substr(expected.size()), status, 257))
        << result.output.substr(expected.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(case_names()),
                         [](const auto& test) { return test.param; });

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, ListingMatches) {
  const RunResult result = run_with_input(PASCALS_EXAMPLES_DIR, GetParam() + ".pas\r\n\r\n");
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            read_file(std::string(PASCALS_EXAMPLES_DIR "/") + GetParam() + ".listing"));
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, ::testing::ValuesIn(example_names()),
                         [](const auto& test) {
                           std::string name = test.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace pascals::e2e
