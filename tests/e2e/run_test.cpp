// Whole runs that need more than a folder of files: pipes, devices, traced system calls and
// generated sources.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/program_runner.h"
#include "support/error_report.h"

namespace pascals::e2e {
namespace {

TEST(Run, EmptyNameReadsTheSourceFromStandardInputWithNoByteLost) {
  TempDir dir;
  const std::string source = program_of(40);  // several 256-byte blocks
  dir.write("named.pas", source);
  const RunResult named = run_with_input(dir.path, "named.pas\r\n");
  const RunResult piped = run_with_input(dir.path, "\r\n" + source);
  ASSERT_EQ(named.status, 0);
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output, named.output);
  EXPECT_GT(piped.output.size(), source.size());
}

TEST(Run, StandardInputAtItsEndAtThePrompt) {
  TempDir dir;
  const RunResult result = run_with_input(dir.path, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, greeting + closing);
}

TEST(Run, WaitsForEnterAfterTheSourceAndReadsThePromptBeforeTheName) {
  TempDir dir;
  dir.write("demo.pas", "begin end.\r\n");
  TypedRun run(dir);
  ASSERT_TRUE(run.shows_at_end(greeting));  // the prompt is handed over before the program waits
  EXPECT_FALSE(run.ends_within(std::chrono::milliseconds(200)));
  EXPECT_EQ(run.listing(), greeting);
  run.type("demo.pas\n");
  EXPECT_TRUE(run.shows_at_end("endsy period " + closing)) << run.listing();
  EXPECT_FALSE(run.ends_within(std::chrono::milliseconds(200)));  // waiting for Enter
  run.type("any text\n");
  ASSERT_TRUE(run.ends_within(std::chrono::seconds(10)));
  EXPECT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.status, 0);
}

TEST(Run, SourceOnStandardInputHandsTheRestBackForTheFinalLine) {
  TempDir dir;
  TypedRun run(dir);
  // All in one request: the Ctrl-Z ends the source and its line is the one the program waits
  // for, so it ends although the pipe stays open.
  run.type("\nbegin\r\n\x1a then Enter\r\n");
  EXPECT_TRUE(run.shows_at_end("\r\n    0  begin\r\nbeginsy " + closing)) << run.listing();
  EXPECT_TRUE(run.ends_within(std::chrono::seconds(10)))
      << "the program waited for a line it had already read";
  EXPECT_EQ(run.result.status, 0);
}

TEST(Run, FailedWriteToAFullDeviceIsError101) {
  TempDir dir;
  dir.write("input", "x.pas\n");
  const RunResult result = run_program(dir.path, dir.file("input"), "/dev/full");
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 101);
}

TEST(Run, WriteToAClosedPipeIsError101NotASignal) {
  TempDir dir;
  dir.write("x.pas", "begin end.\r\n");
  dir.write("input", "x.pas\n");
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  close(output[0]);
  ChildSetup setup;
  setup.input = open(dir.file("input").c_str(), O_RDONLY | O_CLOEXEC);
  setup.output = output[1];
  const int pid = start_program(dir.path, setup);
  close(setup.input);
  close(output[1]);
  const RunResult result = wait_program(pid);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 101);
}

// The run-time error report that ends a run's output, the only one in it.
std::optional<testing::ErrorReport> report_of(const RunResult& result) {
  const std::size_t start = result.output.find("Runtime error ");
  if (start == std::string::npos) return std::nullopt;
  return testing::parse_error_report(std::string_view(result.output).substr(start));
}

