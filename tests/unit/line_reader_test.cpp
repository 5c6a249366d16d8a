#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "support/memory_run.h"

namespace pascals {
namespace {

using testing::MemoryRun;

// One listed line as the line reader writes it, with the line end before it.
std::string listed(int number, const std::string& text) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%5d  ", number);
  return "\r\n" + std::string(prefix) + text + "\r\n";
}

const std::string closing = "\r\n Source completed\r\n";

struct ListingCase {
  const char* what;
  std::string source;
  std::vector<std::string> lines;  // the listed texts, numbered from 0
  std::string delivered;           // every character next_char hands out
};

void PrintTo(const ListingCase& c, std::ostream* out) {
  *out << c.what;
}

class Listing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listing, ListsEveryLineAndDeliversItsCharacters) {
  const ListingCase& c = GetParam();
  MemoryRun run(c.source);
  std::string delivered;
  while (run.next()) delivered += static_cast<char>(run.state.current_char);
  EXPECT_EQ(run.exit_status(), 0);
  std::string expected;
  for (std::size_t n = 0; n < c.lines.size(); ++n)
    expected += listed(static_cast<int>(n), c.lines[n]);
  EXPECT_EQ(run.output(), expected + closing);
  EXPECT_EQ(delivered, c.delivered);
}

const std::string a255(255, 'a');

INSTANTIATE_TEST_SUITE_P(
    Sources, Listing,
    ::testing::Values(
        ListingCase{"empty", "", {}, ""},
        ListingCase{"ctrl_z_first",
                    "\x1a"
                    "abc\r\n",
                    {},
                    ""},
        ListingCase{"crlf", "ab\r\ncd\r\n", {"ab", "cd"}, "ab\ncd\n"},
        ListingCase{"lf_only", "ab\ncd\n", {"ab", "cd"}, "ab\ncd\n"},
        ListingCase{"cr_only", "ab\rcd\r", {"ab", "cd"}, "ab\ncd\n"},
        ListingCase{"mixed", "ab\r\ncd\ref\ngh", {"ab", "cd", "ef", "gh"}, "ab\ncd\nef\ngh\x1a"},
        ListingCase{"empty_lines", "\r\n\n\r", {"", "", ""}, "\n\n\n"},
        ListingCase{"lf_cr_is_two_lines", "a\n\rb", {"a", "", "b"}, "a\n\nb\x1a"},
        ListingCase{"no_last_line_end", "ab", {"ab"}, "ab\x1a"},
        ListingCase{"ctrl_z_later_line",
                    "a\r\n\x1a"
                    "b\r\n",
                    {"a"},
                    "a\n"},
        ListingCase{"ctrl_z_after_last", "a\r\n\x1a", {"a"}, "a\n"},
        ListingCase{"ctrl_z_mid_line",
                    "a\x1a"
                    "b\r\n",
                    {"ab"},
                    "ab\n"},
        ListingCase{"controls_dropped",
                    "a\x01\x0c\x1f"
                    "b\r\n\x0c\r\n",
                    {"ab", ""},
                    "ab\n\n"},
        ListingCase{"high_bytes_kept", "\x7f\x80\xff\r\n", {"\x7f\x80\xff"}, "\x7f\x80\xff\n"},
        ListingCase{"tab_at_start", "\tx\r\n", {" x"}, " x\n"},
        ListingCase{"two_tabs", "\t\tx\r\n", {"         x"}, "         x\n"},
        ListingCase{"tab_after_one", "a\tx\r\n", {"a        x"}, "a        x\n"},
        ListingCase{"tab_after_two", "ab\tc\r\n", {"ab       c"}, "ab       c\n"},
        ListingCase{"tab_after_eight", "abcdefgh\tx\r\n", {"abcdefgh x"}, "abcdefgh x\n"},
        ListingCase{
            "tab_after_nine", "abcdefghi\tx\r\n", {"abcdefghi        x"}, "abcdefghi        x\n"},
        ListingCase{"long_line",
                    std::string(200, 'x') + "\r\n",
                    {std::string(200, 'x')},
                    std::string(200, 'x') + "\n"},
        ListingCase{"crlf_across_blocks", a255 + "\r\nb", {a255, "b"}, a255 + "\nb\x1a"},
        ListingCase{"cr_at_block_end", a255 + "\rb", {a255, "b"}, a255 + "\nb\x1a"},
        ListingCase{"tab_opens_a_block", a255 + "\tb", {a255 + "  b"}, a255 + "  b\x1a"},
        ListingCase{"control_ends_a_block",
                    a255 + "\x01"
                           "b\r\n",
                    {a255 + "b"},
                    a255 + "b\n"}),
    [](const auto& test) { return std::string(test.param.what); });

// The stored line, as the listing rules make it: tabs expanded, other control characters dropped.
std::string stored_form(const std::string& line) {
  std::string stored;
  for (const char c : line) {
    if (c == '\t') {
      do stored += ' ';
      while (stored.size() % 8 != 1);
    } else if (static_cast<unsigned char>(c) >= ' ') {
      stored += c;
    }
  }
  return stored;
}

