// A case folder is removed whatever the program left in it, and nothing outside it is touched:
// not through a link, not through a mount, not by a mode change. Cases kept with --keep are
// written only to files the judge made.
#include "judge/case_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cases/cases.h"
#include "support/case_name.h"
#include "support/memory_file.h"
#include "support/thrown_by.h"

namespace {

namespace fs = std::filesystem;
using pascals::judge::CaseFolder;
using pascals::judge::Removal;
using pascals::testing::read_file;

constexpr int cannot_drop = 77;
constexpr int cannot_leave = 78;

// What the folder outside holds, and its modes.
constexpr const char* outside_bytes = "the file outside\n";
constexpr mode_t outside_mode = 0750;
constexpr mode_t outside_file_mode = 0640;

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

mode_t mode_of(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A folder outside the case folder with one file, both of known modes.
void fill_outside(const std::string& outside) {
  std::FILE* const file = std::fopen((outside + "/kept").c_str(), "wb");
  if (file != nullptr) {
    std::fputs(outside_bytes, file);
    std::fclose(file);
  }
  ::chmod((outside + "/kept").c_str(), outside_file_mode);
  ::chmod(outside.c_str(), outside_mode);
}

bool outside_intact(const std::string& outside) {
  return read_file(outside + "/kept") == outside_bytes && mode_of(outside) == outside_mode &&
         mode_of(outside + "/kept") == outside_file_mode &&
         std::distance(fs::directory_iterator(outside), fs::directory_iterator()) == 1;
}

// What a program leaves in its folder, given the folder and a folder outside it: 0, or the
// process id of a helper still changing the folder (ended after the removal), or -1 when it
// cannot be left here.
using Leave = int (*)(const std::string& folder, const std::string& outside);

struct FolderCase {
  std::string name;
  bool unprivileged = false;  // only a judge that is not root can be kept out by permissions
  Leave leave = nullptr;
  std::optional<Removal> removal = Removal::removed;  // none: it may come to any
  const char* mount_point = nullptr;  // made by `leave`, relative to the folder ("" for itself)
  std::vector<std::string> left;      // what the folder still holds, mounts undone
  int rounds = 1;
};

int unreadable_subfolder(const std::string& folder, const std::string&) {
  ::mkdir((folder + "/d").c_str(), S_IRWXU);
  ::close(::creat((folder + "/d/f").c_str(), S_IRWXU));
  ::chmod((folder + "/d").c_str(), 0);
  return 0;
}

int unreadable_folder(const std::string& folder, const std::string&) {
  ::close(::creat((folder + "/f").c_str(), S_IRWXU));
  ::chmod(folder.c_str(), 0);
  return 0;
}

// Deeper than any path the kernel takes, and than the descriptors a process may hold.
int deep_folders(const std::string& folder, const std::string&) {
  int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < 10000 && at >= 0; ++level) {
    ::mkdirat(at, "d", S_IRWXU);
    const int inner = ::openat(at, "d", O_RDONLY | O_DIRECTORY);
    ::close(at);
    at = inner;
  }
  ::close(::openat(at, "f", O_CREAT | O_WRONLY, S_IRWXU));
  ::close(at);
  return 0;
}

int link_outside(const std::string& folder, const std::string& outside) {
  ::symlink(outside.c_str(), (folder + "/out").c_str());
  ::symlink((outside + "/kept").c_str(), (folder + "/file").c_str());
  ::mkdir((folder + "/d").c_str(), S_IRWXU);
  ::symlink(outside.c_str(), (folder + "/d/out").c_str());
  return 0;
}

int link_loops(const std::string& folder, const std::string&) {
  ::symlink("self", (folder + "/self").c_str());
  ::symlink("b", (folder + "/a").c_str());
  ::symlink("a", (folder + "/b").c_str());
  ::symlink("..", (folder + "/up").c_str());
  return 0;
}

// An unreadable folder and a link to the folder outside trading names without pause, as a
// process escaped from its group could while the folder is removed.
int link_swapped_in(const std::string& folder, const std::string& outside) {
  const std::string d = folder + "/d";
  const std::string l = folder + "/l";
  ::mkdir(d.c_str(), S_IRWXU);
  ::close(::creat((d + "/f").c_str(), S_IRWXU));
  ::chmod(d.c_str(), 0);
  ::symlink(outside.c_str(), l.c_str());
  const pid_t swapper = ::fork();
  if (swapper == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) ::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, l.c_str(), RENAME_EXCHANGE);
  }
  // The removal starts once the names are seen trading.
  struct stat status {};
  for (int look = 0;
       look < 100000 && (::lstat(d.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)); ++look) {
  }
  return swapper;
}

