/*
 * Checks how written items become bytes on the console output, and what is left when a write
 * fails. Items gather in a buffer until end_statement hands them over, or earlier when the buffer
 * is full, so the tests look at the output only after a statement has ended. The fixture gives
 * each of its tests an empty memory file to read back; the plain tests set their own target,
 * either a string, nothing at all, or a device that refuses every write.
 */
#include "streams/text_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "support/memory_run.h"

namespace pascals {
namespace {

class TextOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { io.console_output.system_handle = testing::memory_file({}); }
  void TearDown() override { close(io.console_output.system_handle); }
  std::string written() { return testing::memory_file_contents(io.console_output.system_handle); }
  TextStreams io;
};

TEST_F(TextOutputTest, HelpersFormatTheirFields) {
  // The width is a minimum: 0 in 5 gives four blanks and the digit, while 123456 is longer than 5
  // and is written in full. The sign counts as a position, so -42 in 5 gets two blanks.
  write_integer(io, 0, 5);
  write_integer(io, 123456, 5);
  write_integer(io, -42, 5);
  write_integer(io, INT_MIN);
  write_integer(io, 7, 20);
  write_char(io, 'x', 3);
  write_char(io, 'y', 0);
  write_char(io, 'z', 1);
  write_line_end(io);
  EXPECT_EQ(written(), "");  // nothing goes out before the statement ends
  end_statement(io);
  EXPECT_EQ(written(), "    0123456  -42-2147483648" + std::string(19, ' ') + "7  xyz\r\n");
}

TEST_F(TextOutputTest, StatementLongerThanTheBufferGoesOutWhole) {
  // 999 blanks and then the character, far more than one buffer holds.
  write_char(io, '^', 1000);
  end_statement(io);
  const std::string out = written();
  EXPECT_EQ(out.size(), 1000u);
  EXPECT_EQ(out.back(), '^');
  EXPECT_EQ(io.io_error, 0);
}

TEST_F(TextOutputTest, NothingIsWrittenWhileAnErrorIsSet) {
  io.io_error = 5;
  write_text(io, "lost");
  end_statement(io);
  // Clearing the error must not bring the earlier text back: it was dropped, not kept for later.
  io.io_error = 0;
  write_text(io, "kept");
  end_statement(io);
  EXPECT_EQ(written(), "kept");
}

TEST_F(TextOutputTest, WholeStatementsGoOutAsTheyAre) {
  write_statement(io, "one ");
  const std::string long_text(600, 'L');
  write_statement(io, long_text);  // longer than the buffer: in pieces, but whole
  EXPECT_EQ(written(), "one " + long_text);
  const std::uint8_t bytes[] = {'a', 'b'};
  // Writes the one byte pointed at: the b, not the a before it.
  EXPECT_TRUE(write_byte_statement(io, &bytes[1]));
  EXPECT_EQ(written(), "one " + long_text + "b");
}

TEST(TextOutput, TargetsTakeTheSameBytes) {
  TextStreams io;
  std::string listing;
  io.console_output.target = OutputTarget::memory;
  io.console_output.memory = &listing;
  write_statement(io, std::string(300, 'x'));
  write_integer(io, -42, 6);
  end_statement(io);
  EXPECT_EQ(listing, std::string(300, 'x') + "   -42");
  io.console_output.target = OutputTarget::none;
  write_statement(io, "gone");
  EXPECT_EQ(io.io_error, 0);
  // Still the 300 and 6 characters from before, although the memory pointer remains set.
  EXPECT_EQ(listing.size(), 306u);
}

TEST(TextOutput, FailedWriteIsError101) {
  TextStreams io;
  // Opening this device works, but every write to it fails for lack of space.
  io.console_output.system_handle = open("/dev/full", O_WRONLY);
  ASSERT_GE(io.console_output.system_handle, 0);
  write_text(io, "x");
  end_statement(io);
  EXPECT_EQ(io.io_error, 101);
  close(io.console_output.system_handle);
}

// A statement whose item fails leaves nothing of itself behind: the next statement after the error
// is cleared starts with an empty buffer.
TEST(TextOutput, FailedItemLeavesNothingOfItsStatement) {
  TextStreams io;
  io.console_output.system_handle = open("/dev/full", O_WRONLY);
  ASSERT_GE(io.console_output.system_handle, 0);
  write_integer(io, 12345, 600);  // the blanks fill the buffer, and handing it over fails
  // No end_statement was called, so the error comes from within write_integer.
  EXPECT_EQ(io.io_error, 101);
  EXPECT_EQ(io.console_output.fill_count, 0);
  close(io.console_output.system_handle);
}

}  // namespace
}  // namespace pascals
