// The JSON Lines program's command line: which files it reads and how, what it says when one
// cannot be read or its output cannot be written, and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_runner.h"
#include "support/case_name.h"

namespace pascals::e2e {
namespace {

struct SymbolsResult {
  RunResult run;
  std::string errors;  // every byte of standard error
};

// pascals-symbols in `dir` with `arguments` and `input` on standard input; standard output goes
// to `output` (a file of `dir` unless a path is given) and is read back from there.
SymbolsResult run_symbols(const TempDir& dir, std::vector<std::string> arguments,
                          std::string_view input = {},
                          std::vector<std::pair<int, rlim_t>> limits = {},
                          const std::string& output = {}) {
  dir.write("stdin", input);
  ChildSetup setup;
  setup.program = symbols_program_path();
  setup.arguments = std::move(arguments);
  setup.limits = std::move(limits);
  setup.error = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  SymbolsResult result;
  if (setup.error < 0) return result;
  result.run = run_with_files(dir.path, dir.file("stdin"),
                              output.empty() ? dir.file("stdout") : output, setup);
  close(setup.error);
  result.errors = read_file(dir.file("stderr"));
  return result;
}

const std::string x_line =
    R"({"kind":"symbol","symbol":"ident","line":0,"column":1,"end_line":0,"end_column":1,)"
    R"("offset":0,"end_offset":1,"word":"x","reserved":false,"source_line":1,"byte_column":1,)"
    R"("end_source_line":1,"end_byte_column":1})"
    "\n";

// What a file named "a.pas" holding "x" gives when its object names it.
const std::string a_line = R"({"kind":"symbol","file":"a.pas")" +
                           x_line.substr(std::string_view(R"({"kind":"symbol")").size());

struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;  // standard input
  int status;
  std::string output;
  std::string errors;
};

class Command : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Command, ReadsWhatItIsGivenAndSaysWhatFailed) {
  const CommandCase& c = GetParam();
  TempDir dir;
  dir.write("a.pas", "x");
  dir.write("back\\slash.pas", "x");
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  const SymbolsResult result = run_symbols(dir, c.arguments, c.input);
  EXPECT_TRUE(result.run.exited) << "ended by signal " << result.run.status;
  EXPECT_EQ(result.run.status, c.status);
  EXPECT_EQ(result.run.output, c.output);
  EXPECT_EQ(result.errors, c.errors);
}

std::string long_path_to_a() {
  std::string path;
  while (path.size() < 300) path += "./";
  return path + "a.pas";
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, Command,
    ::testing::Values(
        CommandCase{"StandardInputWithoutAName", {}, "x", 0, x_line, ""},
        CommandCase{"StandardInputAsADash", {"-"}, "x", 0, x_line, ""},
        CommandCase{"ABackslashIsPartOfTheName", {"back\\slash.pas"}, "", 0, x_line, ""},
        CommandCase{"APathOfAnyLength", {long_path_to_a()}, "", 0, x_line, ""},
        CommandCase{"EveryFileIsScannedAndEachFailureNamed",
                    {"missing.pas", "a.pas", "folder", "a.pas/x", "missing/b.pas"},
                    "",
                    1,
                    a_line,
                    "pascals-symbols: missing.pas: No such file or directory\n"
                    "pascals-symbols: folder: Is a directory\n"
                    "pascals-symbols: a.pas/x: Not a directory\n"
                    "pascals-symbols: missing/b.pas: No such file or directory\n"},
        CommandCase{"AfterTwoDashesAnOptionIsAFile",
                    {"--", "--help"},
                    "",
                    1,
                    "",
                    "pascals-symbols: --help: No such file or directory\n"},
        CommandCase{"AfterTwoDashesADashIsStandardInput", {"--", "-"}, "x", 0, x_line, ""},
        CommandCase{"AnUnknownOption",
                    {"-x"},
                    "",
                    2,
                    "",
                    "pascals-symbols: unknown option '-x'\n"
                    "Try 'pascals-symbols --help' for more information.\n"}),
    pascals::testing::NameFrom<&CommandCase::name>());

