// Runs a command several times with standard input and output redirected to files and prints the
// shortest wall time in seconds, the user and system seconds of that run, and the largest peak
// resident memory in KiB.
// Usage: measure RUNS INPUT OUTPUT COMMAND [ARGUMENT ...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {
double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: measure RUNS INPUT OUTPUT COMMAND [ARGUMENT ...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  double best = 1e300;
  double best_user = 0;
  double best_system = 0;
  long peak_kib = 0;
  for (int run = 0; run < runs; ++run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, argv[2], O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[4], &actions, nullptr, argv + 4, environ) != 0) {
      std::fprintf(stderr, "cannot start %s\n", argv[4]);
      return 2;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (seconds < best) {
      best = seconds;
      best_user = seconds_of(usage.ru_utime);
      best_system = seconds_of(usage.ru_stime);
    }
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
  }
  std::printf("%.3f %.3f %.3f %ld\n", best, best_user, best_system, peak_kib);
}