// Visible characters are stored several at a time: a control character is found at every place
// among them, next to bytes with the top bit set, and a line of many groups is stored whole.
TEST(LineReader, FindsEveryControlCharacterWhereverItLies) {
  for (const char control : {'\x01', '\t', '\x1f', '\0'}) {
    for (std::size_t before = 0; before < 20; ++before) {
      const std::string line = std::string(before, 'a') + "\x80\xff" + control + "\xa0" +
                               std::string(before % 9, 'b') + control + "z";
      MemoryRun run(line + "\r\nnext\r\n");
      std::string delivered;
      while (run.next() && run.state.line_number == 1) {
        delivered += static_cast<char>(run.state.current_char);
      }
      EXPECT_EQ(delivered, stored_form(line) + "\n")
          << "control " << int{control} << ", " << before;
    }
  }
}

TEST(LineReader, StoresAnEmptyLineAsItsLineEndAlone) {
  MemoryRun run("\r\nx");
  ASSERT_TRUE(run.next());
  EXPECT_EQ(run.state.line_length, 1);
  EXPECT_EQ(run.state.column, 1);
  EXPECT_EQ(run.state.current_char, '\n');
  ASSERT_TRUE(run.next());
  EXPECT_EQ(run.state.current_char, 'x');
  EXPECT_EQ(run.state.line_number, 2);
}

TEST(LineReader, WritesLineNumbersOfMoreThanFiveDigitsInFull) {
  MemoryRun run("a\r\nb\r\n");
  run.state.line_number = 99999;
  while (run.next()) {
  }
  EXPECT_EQ(run.output(), "\r\n99999  a\r\n\r\n100000  b\r\n" + closing);
}

TEST(LineReader, StoresALongLineWhole) {
  const std::string line = std::string(3000, 'y') + "\tz";
  MemoryRun run(line);
  ASSERT_TRUE(run.next());
  EXPECT_EQ(run.state.line_length, 3000 + 1 + 1 + 1);  // a tab after 3000 positions is 1 blank
  EXPECT_EQ(run.state.line_buffer[3000], ' ');
  EXPECT_EQ(run.state.line_buffer[3001], 'z');
  EXPECT_EQ(run.state.line_buffer[3002], 26);
}

// A write that fails in the middle of a line ends the run with 101 at once: the output takes its
// first 4096 bytes, and nothing after the failed character is listed.
TEST(LineReader, FailedWriteInTheMiddleOfALineEndsTheRun) {
  const int output = memfd_create("full-output", MFD_ALLOW_SEALING);
  ASSERT_GE(output, 0);
  ASSERT_EQ(ftruncate(output, 4096), 0);
  ASSERT_EQ(fcntl(output, F_ADD_SEALS, F_SEAL_GROW), 0);  // a write past 4096 bytes fails
  const std::string line(10000, 'x');
  MemoryRun run(line + "\r\nnext\r\n");
  run.io.console_output.system_handle = output;
  while (run.next()) {
  }
  EXPECT_EQ(run.exit_status(), 101);
  EXPECT_EQ(testing::memory_file_contents(output), ("\r\n    0  " + line).substr(0, 4096));
  EXPECT_EQ(run.state.line_number, 1);  // the next line was never read
  close(output);
}

// A line of more positions than a column can count ends the run with error 75 where it passes
// them: what was listed stays, and nothing after is dropped without a word.
TEST(LineReader, LineOfMorePositionsThanCanBeCountedEndsTheRun) {
  MemoryRun run("abcdefghij\tk\r\nnext\r\n");
  run.state.line_buffer.max_positions = 12;  // 11 visible positions and the line end
  while (run.next()) {
  }
  EXPECT_EQ(run.exit_status(), 75);
  const std::string output = run.output();
  const std::string read = "\r\n    0  abcdefghij ";  // the line so far, without its line end
  EXPECT_EQ(output.substr(0, read.size()), read);
  EXPECT_EQ(output.substr(read.size(), 18), "Runtime error 75 a") << output;
  EXPECT_EQ(run.state.line_number, 1);  // the next line was never read
}

// The run starts from these fields whatever they held, so a run after start_listing lists a
// source as a fresh one does, marks included.
TEST(LineReader, StartListingGivesTheLineReaderAndTheMarksTheirStart) {
  const std::string source = "a $ b\r\n$ c\r\n";
  testing::MemoryRun fresh(source);
  ASSERT_EQ(fresh.scan_to_end(), 0);
  testing::MemoryRun run(source);
  run.state.line_number = 7;
  run.state.line_length = 3;
  run.state.column = 1;
  run.state.current_char = 'x';
  run.state.error_column = 9;
  run.state.reported_errors.set(21);
  start_listing(run.state);
  EXPECT_TRUE(run.state.reported_errors.none());
  ASSERT_EQ(run.scan_to_end(), 0);
  EXPECT_EQ(run.output(), fresh.output());
}

}  // namespace
}  // namespace pascals