int bind_mount(const std::string& from, const std::string& to) {
  return ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0 ? 0 : -1;
}

// The folder outside bind-mounted below the folder, beside what can be removed.
int outside_mounted_inside(const std::string& folder, const std::string& outside) {
  ::mkdir((folder + "/d").c_str(), S_IRWXU);
  ::mkdir((folder + "/d/inside").c_str(), 0);
  ::mkdir((folder + "/e").c_str(), S_IRWXU);
  ::close(::creat((folder + "/e/f").c_str(), S_IRWXU));
  ::close(::creat((folder + "/d/f").c_str(), S_IRWXU));
  return bind_mount(outside, folder + "/d/inside");
}

// The file outside bind-mounted on a file of the folder.
int file_mounted(const std::string& folder, const std::string& outside) {
  ::close(::creat((folder + "/f").c_str(), S_IRWXU));
  ::close(::creat((folder + "/g").c_str(), S_IRWXU));
  return bind_mount(outside + "/kept", folder + "/f");
}

// The folder outside bind-mounted on the case folder itself.
int outside_mounted_on_it(const std::string& folder, const std::string& outside) {
  return bind_mount(outside, folder);
}

std::vector<FolderCase> folder_cases() {
  const auto removed = [](std::string name, Leave leave, bool unprivileged = false) {
    return FolderCase{std::move(name), unprivileged, leave, Removal::removed, nullptr, {}, 1};
  };
  const auto mount_left = [](std::string name, Leave leave, const char* mount_point,
                             std::vector<std::string> left) {
    return FolderCase{std::move(name), false,           leave, Removal::mount_left,
                      mount_point,     std::move(left), 1};
  };
  return {
      removed("unreadable subfolder", unreadable_subfolder, true),
      removed("unreadable folder", unreadable_folder, true),
      removed("deep folders", deep_folders),
      removed("link outside", link_outside),
      removed("link loops", link_loops),
      {"link swapped in", false, link_swapped_in, std::nullopt, nullptr, {}, 50},
      mount_left("outside mounted inside", outside_mounted_inside, "d/inside", {"d", "d/inside"}),
      mount_left("file mounted", file_mounted, "f", {"f"}),
      mount_left("outside mounted on it", outside_mounted_on_it, "", {}),
  };
}

