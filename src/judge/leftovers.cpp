#include "judge/leftovers.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pascals::judge {
namespace {

// The children that runs wait for, and whether the reaper is to stop. `forks` counts the forks,
// so that a reaper with no child at all sleeps until there may be one.
struct Watched {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<pid_t> children;
  unsigned long forks = 0;
  bool stopping = false;
  std::thread reaper;
};

Watched& watched() {
  static Watched state;
  return state;
}

bool is_watched(const Watched& state, pid_t pid) {
  return std::find(state.children.begin(), state.children.end(), pid) != state.children.end();
}

// Reaps every ended child that no run waits for. A zombie is first looked at without being
// reaped; when it is a run's own, the reaper waits until the run has reaped it.
void reap_orphans() {
  Watched& state = watched();
  for (;;) {
    siginfo_t info{};
    const int found = ::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT);
    std::unique_lock<std::mutex> held(state.lock);
    if (state.stopping) return;
    if (found != 0) {
      if (errno == EINTR) continue;
      // No child at all: none can come but by a fork.
      const unsigned long forks = state.forks;
      state.changed.wait(held, [&] { return state.stopping || state.forks != forks; });
      continue;
    }
    const pid_t pid = info.si_pid;
    if (is_watched(state, pid)) {
      state.changed.wait(held, [&] { return state.stopping || !is_watched(state, pid); });
      continue;
    }
    held.unlock();
    ::waitpid(pid, nullptr, WNOHANG);
  }
}

// Kills every child of this process, whichever thread it came to.
void kill_children() {
  DIR* const tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return;
  while (const dirent* const task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
    for (pid_t child = 0; children >> child;) {
      ::kill(child, SIGKILL);
    }
  }
  ::closedir(tasks);
}

}  // namespace

void adopt_leftovers() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  Watched& state = watched();
  const std::lock_guard<std::mutex> held(state.lock);
  if (!state.reaper.joinable()) state.reaper = std::thread(reap_orphans);
}

pid_t fork_watched() {
  Watched& state = watched();
  const std::lock_guard<std::mutex> held(state.lock);
  const pid_t pid = ::fork();
  if (pid > 0) {
    state.children.push_back(pid);
    ++state.forks;
    state.changed.notify_all();
  }
  return pid;
}

void child_reaped(pid_t child) {
  Watched& state = watched();
  const std::lock_guard<std::mutex> held(state.lock);
  std::erase(state.children, child);
  state.changed.notify_all();
}

void end_leftovers() {
  Watched& state = watched();
  {
    const std::lock_guard<std::mutex> held(state.lock);
    state.stopping = true;
    state.changed.notify_all();
  }
  if (state.reaper.joinable()) {
    // A reaper blocked in waitid wakes at the end of a child: one that ends at once.
    const pid_t waker = fork_watched();
    if (waker == 0) ::_exit(0);
    if (waker > 0) {
      state.reaper.join();
    } else {
      state.reaper.detach();
    }
  }
  // A killed process's own children come to the judge in turn: until none is left, or for a few
  // seconds at the most against one that forks faster than it is killed.
  for (int round = 0; round < 5000; ++round) {
    kill_children();
    pid_t reaped = 0;
    while ((reaped = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
    }
    if (reaped < 0 && errno == ECHILD) return;
    ::usleep(1000);
  }
}

}  // namespace pascals::judge
