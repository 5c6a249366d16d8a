// The judge's own folders hold against what a program leaves in them: a folder of the host
// mounted into a case folder is neither emptied nor opened up, and a link planted where --keep
// writes is refused, not written through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/judge_runner.h"
#include "e2e/program_runner.h"

namespace pascals::e2e {
namespace {

const std::string judged_dir = PASCALS_JUDGED_DIR;
const std::string examples_dir = PASCALS_EXAMPLES_DIR;

// A folder of cases holding only examples/primes.pas.
void make_cases(const TempDir& dir) {
  ASSERT_EQ(mkdir(dir.file("cases").c_str(), 0755), 0);
  dir.write("cases/primes.pas", read_file(examples_dir + "/primes.pas"));
}

mode_t mode_of(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The mount points under `folder`, deepest first.
std::vector<std::string> mounts_under(const std::string& folder) {
  std::vector<std::string> points;
  std::istringstream lines(read_file("/proc/self/mountinfo"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string id;
    std::string parent;
    std::string device;
    std::string root;
    std::string point;
    fields >> id >> parent >> device >> root >> point;
    if (point.starts_with(folder + "/")) points.insert(points.begin(), point);
  }
  return points;
}

// Whether this process may bind-mount a folder (as root, outside a container that forbids it).
bool can_bind_mount(const TempDir& dir) {
  const std::string from = dir.file("trial-from");
  const std::string to = dir.file("trial-to");
  if (mkdir(from.c_str(), 0755) != 0 || mkdir(to.c_str(), 0755) != 0) return false;
  if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  umount2(to.c_str(), MNT_DETACH);
  return true;
}

TEST(JudgeFolders, AHostFolderMountedIntoACaseFolderIsLeftIntactAndTheFolderWithIt) {
  TempDir dir;
  if (!can_bind_mount(dir)) GTEST_SKIP() << "cannot bind-mount here";
  make_cases(dir);
  const std::string host = dir.file("host");
  ASSERT_EQ(mkdir(host.c_str(), 0750), 0);
  ASSERT_EQ(chmod(host.c_str(), 0750), 0);
  dir.write("host/kept", "the host's own file\n");
  ASSERT_EQ(chmod(dir.file("host/kept").c_str(), 0640), 0);
  const std::string case_parent = dir.file("tmp");
  ASSERT_EQ(mkdir(case_parent.c_str(), 0700), 0);

  JudgeStart start;
  start.case_parent = case_parent;
  const JudgeRun judged =
      run_judge({"--no-error-cases", "--cases", dir.file("cases"), "--sandbox", "off",
                 judged_dir + "/mounts_host_folder.sh", PASCALS_SCAN_BINARY, host},
                start);
  const std::vector<std::string> mounts = mounts_under(case_parent);
  for (const std::string& point : mounts) umount2(point.c_str(), MNT_DETACH);

  // The case is judged as any other, and the judging ends as usual.
  EXPECT_EQ(judged.run.status, 0) << judged.run.output << judged.errors;
  EXPECT_TRUE(judged.run.output.ends_with("\n1 passed, 0 failed\n")) << judged.run.output;
  EXPECT_EQ(mounts.size(), 1U) << "the program did not mount, or the judge removed its mount";
  EXPECT_EQ(read_file(dir.file("host/kept")), "the host's own file\n");
  EXPECT_EQ(mode_of(host), 0750U);
  EXPECT_EQ(mode_of(dir.file("host/kept")), 0640U);
  // The folder is left, said once, holding nothing but the mount point.
  EXPECT_NE(judged.errors.find("left the case folder " + case_parent + "/"), std::string::npos)
      << judged.errors;
  EXPECT_EQ(std::count(judged.errors.begin(), judged.errors.end(), '\n'), 1) << judged.errors;
  std::vector<std::string> left;
  for (const auto& folder : std::filesystem::directory_iterator(case_parent)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      left.push_back(entry.path().filename().string());
    }
  }
  EXPECT_EQ(left, std::vector<std::string>{"inside"});
}

TEST(JudgeFolders, KeepRefusesALinkPlantedWhereItWouldWrite) {
  TempDir dir;
  make_cases(dir);
  dir.write("outside", "not the judge's\n");
  ASSERT_EQ(mkdir(dir.file("kept").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("kept/primes.pas").c_str()), 0);

  JudgeStart start;
  start.case_parent = dir.path;
  const JudgeRun judged = run_judge({"--no-error-cases", "--cases", dir.file("cases"), "--keep",
                                     dir.file("kept"), "--sandbox", "off", PASCALS_SCAN_BINARY},
                                    start);
  EXPECT_EQ(judged.run.status, 2) << judged.run.output << judged.errors;
  EXPECT_EQ(judged.run.output, "");
  EXPECT_NE(judged.errors.find(dir.file("kept/primes.pas")), std::string::npos) << judged.errors;
  EXPECT_NE(judged.errors.find("symbolic link"), std::string::npos) << judged.errors;
  EXPECT_EQ(std::count(judged.errors.begin(), judged.errors.end(), '\n'), 1) << judged.errors;
  EXPECT_EQ(read_file(dir.file("outside")), "not the judge's\n");
}

}  // namespace
}  // namespace pascals::e2e
