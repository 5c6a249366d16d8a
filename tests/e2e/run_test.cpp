// Whole runs that need more than a folder of files: pipes, devices, traced system calls and
// generated sources.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"

namespace pascals::e2e {
namespace {

const std::string closing = "\r\n Source completed\r\n";

// Reads from `handle` until `text` has arrived or `seconds` have passed.
std::string read_until(int handle, const std::string& text, int seconds) {
  std::string received;
  read_into_until(handle, received, text, std::chrono::seconds(seconds));
  return received;
}

bool still_running(int pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// A run whose standard input and output are pipes that the test holds the other ends of.
struct PipedRun {
  explicit PipedRun(const std::string& directory) {
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) std::abort();
    pid = start_program(directory, input[0], output[1]);
    close(input[0]);
    close(output[1]);
    to_program = input[1];
    from_program = output[0];
  }
  ~PipedRun() {
    close(to_program);
    close(from_program);
  }
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  void type(const std::string& text) const {
    ASSERT_EQ(write(to_program, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  int pid = -1;
  int to_program = -1;
  int from_program = -1;
};

std::string program_text() {
  std::string text = "program piped;\r\nvar x: integer;\r\n";
  for (int i = 0; i < 40; ++i) text += "  x := x + " + std::to_string(i) + "; (* step *)\r\n";
  return text + "end.\r\n";
}

TEST(Run, EmptyNameReadsTheSourceFromStandardInputWithNoByteLost) {
  TempDir dir;
  const std::string source = program_text();  // several 256-byte blocks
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
  EXPECT_EQ(result.output, std::string(greeting) + closing);
}

TEST(Run, WaitsForEnterAfterTheSourceAndReadsThePromptBeforeTheName) {
  TempDir dir;
  dir.write("demo.pas", "begin end.\r\n");
  PipedRun run(dir.path);
  std::string seen = read_until(run.from_program, "compiled: ", 10);
  EXPECT_EQ(seen, greeting);  // the prompt is handed over before the program waits
  EXPECT_TRUE(still_running(run.pid));
  run.type("demo.pas\n");
  seen += read_until(run.from_program, closing, 10);
  EXPECT_TRUE(seen.ends_with("endsy period " + closing)) << seen;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(still_running(run.pid));  // waiting for Enter
  run.type("any text\n");
  const RunResult result = wait_program(run.pid);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
}

TEST(Run, SourceOnStandardInputHandsTheRestBackForTheFinalLine) {
  TempDir dir;
  PipedRun run(dir.path);
  // All in one request: the Ctrl-Z ends the source and its line is the one the program waits
  // for, so it ends although the pipe stays open.
  run.type("\nbegin\r\n\x1a then Enter\r\n");
  const std::string seen = read_until(run.from_program, closing, 10);
  EXPECT_TRUE(seen.ends_with("\r\n    0  begin\r\nbeginsy " + closing)) << seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (still_running(run.pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool ended = !still_running(run.pid);
  if (!ended) kill(run.pid, SIGKILL);
  EXPECT_TRUE(ended) << "the program waited for a line it had already read";
  waitpid(run.pid, nullptr, 0);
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
  const int input = open(dir.file("input").c_str(), O_RDONLY | O_CLOEXEC);
  const int pid = start_program(dir.path, input, output[1]);
  close(input);
  close(output[1]);
  const RunResult result = wait_program(pid);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 101);
}

std::string report_of(const RunResult& result) {
  return result.output.substr(result.output.find("Runtime error"));
}

TEST(Run, ErrorReportIsStableAndTellsFailurePlacesApart) {
  TempDir dir;
  const RunResult missing = run_with_input(dir.path, "missing.pas\n");
  const RunResult again = run_with_input(dir.path, "missing.pas\n");
  const RunResult unreadable = run_with_input(dir.path, "/proc/self/mem\n");
  ASSERT_EQ(missing.status, 2);
  ASSERT_EQ(unreadable.status, 162);
  EXPECT_EQ(missing.output, again.output);
  EXPECT_EQ(missing.output, std::string(greeting) + report_of(missing));  // nothing listed
  EXPECT_TRUE(is_error_report(report_of(missing), 2, 257));
  EXPECT_TRUE(is_error_report(report_of(unreadable), 162, 257));
  const std::regex first_line("Runtime error \\d+ at 0x([0-9A-F]{8})\r\n[^]*");
  std::smatch open_place;
  std::smatch read_place;
  const std::string open_report = report_of(missing);
  const std::string read_report = report_of(unreadable);
  ASSERT_TRUE(std::regex_match(open_report, open_place, first_line));
  ASSERT_TRUE(std::regex_match(read_report, read_place, first_line));
  EXPECT_NE(open_place[1].str(), read_place[1].str());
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
  const std::regex source_open("openat\\(AT_FDCWD, \"[^\"]*\", O_RDONLY\\) = (\\d+)");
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
