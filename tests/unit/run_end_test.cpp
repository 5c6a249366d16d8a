/*
 * Checks how a run ends: after a failed statement with a report of the calls that led there, and
 * after finish_run with status zero. The two report tests take one path: report_written_to points
 * the console output at a handle, fail_nested sets io_error and calls check_io many calls deep,
 * and call_lines turns the text read back into a number of calls. One handle is a memory file and
 * the other a pseudo-terminal, so the same failure is counted against a different limit for each.
 */
#include "streams/run_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "console/console_ending.h"
#include "support/memory_run.h"

namespace pascals {
namespace {

// Fails a statement `depth` calls down, so that the report has a long chain to show.
[[gnu::noinline]] void fail_nested(TextStreams& io, int depth) {
  if (depth > 0) {
    fail_nested(io, depth - 1);
    asm volatile("");  // not a tail call: each frame stays
    return;
  }
  io.io_error = 2;
  check_io(io);
}

void report_written_to(int handle) {
  TextStreams io;
  io.ending = &console_ending;
  io.console_output.system_handle = handle;
  fail_nested(io, 20);
  EXPECT_TRUE(io.run_ended);
  EXPECT_EQ(io.exit_status, 2);
  EXPECT_EQ(io.io_error, 2) << "nothing more is read or written";
}

// Gives -1 for a report of any other shape, which fails the lower bound of both tests. The address
// in the first line must come again as the first line of the chain and is not counted.
int call_lines(const std::string& report) {
  const std::regex shape(
      "Runtime error 2 at 0x([0-9A-F]{8})\r\n  0x\\1\r\n((  0x[0-9A-F]{8}\r\n)+)\r\n");
  std::smatch match;
  if (!std::regex_match(report, match, shape)) return -1;
  // Each counted line is 14 characters: two blanks, 0x, 8 digits and the line end of two.
  return static_cast<int>(match[2].length() / 14);
}

TEST(RunEnd, ReportShowsTheWholeChainToAFile) {
  const int file = testing::memory_file({});
  report_written_to(file);
  const std::string report = testing::memory_file_contents(file);
  close(file);
  // fail_nested runs for depths 20 down to 0, so it alone has 21 frames in the chain.
  EXPECT_GT(call_lines(report), 20) << report;
}

TEST(RunEnd, ReportShowsAtMostNineCallsToACharacterDevice) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios raw{};
  tcgetattr(terminal, &raw);
  // Raw mode turns off output processing, which could change the line ends on their way to the
  // master and so break the pattern in call_lines.
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
  report_written_to(terminal);
  std::string report;
  char block[4096];
  // The terminal side is still open here, so a read after the last byte would block; 200
  // milliseconds of silence are taken as the end of the report.
  for (pollfd ready{master, POLLIN, 0}; poll(&ready, 1, 200) > 0;) {
    const ssize_t count = read(master, block, sizeof block);
    if (count <= 0) break;
    report.append(block, static_cast<std::size_t>(count));
  }
  close(terminal);
  close(master);
  const int calls = call_lines(report);
  EXPECT_GE(calls, 1) << report;
  EXPECT_LE(calls, 9) << report;
}

TEST(RunEnd, PlacesAreStableAndDistinct) {
  // Only the file's own name and the line count: the directories before it make no difference.
  EXPECT_EQ(statement_place("src/a.cpp", 10), statement_place("/elsewhere/a.cpp", 10));
  EXPECT_NE(statement_place("a.cpp", 10), statement_place("a.cpp", 11));
  EXPECT_NE(statement_place("a.cpp", 10), statement_place("b.cpp", 10));
}

TEST(RunEnd, FinishRunDiscardsOneLineAndEndsWithStatusZero) {
  testing::MemoryRun run("", "first line\r\nsecond\r\n");
  finish_run(run.io);
  EXPECT_TRUE(run.io.run_ended);
  EXPECT_EQ(run.io.exit_status, 0);
  const InputBuffer& console = run.io.console_input;
  EXPECT_EQ(std::string(console.buffer.begin() + console.read_position,
                        console.buffer.begin() + console.fill_count),
            "second\r\n");
}

}  // namespace
}  // namespace pascals
