// A case group bounds all of a case's processes together and leaves nothing behind; where no
// cgroup can be had (not root, no delegated cgroup v2 subtree) the tests that need one skip.
#include "judge/case_group.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/case_name.h"

namespace {

using pascals::judge::CaseGroup;
using pascals::judge::end_case_group;
using pascals::judge::event_count;
using pascals::judge::find_group_root;
using pascals::judge::GroupEnd;
using pascals::judge::GroupKind;
using pascals::judge::GroupLimits;
using pascals::judge::GroupRoot;
using pascals::judge::join_case_group;
using pascals::judge::make_case_group;
using pascals::judge::own_v1_folder;
using pascals::judge::own_v2_folder;
using pascals::judge::parse_mountinfo;
using pascals::judge::ready_case_group;
using pascals::judge::remove_group_root;

// --- The texts of /proc/self/mountinfo and /proc/self/cgroup ---

struct HostCase {
  std::string name;
  std::string mountinfo;
  // Lines of the form id:controllers:path; v2 has id 0 and no controllers, so "0::/x" gives the
  // path /x.
  std::string proc_cgroup;
  std::string v2;  // the judge's own group's folder in each hierarchy; empty: none
  std::string memory;
  std::string pids;
};

// A folder is the mount point followed by the group's path less the mount's root:
// /docker/abc/inner, seen through a mount of /docker/abc at /sys/fs/cgroup/pids, is
// /sys/fs/cgroup/pids/inner. The root must match whole path parts, so /docker/abcdef does not lie
// in /docker/abc, and a group above or beside the root gives an empty folder. Octal escapes stand
// in mountinfo but not in the cgroup text: \134 in the one matches a plain backslash in the other.
std::vector<HostCase> host_cases() {
  return {
      {"v1 only, as on the project's machines",
       "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
       "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:5 - cgroup cgroup "
       "rw,cpu,cpuacct\n"
       "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
       "44 36 0:40 / /sys/fs/cgroup/pids rw,relatime - cgroup cgroup rw,pids\n",
       "8:pids:/\n4:memory:/process_api/847b\n1:cpu,cpuacct:/\n", "",
       "/sys/fs/cgroup/memory/process_api/847b", "/sys/fs/cgroup/pids"},
      {"v2 only, in a delegated scope",
       "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
       "rw,nsdelegate,memory_recursiveprot\n",
       "0::/user.slice/user-1000.slice/user@1000.service/app.slice/run-r1.scope\n",
       "/sys/fs/cgroup/user.slice/user-1000.slice/user@1000.service/app.slice/run-r1.scope", "",
       ""},
      {"v2 only, the judge at the top", "30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       "0::/\n", "/sys/fs/cgroup", "", ""},
      {"hybrid",
       "25 24 0:22 / /sys/fs/cgroup ro,nosuid shared:4 - tmpfs tmpfs ro,mode=755\n"
       "26 25 0:23 / /sys/fs/cgroup/unified rw,nosuid shared:5 - cgroup2 cgroup2 rw,nsdelegate\n"
       "27 25 0:24 / /sys/fs/cgroup/systemd rw shared:6 - cgroup cgroup rw,xattr,name=systemd\n"
       "31 25 0:28 / /sys/fs/cgroup/memory rw shared:10 master:3 - cgroup cgroup rw,memory\n"
       "33 25 0:30 / /sys/fs/cgroup/pids rw shared:12 - cgroup cgroup rw,pids\n",
       "12:pids:/user.slice/session-2.scope\n5:memory:/user.slice/session-2.scope\n"
       "1:name=systemd:/user.slice/session-2.scope\n0::/user.slice/session-2.scope\n",
       "/sys/fs/cgroup/unified/user.slice/session-2.scope",
       "/sys/fs/cgroup/memory/user.slice/session-2.scope",
       "/sys/fs/cgroup/pids/user.slice/session-2.scope"},
      {"a container's own group mounted as the top",
       "700 690 0:36 /docker/abc /sys/fs/cgroup/memory ro,nosuid - cgroup cgroup rw,memory\n"
       "701 690 0:37 /docker/abc /sys/fs/cgroup/pids ro,nosuid - cgroup cgroup rw,pids\n",
       "4:memory:/docker/abc\n5:pids:/docker/abc/inner\n", "", "/sys/fs/cgroup/memory",
       "/sys/fs/cgroup/pids/inner"},
      {"a group outside what is mounted",
       "700 690 0:36 /docker/abc /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
       "701 690 0:37 /docker/abc /sys/fs/cgroup/pids rw - cgroup cgroup rw,pids\n"
       "702 690 0:38 /docker/abc /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
       "4:memory:/docker/abcdef\n5:pids:/other\n0::/docker\n", "", "", ""},
      {"escaped blanks and backslashes",
       "50 1 0:40 / /mnt/my\\040cgroups\\011v2 rw - cgroup2 none rw\n"
       "51 1 0:41 /a\\134b /mnt/mem\\040v1 rw - cgroup none rw,memory\n",
       "3:memory:/a\\b/c d\n0::/x y\n", "/mnt/my cgroups\tv2/x y", "/mnt/mem v1/c d", ""},
      {"no cgroup mounted", "22 1 0:21 / /proc rw - proc proc rw\n", "0::/\n", "", "", ""},
      {"empty texts", "", "", "", "", ""},
  };
}

class HostTexts : public ::testing::TestWithParam<HostCase> {};

// The v1 lookup is asked once per controller, since memory and pids can be mounted apart and hold
// the judge in different groups, as in the first row.
TEST_P(HostTexts, GiveTheJudgesOwnGroupInEachHierarchy) {
  const HostCase& c = GetParam();
  EXPECT_EQ(own_v2_folder(c.mountinfo, c.proc_cgroup), c.v2);
  EXPECT_EQ(own_v1_folder(c.mountinfo, c.proc_cgroup, "memory"), c.memory);
  EXPECT_EQ(own_v1_folder(c.mountinfo, c.proc_cgroup, "pids"), c.pids);
}

INSTANTIATE_TEST_SUITE_P(Table, HostTexts, ::testing::ValuesIn(host_cases()),
                         pascals::testing::NameFrom<&HostCase::name>());

TEST(Mountinfo, FieldsAfterOptionalOnesAndEscapesUndone) {
  // The optional fields (here shared:10 and master:3) vary in number and end at the lone "-", so
  // type and options must be found from that mark and not by a fixed position. The second line has
  // no such mark and is passed over without an error.
  const auto mounts = parse_mountinfo(
      "31 25 0:28 /a\\040b /sys/fs/cgroup/mem\\134ory rw shared:10 master:3 - cgroup cgroup "
      "rw,memory\nnot a mount line\n");
  ASSERT_EQ(mounts.size(), 1U);
  EXPECT_EQ(mounts[0].root, "/a b");
  EXPECT_EQ(mounts[0].mount_point, "/sys/fs/cgroup/mem\\ory");
  EXPECT_EQ(mounts[0].type, "cgroup");
  EXPECT_EQ(mounts[0].options, "rw,memory");
}

struct CountCase {
  std::string name;
  std::string text;
  std::string key;
  std::uint64_t count;
};

// The key has to match a whole word: "oom" is also the start of "oom_kill" and "oom_group_kill",
// yet must give 2, not 1 or 7. A key that is absent counts 0, the same as an empty text.
std::vector<CountCase> count_cases() {
  const std::string events = "low 0\nhigh 0\nmax 12\noom 2\noom_kill 1\noom_group_kill 7\n";
  return {
      {"oom kills", events, "oom_kill", 1},
      {"ooms not oom kills", events, "oom", 2},
      {"max", events, "max", 12},
      {"absent", events, "peak", 0},
      {"last line unended", "max 345", "max", 345},
      {"empty", "", "max", 0},
  };
}

class EventCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(EventCounts, ReadTheNumberOfTheKey) {
  EXPECT_EQ(event_count(GetParam().text, GetParam().key), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Table, EventCounts, ::testing::ValuesIn(count_cases()),
                         pascals::testing::NameFrom<&CountCase::name>());

// --- Groups for real ---

constexpr std::uint64_t megabyte = 1U << 20U;

// An empty path counts as not existing, so expecting a folder to exist also demands that its path
// is set. lstat looks at the entry itself and follows no link.
bool exists(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::lstat(path.c_str(), &status) == 0;
}

// A group has one folder when pids_folder is empty and two otherwise, the pids one last. Tests
// take this copy before the group is ended, so that the paths can still be checked afterwards.
std::vector<std::string> folders_of(const CaseGroup& group) {
  std::vector<std::string> folders{group.memory_folder};
  if (!group.pids_folder.empty()) folders.push_back(group.pids_folder);
  return folders;
}

// Counts processes by line ends, as cgroup.procs holds one pid a line. A file that cannot be
// opened also gives 0, so a check for 0 proves an empty group only together with a check that the
// folder exists.
std::size_t listed_in(const std::string& folder) {
  const int file = ::open((folder + "/cgroup.procs").c_str(), O_RDONLY);
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while (file >= 0 && (got = ::read(file, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (file >= 0) ::close(file);
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// What a case's first process does once in its group: its exit status.
using Body = int (*)(int);

// Starts a child that joins `group` and runs `body(argument)`.
pid_t start_in(const CaseGroup& group, Body body, int argument) {
  const pid_t child = ::fork();
  // Joining comes before the body, so whatever the body forks is born inside the group. 99 tells a
  // failed join from the bodies' own results, and _exit keeps the child from flushing output
  // buffers or running exit handlers it inherited from the test.
  if (child == 0) ::_exit(join_case_group(group) ? body(argument) : 99);
  return child;
}

// The child must not have been reaped elsewhere: waitpid would then fail with ECHILD, the loop
// would end, and the untouched status 0 would read as a normal exit.
int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class CaseGroups : public ::testing::Test {
 protected:
  // A skip here keeps the test's body from running, but TearDown is still called, which is why
  // that one checks the kind again.
  void SetUp() override {
    root = find_group_root();
    if (root.kind == GroupKind::none) GTEST_SKIP() << root.shown;
  }
  void TearDown() override {
    if (root.kind != GroupKind::none) {
      // An empty text means that the removal succeeded. After a test that has removed the root
      // itself this is a second removal, which must succeed as well.
      EXPECT_EQ(remove_group_root(root), "");
    }
  }
  GroupRoot root;
};

TEST_F(CaseGroups, SayWhichHeld) {
  EXPECT_NE(root.shown.find(root.kind == GroupKind::v1 ? "cgroup v1" : "cgroup v2"),
            std::string::npos)
      << root.shown;
  // Both paths must be set and present whichever hierarchy was found, since exists refuses an
  // empty path.
  EXPECT_TRUE(exists(root.memory_folder));
  EXPECT_TRUE(exists(root.pids_folder));
}

// Pages touched, held together with the other children's for a while.
int hold_memory(int megabytes) {
  const std::size_t size = static_cast<std::size_t>(megabytes) * megabyte;
  void* const memory =
      ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // 2 is an exit status of its own, but children_holding_memory looks only for deaths by signal
  // and does not count it as a kill.
  if (memory == MAP_FAILED) return 2;
  auto* const bytes = static_cast<volatile char*>(memory);
  // One write in each 4096-byte step makes the kernel back the page with real memory, which is
  // what the group is charged for; mapping alone charges next to nothing. 60 MB takes 15360
  // writes, and volatile keeps the compiler from dropping them.
  for (std::size_t at = 0; at < size; at += 4096) bytes[at] = 1;
  // The pause makes the children's lifetimes overlap, so that their memory adds up; without it one
  // could be gone before the next has touched its pages.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return 0;
}

// Chosen against the bound of 100 MB: one child fits with room to spare, two at once need 120 MB
// and do not.
constexpr int megabytes_each = 60;

// `children` children of `megabytes_each` at once: how many of them were killed.
int children_holding_memory(int children) {
  std::vector<pid_t> started;
  for (int n = 0; n < children; ++n) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(hold_memory(megabytes_each));
    if (child > 0) started.push_back(child);
  }
  int killed = 0;
  for (const pid_t child : started) killed += WIFSIGNALED(wait_for(child)) ? 1 : 0;
  // 100 reports that a fork failed. It lies above any number of children used here, so it fails
  // both the check for 0 and the upper bound on killed children.
  return static_cast<int>(started.size()) == children ? killed : 100;
}

struct MemoryCase {
  std::string name;
  int children;
  bool hit;
};

// Deriving from the fixture gives each row a root of its own, and the skip where there is none.
class MemoryBound : public CaseGroups, public ::testing::WithParamInterface<MemoryCase> {};

// Each child is under the limit, so a bound per process would let all four pass.
TEST_P(MemoryBound, HoldsForTheCaseAsAWhole) {
  const MemoryCase& c = GetParam();
  // The 0 leaves the number of processes unbounded, so memory is the one limit this test can
  // reach.
  CaseGroup group = make_case_group(root, "memory", GroupLimits{100 * megabyte, 0});
  const int status = wait_for(start_in(group, children_holding_memory, c.children));
  // The group is ended before the first ASSERT, which may return from the test, so a failure does
  // not leave the group behind.
  const GroupEnd end = end_case_group(group);
  // The first process touches little memory itself and has to outlive its children to report how
  // many were killed, so a death by signal here means that the result is lost.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(end.memory_limit_hit, c.hit);
  if (c.hit) {
    // Four children want 240 MB of 100, so at least one must die. How many more do depends on
    // timing: memory freed by one death may let a later child through.
    EXPECT_GE(WEXITSTATUS(status), 1) << "killed children";
    EXPECT_LE(WEXITSTATUS(status), c.children) << "killed children";
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "killed children";
    // With v2 a peak of 0 is accepted as not known; with v1 a peak is demanded. A known one must
    // cover at least the child's 60 MB.
    if (root.kind == GroupKind::v1 || end.peak_memory_bytes > 0) {
      EXPECT_GE(end.peak_memory_bytes, megabytes_each * megabyte);
    }
  }
  EXPECT_TRUE(end.complete);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryBound,
                         ::testing::Values(MemoryCase{"one child of 60 MB in 100 MB", 1, false},
                                           MemoryCase{"four children of 60 MB in 100 MB", 4, true}),
                         pascals::testing::NameFrom<&MemoryCase::name>());

// `count` children that sleep: 1 when a fork was refused for want of processes.
int fork_sleepers(int count) {
  // The children sleep far longer than the forking takes, so they all count at once. They are not
  // waited for: the first process returns and leaves them to the ending of the group.
  for (int n = 0; n < count; ++n) {
    const pid_t child = ::fork();
    if (child == 0) {
      std::this_thread::sleep_for(std::chrono::seconds(30));
      ::_exit(0);
    }
    // The pids controller refuses a fork with EAGAIN. With a bound of 8 the first process counts
    // too, so seven sleepers fit and the eighth fork gives 1; another error gives 2, which no row
    // expects.
    if (child < 0) return errno == EAGAIN ? 1 : 2;
  }
  return 0;
}

struct ProcessCase {
  std::string name;
  int limit;
  int forks;
  bool hit;
};

class ProcessBound : public CaseGroups, public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(ProcessBound, RefusesAForkBeyondIt) {
  const ProcessCase& c = GetParam();
  // Here the 0 leaves memory unbounded, the counterpart of the memory test; the processes could
  // not run under a literal bound of nothing.
  CaseGroup group = make_case_group(root, "processes", GroupLimits{0, c.limit});
  const int status = wait_for(start_in(group, fork_sleepers, c.forks));
  const GroupEnd end = end_case_group(group);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), c.hit ? 1 : 0);
  // The group's own account must agree with what the forking process saw, and a refused fork must
  // not be taken for a memory hit.
  EXPECT_EQ(end.process_limit_hit, c.hit);
  EXPECT_FALSE(end.memory_limit_hit);
  EXPECT_TRUE(end.complete);
}

// The second row needs 11 processes, ten sleepers and their parent, and stays well under 40.
INSTANTIATE_TEST_SUITE_P(Table, ProcessBound,
                         ::testing::Values(ProcessCase{"20 forks against 8", 8, 20, true},
                                           ProcessCase{"10 forks against 40", 40, 10, false}),
                         pascals::testing::NameFrom<&ProcessCase::name>());

int sleep_long(int) {
  std::this_thread::sleep_for(std::chrono::seconds(30));
  return 0;
}

int fork_forever(int) {
  // The children run the same loop, so the number of processes grows until the bound stops it, and
  // they go on trying after that. The ending thus has to cope with new processes appearing while
  // it kills.
  for (;;) ::fork();
}

// A child in a session of its own keeps running after its parent.
int leave_a_session(int) {
  // setsid takes the child out of its parent's session and process group, so a signal to that
  // group would miss it. Its cgroup does not change, and that is how the ending can still find it.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::_exit(sleep_long(0));
  }
  return child > 0 ? 0 : 2;
}

// Many threads, counted by the process bound as processes are.
int start_threads(int) {
  std::vector<std::thread> threads;
  for (int n = 0; n < 20; ++n) {
    try {
      threads.emplace_back([] { sleep_long(0); });
    } catch (const std::system_error&) {
      // At the process bound std::thread throws instead of returning an error; the body then goes
      // on with the threads it has.
      break;
    }
  }
  // Destroying a std::thread that is still joinable ends the program with std::terminate; once
  // detached, the threads sleep on after the vector is gone.
  for (std::thread& thread : threads) thread.detach();
  return sleep_long(0);
}

struct KillCase {
  std::string name;
  Body body;
  bool first_exits;  // the first process ends by itself and leaves the others
};

class Ending : public CaseGroups, public ::testing::WithParamInterface<KillCase> {};

// As the judge: a subreaper, the case's first process left a zombie while the group ends.
TEST_P(Ending, LeavesNoProcessAndNoFolder) {
  const KillCase& c = GetParam();
  // As a subreaper this process becomes the parent of descendants whose own parent died, so the
  // waitpid(-1) loop below can see them. It must be set before the case starts, or early orphans
  // would go to another process.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  CaseGroup group = make_case_group(root, "ending", GroupLimits{256 * megabyte, 100});
  const std::vector<std::string> folders = folders_of(group);
  const pid_t first = start_in(group, c.body, 0);
  // Time for the child to join and for the body to fork or start its threads, so that the ending
  // meets a group in full use.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The last folder is the pids one where there are two. Something must be listed before the
  // ending, or finding nothing afterwards would prove nothing.
  EXPECT_GT(listed_in(folders.back()), 0U);
  const GroupEnd end = end_case_group(group);
  EXPECT_TRUE(end.complete);
  for (const std::string& folder : folders) EXPECT_FALSE(exists(folder)) << folder;
  // Waited for only now: until here a dead first process stays a zombie, and the ending must be
  // complete in spite of it.
  const int status = wait_for(first);
  if (c.first_exits) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  } else {
    // SIGKILL shows that the ending stopped the process and that it did not finish by itself.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }
  // Every process of the case is dead: each is reaped here, since none is left running.
  int alive = 0;
  // The grace is for killed processes that have not fully exited yet. It is far shorter than the
  // bodies' 30 seconds of sleep, so a survivor cannot pass by simply running out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    // Three results: a pid means one was reaped and the next is tried at once; 0 means children
    // exist but none has exited, so wait a millisecond and retry until the deadline; a negative
    // value means no child is left, the outcome wanted.
    const pid_t reaped = ::waitpid(-1, nullptr, WNOHANG);
    if (reaped < 0) break;
    if (reaped == 0 && std::chrono::steady_clock::now() > deadline) {
      alive = 1;
      break;
    }
    if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(alive, 0) << "a process of the case still runs";
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  // Ending a group a second time must succeed and report no hits, whatever the first ending
  // reported.
  const GroupEnd again = end_case_group(group);
  EXPECT_TRUE(again.complete);
  EXPECT_FALSE(again.memory_limit_hit || again.process_limit_hit);
}

INSTANTIATE_TEST_SUITE_P(Table, Ending,
                         ::testing::Values(KillCase{"a sleeper", sleep_long, false},
                                           KillCase{"a fork loop", fork_forever, false},
                                           KillCase{"a new session", leave_a_session, true},
                                           KillCase{"threads", start_threads, false}),
                         pascals::testing::NameFrom<&KillCase::name>());

// Reaps every child, as the judge does, while a case's group is readied.
GroupEnd ready_reaping(CaseGroup& group) {
  std::thread reaper([] {
    // The loop ends when waitpid fails for a reason other than a signal, which is ECHILD once no
    // child is left. errno is read only after such a failure, as a positive result settles the
    // condition first.
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
  });
  const GroupEnd end = ready_case_group(group);
  // Returns once the whole case is dead and reaped. A sleeper that survived the readying would
  // hold the test up here for the rest of its 30 seconds.
  reaper.join();
  return end;
}

// A worker's group, readied between its cases: each end says what that case reached.
struct Step {
  Body body;
  int argument;
  bool memory_hit;
  bool process_hit;
};

TEST_F(CaseGroups, ReadiedForTheNextCaseCountOnlyItsOwn) {
  // The order matters: a case that reaches a limit is followed by one that does not, so a hit or a
  // peak carried over would show. Under the bound of 10, twenty forks fail at the tenth, with nine
  // sleepers and their parent present, while five forks fit.
  const std::vector<Step> steps{
      {children_holding_memory, 4, true, false}, {children_holding_memory, 1, false, false},
      {fork_sleepers, 20, false, true},          {fork_sleepers, 5, false, false},
      {children_holding_memory, 4, true, false}, {sleep_long, 0, false, false},
  };
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // One group with both limits serves all the steps, so each step also shows that the limit it
  // does not aim at stays unhit.
  CaseGroup group = make_case_group(root, "worker", GroupLimits{100 * megabyte, 10});
  const std::vector<std::string> folders = folders_of(group);
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const Step& step = steps[n];
    const pid_t first = start_in(group, step.body, step.argument);
    if (step.body == sleep_long) {
      // This body would sleep for 30 seconds, so it is not waited for: it gets time to join, and
      // the readying must then kill it. ready_reaping collects it along with the rest.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else {
      wait_for(first);
    }
    const GroupEnd end = ready_reaping(group);
    EXPECT_EQ(end.memory_limit_hit, step.memory_hit) << "case " << n;
    EXPECT_EQ(end.process_limit_hit, step.process_hit) << "case " << n;
    EXPECT_TRUE(end.complete) << "case " << n;
    if (step.body == children_holding_memory && !step.memory_hit && end.peak_memory_bytes > 0) {
      EXPECT_GE(end.peak_memory_bytes, megabytes_each * megabyte) << "case " << n;
      // The step before this one filled the group up to its 100 MB, so a peak below that shows
      // that the old one was not carried over.
      EXPECT_LT(end.peak_memory_bytes, 100 * megabyte) << "case " << n;
    }
    // Readying keeps the folders and empties them, unlike ending, which removes them; both halves
    // need checking, as listed_in gives 0 for a missing folder too.
    for (const std::string& folder : folders) {
      EXPECT_TRUE(exists(folder)) << folder;
      EXPECT_EQ(listed_in(folder), 0U) << folder << ", case " << n;
    }
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(end_case_group(group).complete);
  for (const std::string& folder : folders) EXPECT_FALSE(exists(folder)) << folder;
}

TEST_F(CaseGroups, LeftByTheCallerAreEndedWithTheRoot) {
  CaseGroup group = make_case_group(root, "left", GroupLimits{});
  const std::vector<std::string> folders = folders_of(group);
  const pid_t child = start_in(group, sleep_long, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The group is deliberately not ended first: removing the root has to kill its process and
  // remove its folders. TearDown then removes the same root again.
  EXPECT_EQ(remove_group_root(root), "");
  const int status = wait_for(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  for (const std::string& folder : folders) EXPECT_FALSE(exists(folder)) << folder;
  EXPECT_FALSE(exists(root.memory_folder));
  EXPECT_FALSE(exists(root.pids_folder));
}

TEST_F(CaseGroups, RefuseANameThatIsNoOneFolder) {
  // The name becomes one folder below the root. An empty name or "." would mean the root itself,
  // ".." its parent, and "a/b" a folder two levels down.
  for (const char* name : {"", ".", "..", "a/b"}) {
    EXPECT_THROW(make_case_group(root, name, GroupLimits{}), std::runtime_error) << name;
  }
  CaseGroup group = make_case_group(root, "twice", GroupLimits{});
  // A name in use is refused rather than shared, and the refusal must leave the first group
  // intact, so that it still ends completely.
  EXPECT_THROW(make_case_group(root, "twice", GroupLimits{}), std::runtime_error);
  EXPECT_TRUE(end_case_group(group).complete);
}

// What a group adds to a run: the same tiny process started bare, in a group of its own, and
// in one group readied between runs, the three in turn.
TEST_F(CaseGroups, CostPerCase) {
  constexpr int rounds = 1000;
  // The values 0, 1 and 2 index total, so their order must match the averages read from it below.
  enum class Way : std::uint8_t { bare, made, readied };
  CaseGroup worker = make_case_group(root, "worker", GroupLimits{256 * megabyte, 100});
  double total[3] = {};
  for (int round = 0; round < rounds; ++round) {
    // Taking the three ways in turn within a round spreads changes in the machine's load over all
    // of them, which running them one after another would not.
    for (const Way way : {Way::bare, Way::made, Way::readied}) {
      const auto start = std::chrono::steady_clock::now();
      CaseGroup made;
      if (way == Way::made) made = make_case_group(root, "cost", GroupLimits{256 * megabyte, 100});
      const CaseGroup& group = way == Way::made ? made : worker;
      const pid_t child = ::fork();
      // A bare child skips the join, since the left side of the condition is already true, even
      // though group refers to the worker's group then.
      if (child == 0) ::_exit(way == Way::bare || join_case_group(group) ? 0 : 99);
      EXPECT_EQ(wait_for(child), 0);
      if (way == Way::made) {
        EXPECT_TRUE(end_case_group(made).complete);
      } else if (way == Way::readied) {
        EXPECT_TRUE(ready_case_group(worker).complete);
      }
      // The time covers the whole case: making the group where that is done, the fork, the wait,
      // and the ending or readying.
      total[static_cast<int>(way)] +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
    }
  }
  // Subtracting the bare average from the others leaves what the group itself costs. The times are
  // printed and not checked, so a slow machine does not fail the test.
  const double bare = total[0] / rounds;
  const double made = total[1] / rounds;
  const double readied = total[2] / rounds;
  std::printf(
      "a case group costs %.3f ms a case made and removed, %.3f ms readied (a start "
      "alone: %.3f ms bare, %.3f ms and %.3f ms with the group; %s)\n",
      made - bare, readied - bare, bare, made, readied, root.shown.c_str());
  EXPECT_TRUE(end_case_group(worker).complete);
}

}  // namespace
