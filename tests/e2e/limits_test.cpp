// Runs at the edges of the system: resource limits, non-blocking streams, a real terminal, and
// the report's chain of calls read back by a symbolizer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"
#include "support/error_report.h"

namespace pascals::e2e {
namespace {

using namespace std::chrono_literals;

// The program's whole output for a run on `source`, typed by name.
std::string listing_of(const TempDir& dir, const std::string& source) {
  dir.write("source.pas", source);
  const RunResult full = run_with_input(dir.path, "source.pas\r\n\r\n");
  EXPECT_EQ(full.status, 0);
  return full.output;
}

TEST(Limits, WritePastTheFileSizeLimitIsError101WithTheBytesBeforeItKept) {
  TempDir dir;
  const std::string full = listing_of(dir, program_of(100));
  ASSERT_GT(full.size(), 3000u);
  dir.write("input", "source.pas\r\n\r\n");
  const RunResult result =
      run_program(dir.path, dir.file("input"), dir.file("listing"), {{RLIMIT_FSIZE, 1000}});
  EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.output, full.substr(0, 1000));
}

// With memory short from the start (the limits of `ulimit -d 200` and `ulimit -v 2600`), a run
// still ends as it should, with nothing on standard error: after its listing, or through its
// report with the bytes and status of a run without the limit. Only storing a line may want
// memory: then the listing's first line ends in the report of error 12. The names are longer
// than a string keeps without the heap, within the dialogue's 20 characters.
TEST(Limits, RunsEndCleanlyWithMemoryShortFromTheStart) {
#ifdef PASCALS_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#endif
  TempDir dir;
  dir.write("empty-source.pas", "");
  dir.write("existing-file.pas", "program a;\r\n");
  const std::pair<int, rlim_t> limits[] = {{RLIMIT_DATA, 200 << 10}, {RLIMIT_AS, 2600 << 10}};
  struct Run {
    std::string input;
    int status;           // without the limit
    bool may_store_line;  // with it, the report of error 12 may come instead
  };
  const Run runs[] = {
      {"empty-source.pas\r\n\r\n", 0, false},
      {"existing-file.pas\r\n\r\n", 0, true},
      {"no-such-file.pas\r\n\r\n", 2, false},
      {"no-such-dir/x.pas\r\n", 3, false},
  };
  int started = 0;
  for (const Run& run : runs) {
    const RunResult unlimited = run_with_input(dir.path, run.input);
    ASSERT_EQ(unlimited.status, run.status) << run.input;
    for (const auto& limit : limits) {
      ChildSetup setup;
      setup.limits = {limit};
      setup.error =
          open(dir.file("errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(setup.error, 0);
      const RunResult result = run_with_input(dir.path, run.input, setup);
      close(setup.error);
      const std::string errors = read_file(dir.file("errors"));
      // Some builds' loaders cannot even map the C library within so little: no run to judge.
      if (result.exited && result.status == 127 &&
          errors.find("loading shared libraries") != std::string::npos) {
        continue;
      }
      ++started;
      const std::string where =
          run.input.substr(0, run.input.find('\r')) + " with limit " + std::to_string(limit.first);
      EXPECT_TRUE(result.exited) << where << ": ended by signal " << result.status;
      EXPECT_EQ(errors, "") << where;
      if (run.may_store_line && result.status == 12) {
        const std::string listed_start = greeting + "\r\n    0  ";
        ASSERT_TRUE(result.output.starts_with(listed_start)) << where;
        const auto report = testing::parse_error_report(result.output.substr(listed_start.size()));
        ASSERT_TRUE(report) << where << ": " << result.output;
        EXPECT_EQ(report->number, 12) << where;
        continue;
      }
      EXPECT_EQ(result.status, run.status) << where;
      EXPECT_EQ(result.output, unlimited.output) << where;
    }
  }
  if (started == 0) GTEST_SKIP() << "the program cannot start with memory this short";
}

// A memory figure of a running process, in KiB: "VmSize" (its address space) or "VmHWM" (its peak
// resident memory, counted from its start: that of its own program, not of the test that forked
// it, as the figures of wait4 would be).
long memory_kib(int pid, const std::string& figure) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(figure + ":", 0) == 0) return std::atol(line.c_str() + figure.size() + 1);
  }
  return -1;
}

TEST(Limits, LineLongerThanTheMemoryAvailableIsError12) {
#ifdef PASCALS_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#endif
  TempDir dir;
  dir.write("long.pas", std::string(16 << 20, 'x'));
  TypedRun run(dir);
  // At the prompt nothing is left to start; from here the line is all the program asks for.
  ASSERT_TRUE(run.shows_at_end(greeting));
  const long start_kib = memory_kib(run.pid, "VmSize");
  ASSERT_GT(start_kib, 0);
  const rlimit limit{static_cast<rlim_t>(start_kib + 2048) * 1024,
                     static_cast<rlim_t>(start_kib + 2048) * 1024};
  ASSERT_EQ(prlimit(run.pid, RLIMIT_AS, &limit, nullptr), 0);
  run.type("long.pas\r\n");
  const RunResult result = run.end_input();
  EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
  EXPECT_EQ(result.status, 12);
  EXPECT_EQ(read_file(dir.file("errors")), "");

  const std::string output = run.listing();
  const std::string listed_start = greeting + "\r\n    0  ";
  ASSERT_EQ(output.substr(0, listed_start.size()), listed_start);
  const std::size_t report = output.find_first_not_of('x', listed_start.size());
  ASSERT_NE(report, std::string::npos);
  EXPECT_GT(report, listed_start.size() + 100000) << "the listed part is kept";
  const auto parsed = testing::parse_error_report(output.substr(report));
  ASSERT_TRUE(parsed) << output.substr(report, 200);
  EXPECT_EQ(parsed->number, 12);
}

