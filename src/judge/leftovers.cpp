#include "judge/leftovers.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace pascals::judge {
namespace {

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
}

Reaping start_reaping() {
  const pid_t waiting = ::fork();
  if (waiting == 0) {
    // Ends when it is killed, or with the thread that made it: not with a Ctrl-C at the
    // terminal, which the judge itself answers.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, SIG_IGN);
    for (;;) ::pause();
  }
  return {.waiting = waiting};
}

void reap_until_stopped(const Reaping& reaping) {
  if (reaping.waiting < 0) return;
  // Only this thread's own children: the orphans and the waiting child, never a child that a
  // run waits for itself.
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | __WNOTHREAD) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (info.si_pid == reaping.waiting) return;
  }
}

void stop_reaping(const Reaping& reaping) {
  if (reaping.waiting > 0) ::kill(reaping.waiting, SIGKILL);
}

void end_leftovers() {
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