// A write that fails ends the run with status 1 and the cause, never with a signal.
TEST(Symbols, OutputThatCannotBeWrittenIsStatusOneWithItsCause) {
  TempDir dir;
  std::string source;
  while (source.size() < (1 << 20)) source += "x := 1;\r\n";
  dir.write("big.pas", source);

  const SymbolsResult full = run_symbols(dir, {"big.pas"}, "", {}, "/dev/full");
  EXPECT_TRUE(full.run.exited) << "ended by signal " << full.run.status;
  EXPECT_EQ(full.run.status, 1);
  EXPECT_EQ(full.errors, "pascals-symbols: standard output: No space left on device\n");

  const SymbolsResult limited = run_symbols(dir, {"big.pas"}, "", {{RLIMIT_FSIZE, 1000}});
  EXPECT_TRUE(limited.run.exited) << "ended by signal " << limited.run.status;
  EXPECT_EQ(limited.run.status, 1);
  EXPECT_EQ(limited.errors, "pascals-symbols: standard output: File too large\n");

  for (const char* option : {"--help", "--version"}) {
    const SymbolsResult answer = run_symbols(dir, {option}, "", {}, "/dev/full");
    EXPECT_EQ(answer.run.status, 1) << option;
    EXPECT_EQ(answer.errors, "pascals-symbols: standard output: No space left on device\n");
  }

  // A closed pipe ends the run at once and quietly, even while its input goes on.
  int output_pipe[2];
  int input_pipe[2];
  ASSERT_EQ(pipe2(output_pipe, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(input_pipe, O_CLOEXEC), 0);
  close(output_pipe[0]);
  std::string statements;
  while (statements.size() < 60000) statements += "x := 1;\r\n";  // within the pipe's room
  ASSERT_EQ(write(input_pipe[1], statements.data(), statements.size()),
            static_cast<ssize_t>(statements.size()));
  ChildSetup setup;
  setup.program = symbols_program_path();
  setup.input = input_pipe[0];
  setup.output = output_pipe[1];
  setup.error = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int pid = start_program(dir.path, setup);
  close(input_pipe[0]);
  close(output_pipe[1]);
  close(setup.error);
  RunResult closed;
  const bool ended = ends_within(pid, std::chrono::seconds(10), closed);
  close(input_pipe[1]);
  if (!ended) closed = wait_program(pid);
  EXPECT_TRUE(ended) << "the run went on reading after its output had failed";
  EXPECT_TRUE(closed.exited) << "ended by signal " << closed.status;
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(read_file(dir.file("stderr")), "");
}

// A source that is the file standard output appends to would be read back without end: it is
// refused, as for any source, and the other sources are still scanned.
TEST(Symbols, RefusesToReadTheFileItWritesTo) {
  TempDir dir;
  dir.write("a.pas", "x");
  dir.write("f.pas", "y");
  for (const bool from_standard_input : {false, true}) {
    ChildSetup setup;
    setup.program = symbols_program_path();
    setup.arguments = from_standard_input ? std::vector<std::string>{"a.pas", "-"}
                                          : std::vector<std::string>{"a.pas", "f.pas"};
    setup.input = open(dir.file("f.pas").c_str(), O_RDONLY | O_CLOEXEC);
    setup.output = open(dir.file("f.pas").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    setup.error = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int pid = start_program(dir.path, setup);
    close(setup.input);
    close(setup.output);
    close(setup.error);
    RunResult result;
    const bool ended = ends_within(pid, std::chrono::seconds(10), result);
    if (!ended) result = wait_program(pid);
    ASSERT_TRUE(ended) << "it read its own output back";
    EXPECT_EQ(result.status, 1);
    const std::string shown = from_standard_input ? "standard input" : "f.pas";
    EXPECT_EQ(read_file(dir.file("stderr")),
              "pascals-symbols: " + shown + ": input file is output file\n");
    const std::string written = read_file(dir.file("f.pas"));
    EXPECT_EQ(written.substr(0, 1), "y");
    EXPECT_NE(written.find(R"("file":"a.pas")"), std::string::npos) << written;
    dir.write("f.pas", "y");
  }
}

// A file is read in blocks of 64 KiB, not 256 bytes: as few requests as reading it whole takes.
TEST(Symbols, ReadsAFileInLargeBlocks) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  TempDir dir;
  std::string source;
  while (source.size() < (1 << 20)) source += "x := 1;\r\n";
  dir.write("big.pas", source);
  // LeakSanitizer cannot run under a tracer.
  const std::string command = "cd " + dir.path +
                              " && ASAN_OPTIONS=detect_leaks=0 strace -qq -e trace=read -o trace " +
                              symbols_program_path() + " big.pas >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int requests = 0;
  std::size_t at = 0;
  const std::string trace = read_file(dir.file("trace"));
  while ((at = trace.find(", 65536)", at)) != std::string::npos) {
    ++requests;
    ++at;
  }
  EXPECT_EQ(requests, static_cast<int>(source.size() / 65536 + 2)) << trace.substr(0, 2000);
}

// With memory short from the start, a run that writes nothing needs none, and a file that is
// missing is still said to be; standard input is scanned as it comes in, not held whole.
TEST(Symbols, MemoryShortEndsCleanlyAndStandardInputIsNotHeldWhole) {
#ifdef PASCALS_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#endif
  TempDir dir;
  dir.write("empty.pas", "");
  const std::pair<int, rlim_t> data_limit{RLIMIT_DATA, 200 << 10};
  const SymbolsResult empty = run_symbols(dir, {"empty.pas"}, "", {data_limit});
  // Some builds' loaders cannot even map the C library within so little: no run to judge.
  if (empty.run.exited && empty.run.status == 127 &&
      empty.errors.find("loading shared libraries") != std::string::npos) {
    GTEST_SKIP() << "the program cannot start with memory this short";
  }
  EXPECT_TRUE(empty.run.exited) << "ended by signal " << empty.run.status;
  EXPECT_EQ(empty.run.status, 0);
  EXPECT_EQ(empty.errors, "");
  const SymbolsResult missing = run_symbols(dir, {"missing.pas"}, "", {data_limit});
  EXPECT_EQ(missing.run.status, 1);
  EXPECT_EQ(missing.errors, "pascals-symbols: missing.pas: No such file or directory\n");

  // 64 MB of empty lines, with less memory than that.
  std::string lines;
  while (lines.size() < (64 << 20)) lines += "\r\n";
  const SymbolsResult blanks = run_symbols(dir, {}, lines + "x", {{RLIMIT_DATA, 32 << 20}});
  EXPECT_TRUE(blanks.run.exited) << "ended by signal " << blanks.run.status;
  EXPECT_EQ(blanks.run.status, 0) << blanks.errors;
  EXPECT_NE(blanks.run.output.find(R"("word":"x")"), std::string::npos);
}

}  // namespace
}  // namespace pascals::e2e
