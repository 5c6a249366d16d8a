#include "judge/interruption.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iterator>

namespace pascals::judge {
namespace {

// The one state a signal's handler can reach: the signal seen and the groups running. Runs past
// the number of places are not recorded, and end only by their time limits.
std::atomic<int> stopped_by{0};
std::atomic<pid_t> running[4096];

void kill_running() {
  for (std::atomic<pid_t>& group : running) {
    const pid_t pid = group.load();
    if (pid > 0) ::kill(-pid, SIGKILL);
  }
}

extern "C" void on_stop(int signal) {
  stopped_by = signal;
  kill_running();
}

}  // namespace

void watch_for_interruption() {
  struct sigaction action {};
  action.sa_handler = on_stop;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int interruption() {
  return stopped_by.load();
}

void group_started(pid_t group) {
  for (std::atomic<pid_t>& place : running) {
    pid_t empty = 0;
    if (place.compare_exchange_strong(empty, group)) break;
  }
  // A signal that came before the group was recorded still ends it.
  if (interruption() != 0) ::kill(-group, SIGKILL);
}

void group_ended(pid_t group) {
  for (std::atomic<pid_t>& place : running) {
    pid_t held = group;
    if (place.compare_exchange_strong(held, 0)) return;
  }
}

void end_as_interrupted() {
  const int signal = interruption();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace pascals::judge