// The report is the same from run to run, tells the failed places apart, and its call lines name
// the enclosing calls, ending with the main routine's, on every platform. The Linux file
// /proc/self/mem opens but cannot be read (error 162; Wine reports a device that is not ready,
// 152): that read fails within the listing, deeper than the open.
TEST(Run, ErrorReportIsStableTellsPlacesApartAndNamesItsCallers) {
  TempDir dir;
  const RunResult missing = run_with_input(dir.path, "missing.pas\n");
  const RunResult again = run_with_input(dir.path, "missing.pas\n");
  const RunResult unreadable = run_with_input(dir.path, "/proc/self/mem\n");
  ASSERT_EQ(missing.status, 2);
  ASSERT_EQ(unreadable.status, windows_exe() != nullptr ? 152 : 162);
  EXPECT_EQ(missing.output, again.output);
  const auto open_report = report_of(missing);
  const auto read_report = report_of(unreadable);
  ASSERT_TRUE(open_report) << missing.output;
  ASSERT_TRUE(read_report) << unreadable.output;
  EXPECT_TRUE(missing.output.starts_with(greeting + "Runtime error "));  // nothing listed
  EXPECT_EQ(open_report->number, 2);
  EXPECT_NE(open_report->place, read_report->place);

  if (windows_exe() == nullptr && std::system("addr2line --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no addr2line to name the calls";
  }
  const std::vector<std::string> open_chain = functions_holding(open_report->calls);
  const std::vector<std::string> read_chain = functions_holding(read_report->calls);
  ASSERT_FALSE(open_chain.empty()) << missing.output;
  EXPECT_EQ(open_chain.back(), "main") << missing.output;
  ASSERT_FALSE(read_chain.empty()) << unreadable.output;
  EXPECT_EQ(read_chain.back(), "main") << unreadable.output;
  EXPECT_GT(read_chain.size(), open_chain.size());
  for (const std::string& name : read_chain) EXPECT_NE(name, "?") << unreadable.output;
}

TEST(Run, ListsLineNumbersOfFiveAndSixDigits) {
  TempDir dir;
  dir.write("many.pas", std::string(100001, '\n'));
  const RunResult result = run_with_input(dir.path, "many.pas\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("\r\n    9  \r\n\r\n   10  \r\n"), std::string::npos);
  EXPECT_NE(result.output.find("\r\n99999  \r\n\r\n100000  \r\n" + closing), std::string::npos);
}

// The number of lines a source lists: each of CR LF, CR and LF ends one, and a last line without
// a line end counts too. The source holds no Ctrl-Z.
std::size_t count_lines(const std::string& source) {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < source.size(); ++lines) {
    while (at < source.size() && source[at] != '\r' && source[at] != '\n') ++at;
    if (at < source.size() && source[at++] == '\r' && at < source.size() && source[at] == '\n')
      ++at;
  }
  return lines;
}

std::size_t listed_lines(const std::string& output) {
  static const std::regex listed_line("\r\n *\\d+  ");
  return static_cast<std::size_t>(std::distance(
      std::sregex_iterator(output.begin(), output.end(), listed_line), std::sregex_iterator()));
}

TEST(Run, LargeAndHostileSourcesListEveryLine) {
  std::uint64_t seed = 12345;
  auto random_byte = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto byte = static_cast<char>(seed >> 56);
    return byte == '\x1a' ? 'z' : byte;  // a Ctrl-Z at a line start would end the source
  };
  std::string random(1 << 18, ' ');
  for (char& byte : random) byte = random_byte();
  const std::string long_line = std::string(1 << 20, 'x') + " := '" + std::string(5000, 'q');
  std::string mixed;
  for (int i = 0; i < 20000; ++i) mixed += i % 3 == 0 ? "a\r" : i % 3 == 1 ? "\tb\n" : "\r\n";

  TempDir dir;
  for (const auto& [name, source] :
       {std::pair{"random.pas", random}, {"long.pas", long_line}, {"mixed.pas", mixed}}) {
    dir.write(name, source);
    const RunResult result = run_with_input(dir.path, std::string(name) + "\n");
    EXPECT_TRUE(result.exited) << name;
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_TRUE(result.output.ends_with(closing)) << name;
    EXPECT_EQ(listed_lines(result.output.substr(greeting.size())), count_lines(source)) << name;
  }
}