// Every path under `folder`, relative to it, in order.
std::vector<std::string> paths_under(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    paths.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// One round of a case: the folder made, filled, removed and checked against the case.
int removal_round(const FolderCase& c, const std::string& outside) {
  CaseFolder folder;
  const std::string path = folder.path();
  const int helper = c.leave(path, outside);
  if (helper < 0) return cannot_leave;
  const Removal removal = folder.remove();
  if (helper > 0) {
    ::kill(helper, SIGKILL);
    ::waitpid(helper, nullptr, 0);
  }
  if (c.mount_point != nullptr) {
    ::umount2((path + (*c.mount_point != '\0' ? "/" : "") + c.mount_point).c_str(), MNT_DETACH);
  }
  if (!outside_intact(outside)) return 3;
  if (c.removal && removal != *c.removal) return 1;
  if (c.removal == Removal::removed && exists(path)) return 4;
  if (c.removal && c.removal != Removal::removed &&
      (!exists(path) || paths_under(path) != c.left)) {
    return 4;
  }
  std::error_code ignored;
  fs::remove_all(path, ignored);
  return 0;
}

// In a child with few descriptors, as a user other than root when the case needs it: 0 when
// every round removed what it should and left the folder outside as it was.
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
    CaseFolder outside;
    fill_outside(outside.path());
    int status = 0;
    for (int round = 0; round < c.rounds && status == 0; ++round) {
      status = removal_round(c, outside.path());
    }
    ::chmod(outside.path().c_str(), S_IRWXU);
    outside.remove();
    ::_exit(status);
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

TEST_P(RemovedCaseFolders, RemoveWhatTheyShouldAndTouchNothingOutside) {
  const int status = removal_status(GetParam());
  if (status == cannot_drop) GTEST_SKIP() << "cannot run as a user other than root";
  if (status == cannot_leave) GTEST_SKIP() << "cannot mount here";
  EXPECT_NE(status, 1) << "the removal came to something else";
  EXPECT_NE(status, 3) << "the folder outside is changed";
  EXPECT_NE(status, 4) << "the folder holds other than it should";
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RemovedCaseFolders, ::testing::ValuesIn(folder_cases()),
                         pascals::testing::NameFrom<&FolderCase::name>());

TEST(CaseFolder, IsMadeEmptyAndMovedWithItsOwner) {
  CaseFolder first;
  const std::string path = first.path();
  EXPECT_TRUE(fs::is_empty(path));
  CaseFolder second = std::move(first);
  EXPECT_EQ(second.path(), path);
  EXPECT_TRUE(first.path().empty());  // NOLINT(bugprone-use-after-move): what a move leaves
  { const CaseFolder gone = std::move(second); }
  EXPECT_FALSE(exists(path));
}

using pascals::testing::thrown_by;

// What is planted in the keep folder before the cases are kept, given it and the folder outside
// (which holds the file "kept"): the path the keeping must refuse.
using Plant = std::string (*)(const std::string& kept, const std::string& outside);

struct KeepCase {
  std::string name;
  Plant plant = nullptr;
  const char* says = nullptr;
};

std::string link_to_a_file(const std::string& kept, const std::string& outside) {
  ::symlink((outside + "/kept").c_str(), (kept + "/a.pas").c_str());
  return kept + "/a.pas";
}

std::string hard_link_to_a_file(const std::string& kept, const std::string& outside) {
  ::link((outside + "/kept").c_str(), (kept + "/a.pas").c_str());
  return kept + "/a.pas";
}

std::string link_to_a_folder(const std::string& kept, const std::string& outside) {
  ::symlink(outside.c_str(), (kept + "/sub").c_str());
  return kept + "/sub";
}

std::string keep_folder_a_link(const std::string& kept, const std::string& outside) {
  ::rmdir(kept.c_str());
  ::symlink(outside.c_str(), kept.c_str());
  return kept;
}

std::string folder_where_a_file_goes(const std::string& kept, const std::string&) {
  ::mkdir((kept + "/a.pas").c_str(), S_IRWXU);
  return kept + "/a.pas";
}

class KeptCases : public ::testing::TestWithParam<KeepCase> {};

// NOLINTNEXTLINE(readability-identifier-naming): the name the test framework looks for
void PrintTo(const KeepCase& c, std::ostream* out) {
  *out << c.name;
}

TEST_P(KeptCases, RefuseWhatTheyDidNotMakeAndLeaveTheFileOutside) {
  const KeepCase& c = GetParam();
  const CaseFolder dir;
  const std::string outside = dir.path() + "/outside";
  ASSERT_EQ(::mkdir(outside.c_str(), S_IRWXU), 0);
  fill_outside(outside);
  const std::string kept = dir.path() + "/kept";
  ASSERT_EQ(::mkdir(kept.c_str(), S_IRWXU), 0);
  const std::string planted = c.plant(kept, outside);
  const std::vector<pascals::cases::Case> cases = {
      pascals::cases::source_case("examples/a.pas", "the judge's\n"),
      pascals::cases::source_case("examples/sub/a.pas", "the judge's\n")};
  const std::string message = thrown_by([&] { pascals::cases::keep_cases(cases, kept); });
  EXPECT_NE(message.find(planted + ":"), std::string::npos) << message;
  EXPECT_NE(message.find(c.says), std::string::npos) << message;
  EXPECT_TRUE(outside_intact(outside));
  ::chmod(outside.c_str(), S_IRWXU);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeptCases,
    ::testing::Values(KeepCase{"link to a file", link_to_a_file, "symbolic link"},
                      KeepCase{"hard link to a file", hard_link_to_a_file, "hard link"},
                      KeepCase{"link to a folder", link_to_a_folder, "symbolic link"},
                      KeepCase{"keep folder a link", keep_folder_a_link, "symbolic link"},
                      KeepCase{"folder where a file goes", folder_where_a_file_goes,
                               "not a regular file"}),
    pascals::testing::NameFrom<&KeepCase::name>());

TEST(KeptCases, ReplaceTheirOwnEarlierFileInsteadOfWritingThroughIt) {
  const CaseFolder dir;
  const std::string kept = dir.path() + "/kept/";  // a trailing slash, as typed
  pascals::cases::keep_cases(
      std::vector{pascals::cases::source_case("examples/sub/a.pas", "first\n")}, kept);
  const int earlier = ::open((kept + "sub/a.pas").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(earlier, 0);
  pascals::cases::keep_cases(
      std::vector{pascals::cases::source_case("examples/sub/a.pas", "second\n")}, kept);
  EXPECT_EQ(read_file(kept + "sub/a.pas"), "second\n");
  EXPECT_EQ(read_file("/proc/self/fd/" + std::to_string(earlier)), "first\n");
  ::close(earlier);
  EXPECT_EQ(paths_under(kept), (std::vector<std::string>{"sub", "sub/a.pas"}));
}

}  // namespace
