// A case folder is removed whatever the program left in it, and nothing outside it is touched.
#include "judge/case_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace {

using pascals::judge::make_case_folder;
using pascals::judge::remove_case_folder;

constexpr int cannot_drop = 77;

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// What a program leaves in its folder, given the folder and a folder outside it.
using Leave = void (*)(const std::string& folder, const std::string& outside);

struct FolderCase {
  std::string name;
  bool unprivileged = false;  // only a judge that is not root can be kept out by permissions
  Leave leave = nullptr;
};

void unreadable_subfolder(const std::string& folder, const std::string&) {
  ::mkdir((folder + "/d").c_str(), S_IRWXU);
  ::close(::creat((folder + "/d/f").c_str(), S_IRWXU));
  ::chmod((folder + "/d").c_str(), 0);
}

void unreadable_folder(const std::string& folder, const std::string&) {
  ::close(::creat((folder + "/f").c_str(), S_IRWXU));
  ::chmod(folder.c_str(), 0);
}

// Deeper than any path the kernel takes, and than the descriptors a process may hold.
void deep_folders(const std::string& folder, const std::string&) {
  int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < 10000 && at >= 0; ++level) {
    ::mkdirat(at, "d", S_IRWXU);
    const int inner = ::openat(at, "d", O_RDONLY | O_DIRECTORY);
    ::close(at);
    at = inner;
  }
  ::close(::openat(at, "f", O_CREAT | O_WRONLY, S_IRWXU));
  ::close(at);
}

void link_outside(const std::string& folder, const std::string& outside) {
  ::symlink(outside.c_str(), (folder + "/out").c_str());
  ::mkdir((folder + "/d").c_str(), S_IRWXU);
  ::symlink(outside.c_str(), (folder + "/d/out").c_str());
}

void link_loops(const std::string& folder, const std::string&) {
  ::symlink("self", (folder + "/self").c_str());
  ::symlink("b", (folder + "/a").c_str());
  ::symlink("a", (folder + "/b").c_str());
  ::symlink("..", (folder + "/up").c_str());
}

std::vector<FolderCase> folder_cases() {
  return {
      {"unreadable subfolder", true, unreadable_subfolder},
      {"unreadable folder", true, unreadable_folder},
      {"deep folders", false, deep_folders},
      {"link outside", false, link_outside},
      {"link loops", false, link_loops},
  };
}

// In a child with few descriptors, as a user other than root when the case needs it: the folder
// is made, filled, removed; 0 when it is gone and the folder outside still holds its file.
int removal_status(const FolderCase& c) {
  const passwd* const nobody = ::getpwnam("nobody");
  const pid_t child = ::fork();
  if (child == 0) {
    if (c.unprivileged && ::geteuid() == 0) {
      if (nobody == nullptr || ::setgroups(0, nullptr) != 0 ||
          ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
          ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0) {
        ::_exit(cannot_drop);
      }
    }
    const rlimit few{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(2);
    const std::string outside = make_case_folder();
    ::close(::creat((outside + "/kept").c_str(), S_IRWXU));
    const std::string folder = make_case_folder();
    c.leave(folder, outside);
    remove_case_folder(folder);
    const bool removed = !exists(folder);
    const bool kept = exists(outside + "/kept");
    remove_case_folder(outside);
    ::_exit(removed && kept ? 0 : removed ? 3 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// NOLINTNEXTLINE(readability-identifier-naming): the name the test framework looks for
void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.name;
}

class RemovedCaseFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RemovedCaseFolders, LeaveNothingAndTouchNothingOutside) {
  const int status = removal_status(GetParam());
  if (status == cannot_drop) GTEST_SKIP() << "cannot run as a user other than root";
  EXPECT_NE(status, 1) << "the folder is left";
  EXPECT_NE(status, 3) << "the file outside is removed";
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RemovedCaseFolders, ::testing::ValuesIn(folder_cases()),
                         pascals::testing::NameFrom<&FolderCase::name>());

}  // namespace