TEST(Limits, LineStoreNeedsAtMostHalfAgainTheLongestLine) {
#ifdef PASCALS_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator keeps memory of its own";
#endif
  TempDir dir;
  constexpr long line_kib = 6 * 1024;
  dir.write("short.pas", "x\r\n");
  dir.write("long.pas", std::string(line_kib * 1024, 'x'));
  // The peak while the program waits for Enter after the source.
  auto peak_kib = [&dir](const std::string& name) {
    TypedRun run(dir);
    run.type(name + "\r\n");
    EXPECT_TRUE(run.shows_at_end(closing));
    const long peak = memory_kib(run.pid, "VmHWM");
    EXPECT_EQ(run.end_input().status, 0);
    return peak;
  };
  const long growth = peak_kib("long.pas") - peak_kib("short.pas");
  EXPECT_GE(growth, line_kib * 9 / 10);  // the line is stored whole
  EXPECT_LE(growth, line_kib * 3 / 2);
}

TEST(Streams, NonBlockingOutputWaitsForASlowReader) {
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  const int pipe_size = fcntl(output[1], F_SETPIPE_SZ, 4096);  // a page at least
  ASSERT_GT(pipe_size, 0);
  ASSERT_EQ(fcntl(output[1], F_SETFL, O_NONBLOCK), 0);
  TempDir dir;
  const std::string full = listing_of(dir, program_of(pipe_size / 10));
  ASSERT_GT(full.size(), 4u * static_cast<std::size_t>(pipe_size));  // the pipe fills up often
  dir.write("input", "source.pas\r\n\r\n");
  ChildSetup setup;
  setup.input = open(dir.file("input").c_str(), O_RDONLY | O_CLOEXEC);
  setup.output = output[1];
  const int pid = start_program(dir.path, setup);
  close(setup.input);
  close(output[1]);
  std::string received;
  char block[1024];
  for (ssize_t count = 1; count > 0;) {
    std::this_thread::sleep_for(1ms);  // slower than the program writes
    count = read(output[0], block, sizeof block);
    if (count > 0) received.append(block, static_cast<std::size_t>(count));
  }
  close(output[0]);
  const RunResult result = wait_program(pid);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(received, full);
}

TEST(Streams, NonBlockingInputWaitsForLateBytes) {
  TempDir dir;
  TypedRun run(dir, true);
  ASSERT_TRUE(run.shows_at_end(greeting));                     // the name is asked for
  for (const std::string part : {"\r\n", "begin end.\r\n"}) {  // an empty name: the source follows
    std::this_thread::sleep_for(100ms);
    run.type(part);
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(run.end_input().status, 0);
  EXPECT_EQ(run.listing(), greeting + "\r\n    0  begin end.\r\nbeginsy endsy period " + closing);
}

// A run at a real terminal: the test holds the terminal's other end, types and reads there.
struct TerminalRun {
  explicit TerminalRun(const std::string& directory) {
    terminal_end = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_end < 0 || grantpt(terminal_end) != 0 || unlockpt(terminal_end) != 0) std::abort();
    ChildSetup setup;
    setup.terminal = open(ptsname(terminal_end), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (setup.terminal < 0) std::abort();
    pid = start_program(directory, setup);
    close(setup.terminal);
  }
  ~TerminalRun() {
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(terminal_end);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  void type(const std::string& keys) const {
    ASSERT_EQ(write(terminal_end, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Everything shown so far, once `text` is among it or a second has passed.
  const std::string& shown_once(const std::string& text) {
    read_into_until(terminal_end, shown, text, 1s);
    return shown;
  }
  bool ends_within(std::chrono::milliseconds limit) {
    ended = e2e::ends_within(pid, limit, result);
    return ended;
  }

  int terminal_end = -1;
  int pid = -1;
  bool ended = false;
  RunResult result;
  std::string shown;
};

constexpr char end_of_input = 4;  // Ctrl-D

TEST(Terminal, OneCtrlDAtThePromptEndsTheRun) {
  TempDir dir;
  TerminalRun run(dir.path);
  run.shown_once("compiled: ");
  run.type(std::string(1, end_of_input));
  ASSERT_TRUE(run.ends_within(2s)) << run.shown_once("completed");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_NE(run.shown_once("completed").find(" Source completed"), std::string::npos);
}

TEST(Terminal, OneCtrlDAfterATypedSourceEndsTheRun) {
  TempDir dir;
  TerminalRun run(dir.path);
  run.shown_once("compiled: ");
  run.type("\nbegin end.\n");  // Enter alone: the source is typed at the terminal
  run.shown_once("period");
  run.type(std::string(1, end_of_input));
  ASSERT_TRUE(run.ends_within(2s)) << run.shown_once("completed");
  EXPECT_EQ(run.result.status, 0);
  const std::string& shown = run.shown_once("completed");
  EXPECT_NE(shown.find("    0  begin end."), std::string::npos) << shown;
  EXPECT_NE(shown.find("beginsy endsy period"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" Source completed"), std::string::npos) << shown;
}

TEST(Terminal, NameTypedWithoutEnterTakesTwoCtrlD) {
  TempDir dir;
  dir.write("a.pas", "end.\r\n");
  TerminalRun run(dir.path);
  run.shown_once("compiled: ");
  run.type("a.pas" + std::string(1, end_of_input));  // hands the typed name over, no more
  EXPECT_FALSE(run.ends_within(300ms));
  run.type(std::string(1, end_of_input));
  ASSERT_TRUE(run.ends_within(2s)) << run.shown_once("completed");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_NE(run.shown_once("completed").find("endsy period"), std::string::npos) << run.shown;
}

}  // namespace
}  // namespace pascals::e2e
