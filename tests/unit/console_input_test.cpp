/*
 * Types bytes at the console reader through an in-memory file and checks both the name it keeps
 * and the bytes it leaves. A case reads the name, discards the rest of that line, then drains the
 * buffer to collect what the next read would get. The drain has to come last, since it consumes
 * the input.
 */
#include "console/console_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/case_name.h"
#include "support/memory_run.h"

namespace pascals {
namespace {

struct NameCase {
  std::string typed;
  std::string name;  // up to the first NUL
  std::string left;  // what the console holds after the name and its line end
};

class SourceNameReading : public ::testing::TestWithParam<NameCase> {};

TEST_P(SourceNameReading, TakesAtMostTwentyCharactersAndDiscardsTheLine) {
  const NameCase& c = GetParam();
  TextStreams io;
  io.console_input.system_handle = testing::memory_file(c.typed);
  SourceName name;
  // The fill shows which elements were written: for "a.pas" five characters and one NUL replace
  // six of the 20 marks, so 14 must remain.
  name.fill('#');
  read_source_name(io, name);
  discard_console_line(io);
  EXPECT_EQ(io.io_error, 0);
  const auto end = std::find(name.begin(), name.end(), '\0');
  EXPECT_EQ(std::string(name.begin(), end), c.name);
  if (c.name.size() < name.size()) {
    EXPECT_EQ(std::count(name.begin(), name.end(), '#'), 20 - c.name.size() - 1);
  }
  std::string left;
  while (fill_if_used_up(io.console_input, io)) {
    left += static_cast<char>(
        io.console_input.buffer[static_cast<std::size_t>(io.console_input.read_position++)]);
  }
  EXPECT_EQ(left, c.left);
  close(io.console_input.system_handle);
}

// CR LF counts as one line end, but LF alone already ends the line, so in "a.pas\n\rnext" the CR
// belongs to what follows.
INSTANTIATE_TEST_SUITE_P(
    Names, SourceNameReading,
    ::testing::Values(NameCase{"a.pas\r\nnext", "a.pas", "next"},
                      NameCase{"a.pas\nnext", "a.pas", "next"},
                      NameCase{"a.pas\rnext", "a.pas", "next"},
                      NameCase{"a.pas\n\rnext", "a.pas", "\rnext"},
                      NameCase{"\r\nnext", "", "next"}, NameCase{"", "", ""},
                      NameCase{" Mixed Case \r\n", " Mixed Case ", ""},
                      NameCase{"abcdefghijklmnopqrst\r\nx", "abcdefghijklmnopqrst", "x"},
                      NameCase{"abcdefghijklmnopqrstuvwxy\r\nx", "abcdefghijklmnopqrst", "x"},
                      NameCase{std::string(300, 'n') + "\nx", std::string(20, 'n'), "x"}),
    testing::NameFrom<&NameCase::typed>());

}  // namespace
}  // namespace pascals
