#include "io/source_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "io/system_error.h"
#include "support/memory_run.h"

namespace pascals {
namespace {

using testing::memory_file;

struct OpenSource {
  explicit OpenSource(std::string_view bytes) { attach_source(io.source, memory_file(bytes)); }
  ~OpenSource() { close(io.source.stream.system_handle); }
  TextStreams io;
};

TEST(SourceText, TestsConsumeNothing) {
  OpenSource s("\x1a\r");
  EXPECT_TRUE(at_end(s.io));
  EXPECT_FALSE(at_line_end(s.io));
  EXPECT_TRUE(at_end(s.io));
  EXPECT_EQ(read_char(s.io), 26);  // a Ctrl-Z in the data is read like any byte
  EXPECT_FALSE(at_end(s.io));
  EXPECT_TRUE(at_line_end(s.io));
  EXPECT_EQ(read_char(s.io), 13);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(at_end(s.io));
    EXPECT_TRUE(at_line_end(s.io));
    EXPECT_EQ(read_char(s.io), 26);
  }
  EXPECT_EQ(s.io.io_error, 0);
}

TEST(SourceText, ReadsInBlocksOf256Bytes) {
  OpenSource s(std::string(256, 'a') + "b");
  EXPECT_EQ(s.io.source.stream.fill_count, 0);  // nothing is read before the first test
  EXPECT_FALSE(at_end(s.io));
  EXPECT_EQ(s.io.source.stream.fill_count, 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(read_char(s.io), 'a');
  EXPECT_EQ(read_char(s.io), 'b');
  EXPECT_EQ(s.io.source.stream.fill_count, 1);
  EXPECT_EQ(read_char(s.io), 26);
  EXPECT_EQ(s.io.source.stream.fill_count, 0);
}

TEST(SourceText, ReadCharIfTakesOnlyTheExpectedByte) {
  OpenSource s("\n\r");
  EXPECT_FALSE(read_char_if(s.io, '\r'));
  EXPECT_TRUE(read_char_if(s.io, '\n'));
  EXPECT_TRUE(read_char_if(s.io, '\r'));
  EXPECT_FALSE(read_char_if(s.io, '\r'));
}

TEST(SourceText, FailedReadBehavesAsTheEndAndSetsTheErrorNumber) {
  TextStreams io;
  attach_source(io.source, -1);  // no such handle: EBADF
  EXPECT_TRUE(at_line_end(io));
  EXPECT_EQ(io.io_error, EBADF);
  EXPECT_TRUE(at_end(io));
  EXPECT_EQ(read_char(io), 0);
}

class SourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pascals-source-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/a.pas") << "x";
    mkdir((dir_ + "/sub").c_str(), 0755);
  }
  void TearDown() override {
    unlink((dir_ + "/a.pas").c_str());
    rmdir((dir_ + "/sub").c_str());
    rmdir(dir_.c_str());
  }
  std::uint16_t open_error(const std::string& name) {
    TextStreams io;
    open_source(io, name);
    if (io.io_error == 0) close(io.source.stream.system_handle);
    return io.io_error;
  }
  std::string dir_;
};

TEST_F(SourceFiles, OpenFailuresMapToTheirNumbers) {
  EXPECT_EQ(open_error(dir_ + "/a.pas"), 0);
  EXPECT_EQ(open_error(dir_ + "/missing.pas"), 2);
  EXPECT_EQ(open_error(dir_ + "/nodir/a.pas"), 3);
  EXPECT_EQ(open_error(dir_ + "/a.pas/b"), 3);  // a file used as a directory
  EXPECT_EQ(open_error(dir_ + "/sub"), 5);
}

TEST_F(SourceFiles, BackslashesSeparateDirectories) {
  TextStreams io;
  std::string name = dir_ + "/a.pas";
  name[dir_.size()] = '\\';
  open_source(io, name);
  ASSERT_EQ(io.io_error, 0);
  EXPECT_EQ(std::string(io.source.name.data()), dir_ + "/a.pas");
  EXPECT_EQ(read_char(io), 'x');
  close(io.source.stream.system_handle);
}

TEST(SourceText, EmptyNameTakesOverTheBufferedConsoleInput) {
  TextStreams io;
  const int console = memory_file("name\nsource");
  io.console_input.system_handle = console;
  ASSERT_TRUE(fill_if_used_up(io.console_input, io.io_error));
  io.console_input.read_position = 5;  // the name and its line end were taken
  open_source(io, "");
  ASSERT_EQ(io.io_error, 0);
  EXPECT_TRUE(io.source.is_standard_input);
  // Only the handed-over bytes are read here: past them the source reads standard input itself.
  EXPECT_EQ(io.source.stream.fill_count, 6);
  std::string read;
  for (int i = 0; i < 6; ++i) read += static_cast<char>(read_char(io));
  EXPECT_EQ(read, "source");
  EXPECT_EQ(io.console_input.read_position, io.console_input.fill_count);
  close(console);
}

TEST(SystemError, MapsHostErrorsToRunErrorNumbers) {
  EXPECT_EQ(map_system_error(ENOENT), 2);
  EXPECT_EQ(map_system_error(ENOTDIR), 3);
  EXPECT_EQ(map_system_error(EMFILE), 4);
  EXPECT_EQ(map_system_error(ENFILE), 4);
  EXPECT_EQ(map_system_error(EACCES), 5);
  EXPECT_EQ(map_system_error(EPERM), 5);
  EXPECT_EQ(map_system_error(EIO), 162);
  EXPECT_EQ(map_system_error(EISDIR), EISDIR);
  EXPECT_EQ(map_system_error(EBADF), EBADF);
}

}  // namespace
}  // namespace pascals
