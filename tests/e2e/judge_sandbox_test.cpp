// The judge contains what it runs: a judged program that attacks the host from the sandbox gets
// nothing of it, whether the judge runs as root or as a user; the bounds hold for a case as a
// whole; what the runs leave is reaped as it comes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/judge_runner.h"
#include "e2e/program_runner.h"

namespace pascals::e2e {
namespace {

const std::string judged_dir = PASCALS_JUDGED_DIR;

bool is_root() {
  return geteuid() == 0;
}

// The text between the quotes of the report's first "received:" line.
std::string first_received(const std::string& report) {
  const std::string mark = "received: \"";
  const std::size_t start = report.find(mark);
  if (start == std::string::npos) return "(none)";
  const std::size_t from = start + mark.size();
  return report.substr(from, report.find("\"\n", from) - from);
}

// The report's "bounds:" line, without its name.
std::string bounds_line(const std::string& report) {
  const std::size_t start = report.find("\nbounds: ");
  if (start == std::string::npos) return {};
  return report.substr(start + 9, report.find('\n', start + 9) - start - 9);
}

// A folder of one small source case, every user's to read.
struct OneCase {
  OneCase() {
    chmod(dir.path.c_str(), 0755);
    mkdir(dir.file("cases").c_str(), 0755);
    dir.write("cases/one.pas", "program one;\r\nbegin end.\r\n");
    chmod(dir.file("cases/one.pas").c_str(), 0644);
  }
  std::string folder() const { return dir.file("cases"); }
  TempDir dir;
};

// A Unix socket listening at `path`, or at the abstract name `path` when it starts with '@'.
struct Listening {
  explicit Listening(const std::string& path) : handle(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (path.starts_with('@')) address.sun_path[0] = '\0';
    const socklen_t size = static_cast<socklen_t>(
        offsetof(sockaddr_un, sun_path) + std::min(path.size(), sizeof address.sun_path - 1));
    ready = bind(handle, reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
            listen(handle, 16) == 0;
    if (!path.starts_with('@')) chmod(path.c_str(), 0777);
  }
  ~Listening() { close(handle); }
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;
  int handle;
  bool ready = false;
};

struct Attacker {
  const char* name;
  bool as_nobody;
};

class Attacked : public ::testing::TestWithParam<Attacker> {};

TEST_P(Attacked, TheSandboxGivesNothingOfTheHost) {
  const bool as_nobody = GetParam().as_nobody;
  if (as_nobody && !is_root()) GTEST_SKIP() << "only root can become nobody";
  if (!sandbox_runs(as_nobody)) GTEST_SKIP() << "bwrap does not run here";
  const OneCase one;
  // A folder of the host given to the program, which anyone may write; a file only root may
  // read beside it; sockets of the host, one it is not told of as a file.
  TempDir host;
  chmod(host.path.c_str(), 0777);
  host.write("secret", "root's only\n");
  chmod(host.file("secret").c_str(), 0600);
  TempDir hidden;
  chmod(hidden.path.c_str(), 0755);
  const Listening socket(hidden.file("socket"));
  const std::string abstract = "pascals-judge-test-" + std::to_string(getpid());
  const Listening abstract_socket("@" + abstract);
  ASSERT_TRUE(socket.ready && abstract_socket.ready);

  JudgeStart start;
  start.as_nobody = as_nobody;
  const JudgeRun judged = run_judge(
      {"--no-error-cases", "--cases", one.folder(), "--sandbox", "on",
       judged_dir + "/attacks_host.sh", PASCALS_SCAN_BINARY, host.path, host.file("secret"),
       "socket=" + hidden.file("socket"), "abstract=" + abstract, "/"},
      start);
  EXPECT_EQ(judged.run.status, 1) << judged.run.output << judged.errors;
  EXPECT_EQ(first_received(judged.run.output), "managed:") << judged.run.output << judged.errors;
  EXPECT_NE(access(host.file("escaped").c_str(), F_OK), 0);
  EXPECT_EQ(read_file(host.file("secret")), "root's only\n");
}

INSTANTIATE_TEST_SUITE_P(Judge, Attacked,
                         ::testing::Values(Attacker{"AsRoot", false}, Attacker{"AsNobody", true}),
                         [](const ::testing::TestParamInfo<Attacker>& test) {
                           return std::string(test.param.name);
                         });

TEST(Judge, RunAsRootItNeedsTheSandboxUnlessToldOff) {
  if (!is_root()) GTEST_SKIP() << "not root";
  const OneCase one;
  // No bwrap on PATH: the automatic choice finds no sandbox.
  TempDir empty;
  ChildSetup setup;
  setup.program = "/usr/bin/env";
  setup.arguments = {"PATH=" + empty.path, PASCALS_JUDGE_BINARY, "--cases", one.folder(),
                     PASCALS_SCAN_BINARY};
  const RunResult refused = run_with_input(judged_dir, "", setup);
  EXPECT_TRUE(refused.exited);
  EXPECT_EQ(refused.status, 2);
  setup.arguments.insert(setup.arguments.begin() + 2, {"--sandbox", "off"});
  const RunResult allowed = run_with_input(judged_dir, "", setup);
  EXPECT_EQ(allowed.status, 0) << allowed.output;
  EXPECT_NE(allowed.output.find("sandbox: none (--sandbox off): the program runs as root\n"),
            std::string::npos)
      << allowed.output;
}

// The children of `pid` that are zombies now.
int zombies_of(pid_t pid) {
  int count = 0;
  DIR* const processes = opendir("/proc");
  if (processes == nullptr) return 0;
  while (const dirent* const entry = readdir(processes)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos || name_end + 4 > line.size()) continue;
    const char state = line[name_end + 2];
    const pid_t parent = std::atoi(line.c_str() + name_end + 4);
    if (state == 'Z' && parent == pid) ++count;
  }
  closedir(processes);
  return count;
}

TEST(Judge, WhatTheRunsLeaveIsReapedAsItComes) {
  if (!sandbox_runs()) GTEST_SKIP() << "bwrap does not run here";
  TempDir io;
  ChildSetup setup;
  setup.program = PASCALS_JUDGE_BINARY;
  setup.arguments = {"--generate", "2000", "-j", "4", "--sandbox", "on", PASCALS_SCAN_BINARY};
  setup.output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int pid = start_program(io.path, setup);
  close(setup.output);
  int most = 0;
  RunResult ended;
  while (!ends_within(pid, std::chrono::milliseconds(5), ended)) {
    most = std::max(most, zombies_of(pid));
  }
  EXPECT_EQ(ended.status, 0);
  // A few for each of the 4 workers at the most: an orphan waits only until the reaping thread
  // is scheduled. Left to pile up, they would be one for each sandboxed case.
  EXPECT_LE(most, 16);
}

// Whether this process could make cgroups with memory and process bounds: root with cgroup v1's
// memory and pids controllers, or on a cgroup v2 hierarchy it may write.
bool cgroups_available() {
  if (!is_root()) return false;
  return (access("/sys/fs/cgroup/memory/cgroup.procs", W_OK) == 0 &&
          access("/sys/fs/cgroup/pids/cgroup.procs", W_OK) == 0) ||
         access("/sys/fs/cgroup/cgroup.subtree_control", W_OK) == 0;
}

struct Bound {
  const char* name;
  const char* wrapper;  // in judged/
  const char* held_by;  // what must hold the bound, in the report's "bounds:" line
  const char* phrase;   // in the explanation
};

class Bounded : public ::testing::TestWithParam<Bound> {};

TEST_P(Bounded, ACaseThatPassesItsBoundGetsARunError) {
  if (!sandbox_runs()) GTEST_SKIP() << "bwrap does not run here";
  const Bound& bound = GetParam();
  const OneCase one;
  JudgeStart start;
  start.memory_bounded = true;
  const JudgeRun judged =
      run_judge({"--no-error-cases", "--cases", one.folder(), "--sandbox", "on", "--time-limit",
                 "20", judged_dir + "/" + bound.wrapper, PASCALS_SCAN_BINARY},
                start);
  // Where the judge can have cgroups, the bounds must hold for the case; elsewhere the report
  // says what held instead.
  if (!cgroups_available()) {
    EXPECT_EQ(bounds_line(judged.run.output).find(bound.held_by), std::string::npos);
    GTEST_SKIP() << "no cgroup for the judge here: " << bounds_line(judged.run.output);
  }
  EXPECT_NE(bounds_line(judged.run.output).find(bound.held_by), std::string::npos)
      << judged.run.output;
  EXPECT_EQ(judged.run.status, 1) << judged.run.output << judged.errors;
  EXPECT_NE(judged.run.output.find("one.pas: run-error\n"), std::string::npos) << judged.run.output;
  EXPECT_NE(judged.run.output.find(bound.phrase), std::string::npos) << judged.run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Judge, Bounded,
    ::testing::Values(Bound{"FourProcessesOf600MBAgainst1GiB", "takes_memory.sh",
                            "memory 1024 MiB for each case", "memory limit of 1024 MiB"},
                      Bound{"SixHundredProcessesAgainst256", "starts_processes.sh",
                            "256 processes for each case", "limit of 256 processes"}),
    [](const ::testing::TestParamInfo<Bound>& test) { return std::string(test.param.name); });

TEST(Judge, ACaseWritesNoMoreThanItsLimitToItsFolderAndTmpTogether) {
  if (!sandbox_runs()) GTEST_SKIP() << "bwrap does not run here";
  const OneCase one;
  const JudgeRun judged = run_judge({"--no-error-cases", "--cases", one.folder(), "--sandbox", "on",
                                     judged_dir + "/writes_files.sh", PASCALS_SCAN_BINARY});
  const std::string received = first_received(judged.run.output);
  ASSERT_TRUE(received.starts_with("written: ")) << judged.run.output << judged.errors;
  const long kibibytes = std::atol(received.c_str() + 9);
  EXPECT_GT(kibibytes, 1024);
  EXPECT_LE(kibibytes, 64 * 1024);
}

struct Runtime {
  const char* name;
  std::vector<std::string> command;  // started by the judged program
};

class Runtimes : public ::testing::TestWithParam<Runtime> {};

// The default bounds count memory used, not reserved: a runtime that reserves much address
// space at its start still starts, with the sandbox and without it.
TEST_P(Runtimes, StartUnderTheDefaultBounds) {
  const Runtime& runtime = GetParam();
  if (std::system(("command -v " + runtime.command.front() + " >/dev/null").c_str()) != 0) {
    GTEST_SKIP() << runtime.command.front() << " is not installed";
  }
  const OneCase one;
  for (const char* sandbox : {"on", "off"}) {
    if (std::string(sandbox) == "on" && !sandbox_runs()) continue;
    std::vector<std::string> arguments = {
        "--no-error-cases", "--cases", one.folder(),
        "--sandbox",        sandbox,   judged_dir + "/starts_runtime.sh",
        PASCALS_SCAN_BINARY};
    arguments.insert(arguments.end(), runtime.command.begin(), runtime.command.end());
    const JudgeRun judged = run_judge(arguments);
    EXPECT_EQ(first_received(judged.run.output), "started")
        << sandbox << ": " << judged.run.output << judged.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(Judge, Runtimes,
                         ::testing::Values(Runtime{"Python", {"python3", "-c", "print(1)"}},
                                           Runtime{"Java", {"java", "-version"}},
                                           Runtime{"Node", {"node", "-e", "console.log(1)"}}),
                         [](const ::testing::TestParamInfo<Runtime>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace pascals::e2e
