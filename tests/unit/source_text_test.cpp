#include "streams/source_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "console/open_source.h"
#include "platform/system_error.h"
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

// Each failure from its real cause: the number is the run's exit status.
TEST_F(SourceFiles, FailuresFromTheirCausesGiveTheirNumbers) {
  EXPECT_EQ(open_error(dir_ + "/a.pas"), 0);
  EXPECT_EQ(open_error(dir_ + "/missing.pas"), 2);
  EXPECT_EQ(open_error(dir_ + "/nodir/a.pas"), 3);
  EXPECT_EQ(open_error(dir_ + "/a.pas/b"), 3);  // a file used as a directory
  EXPECT_EQ(open_error(dir_ + "/sub"), 5);
  ASSERT_EQ(symlink("loop", (dir_ + "/loop").c_str()), 0);
  EXPECT_EQ(open_error(dir_ + "/loop"), ELOOP);  // any other error is its own number
  unlink((dir_ + "/loop").c_str());

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit no_more = saved;
  no_more.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &no_more), 0);
  const std::uint16_t too_many = open_error(dir_ + "/a.pas");
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(too_many, 4);

  TextStreams io;
  open_source(io, "/proc/self/mem");  // opens, but its first page is not mapped
  ASSERT_EQ(io.io_error, 0);
  EXPECT_TRUE(at_end(io));
  EXPECT_EQ(io.io_error, 162);
  close(io.source.stream.system_handle);

  // The causes a test cannot bring about (root reads every file) share a number with one it can.
  EXPECT_EQ(map_system_error(EACCES), open_error(dir_ + "/sub"));
  EXPECT_EQ(map_system_error(EPERM), map_system_error(EACCES));
  EXPECT_EQ(map_system_error(ENFILE), too_many);
}

TEST_F(SourceFiles, BackslashesSeparateDirectories) {
  TextStreams io;
  std::string name = dir_ + "/a.pas";
  name[dir_.size()] = '\\';
  open_source(io, name);
  ASSERT_EQ(io.io_error, 0);
  EXPECT_EQ(read_char(io), 'x');
  close(io.source.stream.system_handle);
}

TEST(SourceText, EmptyNameTakesOverTheBufferedConsoleInput) {
  TextStreams io;
  const int console = memory_file("name\nsource");
  io.console_input.system_handle = console;
  ASSERT_TRUE(fill_if_used_up(io.console_input, io));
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

}  // namespace
}  // namespace pascals