// The system calls of a run, as strace shows them with every byte in hex.
std::vector<std::string> traced_calls(const TempDir& dir, const std::string& calls) {
  const std::string command = "cd " + dir.path + " && strace -qq -e trace=" + calls +
                              " -e signal=none -xx -s 65536 -o trace " + program_path() +
                              " <input >stdout 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<std::string> lines;
  std::string line;
  for (const char c : read_file(dir.file("trace"))) {
    if (c != '\n') {
      line += c;
    } else {  // strace pads the result to a column
      lines.push_back(std::regex_replace(line, std::regex("\\) +="), ") ="));
      line.clear();
    }
  }
  return lines;
}

std::string hex(std::string_view bytes) {
  std::string text;
  char digits[5];
  for (const char c : bytes) {
    std::snprintf(digits, sizeof digits, "\\x%02x", static_cast<unsigned char>(c));
    text += digits;
  }
  return text;
}

// A failed look at the opened source (EIO, injected) is a failed open with its own number, not
// a source that then fails to be read.
TEST(Run, FailedLookAtTheOpenedSourceIsItsOwnError) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  TempDir dir;
  std::filesystem::create_directory(dir.file("dir"));
  dir.write("input", "dir\r\n");
  const std::string command = "cd " + dir.path +
                              " && strace -qq -P dir -e trace=fstat,fstat64,newfstatat,statx"
                              " -e inject=fstat,fstat64,newfstatat,statx:error=EIO -o /dev/null " +
                              program_path() + " <input >stdout 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 162);
  const std::string output = read_file(dir.file("stdout"));
  ASSERT_TRUE(output.starts_with(greeting));
  const auto report = testing::parse_error_report(std::string_view(output).substr(greeting.size()));
  ASSERT_TRUE(report) << output;
  EXPECT_EQ(report->number, 162);
}

TEST(Run, EveryStatementIsOneWriteAndTheSourceIsReadIn256ByteRequests) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  TempDir dir;
  dir.write("s.pas", "begin\r\n\tx\r\n");
  dir.write("input", "s.pas\r\n");
  const std::vector<std::string> writes = traced_calls(dir, "write");
  const std::vector<std::string> statements = {"\r\n",
                                               "Pascal-S compiler/interpreter\r\n",
                                               "Enter name of file to be compiled: ",
                                               "\r\n",
                                               "    0  ",
                                               "b",
                                               "e",
                                               "g",
                                               "i",
                                               "n",
                                               "\r\n",
                                               "beginsy ",
                                               "\r\n",
                                               "    1  ",
                                               " ",
                                               "x",
                                               "\r\n",
                                               "ident ",
                                               "\r\n",
                                               " Source completed\r\n"};
  ASSERT_EQ(writes.size(), statements.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::string size = std::to_string(statements[i].size());
    EXPECT_EQ(writes[i], "write(1, \"" + hex(statements[i]) + "\", " + size + ") = " + size)
        << "statement " << i;
  }

  dir.write("s.pas", std::string(300, 'x'));
  const std::vector<std::string> calls = traced_calls(dir, "openat,read");
  const std::regex source_open("openat\\(AT_FDCWD, \"[^\"]*\", O_RDONLY\\|O_CLOEXEC\\) = (\\d+)");
  std::string handle;
  std::vector<std::string> counts;
  for (const std::string& call : calls) {
    std::smatch match;
    if (std::regex_match(call, match, source_open)) handle = match[1];
    const std::regex source_read("read\\(" + handle + ", .*, 256\\) = (\\d+)");
    if (!handle.empty() && std::regex_match(call, match, source_read)) counts.push_back(match[1]);
  }
  // 256 bytes, 44 bytes, then the end: at the line's end, at its stored line end and at the
  // test for another line, since nothing remembers that the end was reached.
  EXPECT_EQ(counts, (std::vector<std::string>{"256", "44", "0", "0", "0"}));
}

}  // namespace
}  // namespace pascals::e2e
