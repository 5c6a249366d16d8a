#include "judge/run_program.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "judge/interruption.h"
#include "judge/sandbox.h"
#include "judge/waiting.h"

namespace pascals::judge {
namespace {

// How often output that comes slowly is taken, and what a tick must bring to count as fast.
constexpr long long output_tick_microseconds = 2000;
// While the final Enter waits, how often output that comes is taken: a program's closing text
// is seen this soon, and its many small writes still do not each wake the judge.
constexpr long long enter_tick_microseconds = 100;
// Once the closing text is seen, how soon the program is looked at again while it does not yet
// wait to read: from this, doubling up to a tick.
constexpr long long first_look_microseconds = 20;
// How long the final Enter waits for a program to be seen waiting to read once it has written
// the closing text.
constexpr auto enter_grace = std::chrono::milliseconds(20);
constexpr std::string_view final_line = "\r\n";
constexpr std::size_t fast_output_bytes = std::size_t{16} * 1024;
constexpr rlim_t open_files_limit = 256;

// The environment the program gets, and nothing else of the judge's: PATH as the judge has it,
// HOME its own folder, the C locale.
std::vector<std::string> program_environment(const std::string& folder) {
  const char* const path = std::getenv("PATH");
  return {std::string("PATH=") + (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"),
          "HOME=" + folder, "LANG=C"};
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe make_pipe() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  return {ends[0], ends[1]};
}

void close_handle(int& handle) {
  if (handle >= 0) ::close(handle);
  handle = -1;
}

// Marks every descriptor but the three streams close-on-exec, so that none of what the judge was
// given or opened since, in whichever thread, reaches the program, while the report of a failed
// exec keeps its pipe. Descriptor by descriptor where the system cannot do it at once.
bool only_streams_inherited() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  for (int handle = 3; handle < 65536; ++handle) ::fcntl(handle, F_SETFD, FD_CLOEXEC);
  return true;
}

// What the child needs, all made before the fork.
struct ChildSetup {
  const char* program;
  char* const* arguments;
  char* const* environment;
  const char* folder;  // where it starts
  const int* handed;   // descriptors it passes on to what it runs
  std::size_t handed_count;
  const Staged* staged;  // bound in a mount namespace of its own before the exec
  std::size_t staged_count;
  uid_t user;              // -1: the judge's own
  const CaseGroup* group;  // joined first, or null
};

// At most this many places are staged; a command needs a few.
constexpr std::size_t most_staged = 64;

// Binds each of `staged` where the sandbox, started as another user, can take it from: in a
// mount namespace of the child's own, which nothing of the host sees, on a /tmp of its own. Each
// place is copied as a mount tree of its own first, while it is still of this namespace.
bool stage(const Staged* staged, std::size_t count) {
  if (count == 0) return true;
  if (count > most_staged) return false;
  int trees[most_staged];
  for (std::size_t i = 0; i < count; ++i) {
    trees[i] = ::open_tree(staged[i].opened, "",
                           OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_EMPTY_PATH | AT_RECURSIVE);
    if (trees[i] < 0) return false;
  }
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("staging", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=64k") != 0) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Staged& place = staged[i];
    if (place.is_file) {
      const int made = ::open(place.at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (made < 0) return false;
      ::close(made);
    } else if (::mkdir(place.at.c_str(), 0755) != 0) {
      return false;
    }
    if (::move_mount(trees[i], "", AT_FDCWD, place.at.c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0) {
      return false;
    }
    ::close(trees[i]);
  }
  return true;
}

// Becomes `user` for good, its group of the same number and no other group.
bool become(uid_t user) {
  const auto group = static_cast<gid_t>(user);
  // The system calls themselves: the C library's wrappers would have every thread of the judge,
  // whose memory the child shares, change its users too.
  return ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
         ::syscall(SYS_setresgid, group, group, group) == 0 &&
         ::syscall(SYS_setresuid, user, user, user) == 0;
}

// The child, between its start and the exec, in the judge's memory while the judge's thread
// waits: async-signal-safe calls alone, nothing of the judge's memory written but
// `exec_error`, where a failed start leaves its error number. It returns the exit status of a
// failed start (nothing it calls is noreturn, which a sanitizer would take for the end of a
// stack it does not know).
int start_child(const ChildSetup& setup, int input, int output, int errors, int& exec_error,
                const RunLimits& limits) {
  // A session of its own: its own process group, and no controlling terminal to write to or
  // type into.
  ::setsid();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
  sigset_t empty{};
  ::sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);

  const auto limit = [](int resource, rlim_t value) {
    const rlimit both{value, value};
    ::setrlimit(resource, &both);
  };
  // Memory counts what is written to, not what is only reserved: a runtime that reserves much
  // address space at its start (a JVM, Node, Go) still starts.
  // The bounds the run's group holds are not set again for each process.
  const bool in_group = setup.group != nullptr;
  if (limits.memory_bytes > 0 && !in_group) {
    limit(RLIMIT_DATA, static_cast<rlim_t>(limits.memory_bytes));
  }
  limit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.write_bytes));
  limit(RLIMIT_CORE, 0);
  limit(RLIMIT_NOFILE, open_files_limit);
  // Counted per user: a count per case where the user is the case's own.
  if (setup.user != static_cast<uid_t>(-1) && limits.processes > 0 && !in_group) {
    limit(RLIMIT_NPROC, static_cast<rlim_t>(limits.processes));
  }

  bool ready = (setup.group == nullptr || join_case_group(*setup.group)) &&
               ::dup2(input, STDIN_FILENO) >= 0 && ::dup2(output, STDOUT_FILENO) >= 0 &&
               ::dup2(errors, STDERR_FILENO) >= 0 && ::chdir(setup.folder) == 0 &&
               only_streams_inherited();
  for (std::size_t i = 0; ready && i < setup.handed_count; ++i) {
    ready = ::fcntl(setup.handed[i], F_SETFD, 0) == 0;
  }
  if (ready) ready = stage(setup.staged, setup.staged_count);
  if (ready && setup.user != static_cast<uid_t>(-1)) ready = become(setup.user);
  if (ready) ::execve(setup.program, setup.arguments, setup.environment);
  exec_error = errno != 0 ? errno : ENOEXEC;
  return 127;
}

// What the child is given, in the memory it shares with the judge until its exec.
struct ChildStart {
  const ChildSetup* setup;
  int input;
  int output;
  int errors;
  const RunLimits* limits;
  int exec_error;
};

// The child ends with what this returns.
int child_main(void* start) {
  auto& given = *static_cast<ChildStart*>(start);
  return start_child(*given.setup, given.input, given.output, given.errors, given.exec_error,
                     *given.limits);
}

// The process's end as a pidfd shows it: readable once it has ended. -1 where the system has
// none; the run then looks every few milliseconds.
int process_handle(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Whether `pid` has ended, without reaping it: its process group stays in place to be killed.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Appends what `handle` holds now to `into`, up to `keep` bytes in all (the rest is read and
// dropped): false at its end.
bool read_available(int handle, std::string& into, std::size_t keep) {
  char block[16384];
  for (;;) {
    const ssize_t got = ::read(handle, block, sizeof block);
    if (got > 0) {
      const std::size_t room = keep > into.size() ? keep - into.size() : 0;
      into.append(block, std::min(room, static_cast<std::size_t>(got)));
      if (static_cast<std::size_t>(got) < sizeof block) return true;
      if (into.size() >= keep) return true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
}

// Writes what `handle` takes now of `pending`, without blocking: the bytes written. A program that
// no longer reads gets nothing more.
std::size_t type_some(int handle, std::string_view& pending) {
  std::size_t written = 0;
  while (!pending.empty() && handle >= 0) {
    const ssize_t took = ::write(handle, pending.data(), pending.size());
    if (took > 0) {
      pending.remove_prefix(static_cast<std::size_t>(took));
      written += static_cast<std::size_t>(took);
      continue;
    }
    if (took < 0 && errno == EINTR) continue;
    if (took < 0 && errno != EAGAIN) pending = {};
    break;
  }
  return written;
}

// The bytes written to the pipe whose write end is `handle` and not yet read, or -1.
int unread_input(int handle) {
  int unread = -1;
  if (::ioctl(handle, FIONREAD, &unread) != 0) unread = -1;
  return unread;
}

// poll with a timeout in microseconds.
int wait_for(pollfd* watched, nfds_t count, long long microseconds) {
  const timespec timeout{.tv_sec = static_cast<time_t>(microseconds / 1000000),
                         .tv_nsec = static_cast<long>(microseconds % 1000000) * 1000};
  return ::ppoll(watched, count, &timeout, nullptr);
}

void set_non_blocking(int handle) {
  ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) | O_NONBLOCK);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ends what is left in `group` and readies it for the next run; a group that cannot be readied
// is ended for good. What the run came to in it.
GroupEnd ready_for_next(CaseGroup& group) {
  const GroupEnd end = ready_case_group(group);
  if (!end.complete) end_case_group(group);
  return end;
}

// For people: the bound of the run's group that it passed, or empty.
std::string limit_passed(const GroupEnd& end, const RunLimits& limits) {
  if (end.memory_limit_hit) {
    return "the memory limit of " + mebibytes(limits.memory_bytes) +
           " for all its processes together";
  }
  if (end.process_limit_hit) {
    return "the limit of " + std::to_string(limits.processes) +
           " processes and threads for all its processes together";
  }
  return {};
}

}  // namespace

std::string mebibytes(std::uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

std::string signal_name(int signal) {
  if (const char* const name = ::sigabbrev_np(signal)) return std::string("SIG") + name;
  return "signal " + std::to_string(signal);
}

namespace {

// A started program: its process id and the judge's ends of its three pipes; or the system's
// error number when it could not be started.
struct Started {
  pid_t pid = -1;
  int error = 0;
  int input = -1;
  int output = -1;
  int errors = -1;
  std::chrono::steady_clock::time_point start;
};

Started start_program(const Launch& launch, const RunLimits& limits, const CaseGroup* group) {
  Started started;
  if (interruption() != 0) {
    started.error = EINTR;
    return started;
  }
  // Everything the child needs is made before the fork.
  std::vector<std::string> arguments = launch.arguments;
  std::vector<std::string> environment = program_environment(launch.folder);
  const std::vector<char*> argument_pointers = pointers_to(arguments);
  const std::vector<char*> environment_pointers = pointers_to(environment);

  Pipe to_program = make_pipe();
  Pipe from_program = make_pipe();
  Pipe errors_pipe = make_pipe();
  const auto close_all = [&] {
    for (Pipe* pipe : {&to_program, &from_program, &errors_pipe}) {
      close_handle(pipe->read_end);
      close_handle(pipe->write_end);
    }
  };
  if (to_program.read_end < 0 || from_program.read_end < 0 || errors_pipe.read_end < 0) {
    started.error = errno;
    close_all();
    return started;
  }

  started.start = std::chrono::steady_clock::now();
  const ChildSetup setup{.program = argument_pointers[0],
                         .arguments = argument_pointers.data(),
                         .environment = environment_pointers.data(),
                         .folder = launch.start_folder.c_str(),
                         .handed = launch.handed.data(),
                         .handed_count = launch.handed.size(),
                         .staged = launch.staged.data(),
                         .staged_count = launch.staged.size(),
                         .user = launch.user,
                         .group = group};
  ChildStart given{.setup = &setup,
                   .input = to_program.read_end,
                   .output = from_program.write_end,
                   .errors = errors_pipe.write_end,
                   .limits = &limits,
                   .exec_error = 0};
  // The child shares the judge's memory until its exec, as a spawn does, while this thread
  // waits: no copy of the judge's page tables (a fork costs a case a third of a millisecond and
  // stalls the other workers' page faults meanwhile). It starts with every signal blocked, so
  // that none of the judge's handlers runs in it. Its stack is this thread's own, used by no
  // one else while it waits.
  alignas(16) static thread_local std::byte child_stack[64 * 1024];
  sigset_t all{};
  sigset_t before{};
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::clone(child_main, child_stack + sizeof child_stack,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, &given);
  const int clone_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  close_handle(to_program.read_end);
  close_handle(from_program.write_end);
  close_handle(errors_pipe.write_end);
  if (pid < 0) {
    started.error = clone_error;
    close_all();
    return started;
  }
  // The child has made its exec, or ended with the reason it could not.
  if (given.exec_error != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    started.error = given.exec_error;
    close_all();
    return started;
  }
  // The exec has happened, so its session, and with it its process group, exists.
  group_started(pid);
  started.pid = pid;
  started.input = to_program.write_end;
  started.output = from_program.read_end;
  started.errors = errors_pipe.read_end;
  return started;
}

void close_started(Started& started) {
  close_handle(started.input);
  close_handle(started.output);
  close_handle(started.errors);
}

// Kills what `started` runs and everything it started; reaps it: its wait status.
int end_started(const Started& started) {
  ::kill(-started.pid, SIGKILL);
  int wait_status = 0;
  while (::waitpid(started.pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  group_ended(started.pid);
  return wait_status;
}

}  // namespace

int start_error(const std::vector<std::string>& command, const std::string& folder) {
  Started started = start_program(launch_outside(command, folder), RunLimits{}, nullptr);
  if (started.error == 0) end_started(started);
  close_started(started);
  return started.error;
}

ProgramRun run_program(const Launch& launch, const Dialogue& dialogue, const RunLimits& limits,
                       CaseGroup* group) {
  ProgramRun run;
  Started started = start_program(launch, limits, group);
  if (started.error != 0) {
    if (group != nullptr) ready_for_next(*group);
    run.start_error = started.error;
    return run;
  }
  const pid_t pid = started.pid;
  const auto start = started.start;

  // The input stays open, so that a program that reads on waits, unless the dialogue ends it.
  set_non_blocking(started.input);
  set_non_blocking(started.output);
  set_non_blocking(started.errors);
  std::string_view pending = dialogue.typed;
  std::size_t typed = 0;
  const auto type_pending = [&] {
    typed += type_some(started.input, pending);
    if (pending.empty() && dialogue.then_end) close_handle(started.input);
  };
  type_pending();

  int ended_handle = process_handle(pid);
  const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(limits.seconds));
  bool output_open = true;
  bool errors_open = true;
  // The program's output is taken a tick at a time while it comes slowly, so that its many
  // small writes do not each wake the judge (a pipe wakes its reader only when it was empty);
  // at once while it comes faster than a tick takes it. While the final Enter waits, output
  // that comes is taken a short tick at a time, and once it stops, as soon as more comes.
  bool coming_fast = false;
  bool quiet = false;  // the last turn brought no output
  bool enter_due = !dialogue.closing.empty();
  std::size_t closing_from = 0;  // where the search for the closing text goes on
  std::optional<std::chrono::steady_clock::time_point> closing_at;  // when it was first seen
  long long look_microseconds = first_look_microseconds;
  auto last_output_at = start;  // where what a program waits at cannot be seen, quiet this long
  for (;;) {
    if (has_ended(pid)) {
      run.end = RunEnd::exited;
      break;
    }
    if (run.output.size() > limits.output_bytes) {
      run.end = RunEnd::output_limit;
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      run.end = RunEnd::time_limit;
      run.waiting = what_it_waits_at(pid, started.input, typed,
                                     run.final_enter != FinalEnter::not_typed, run.output);
      break;
    }
    if (enter_due && pending.empty()) {
      if (!closing_at) {
        if (run.output.find(dialogue.closing, closing_from) != std::string::npos) {
          closing_at = now;
        } else if (run.output.size() >= dialogue.closing.size()) {
          closing_from = run.output.size() - dialogue.closing.size() + 1;
        }
      }
      // Typed once it waits to read after the closing text, as a person at the console types
      // it; where waiting cannot be seen, or a program that waits in another way is not seen
      // waiting soon, typed anyway. Typed, too, to one that waits to read before the closing
      // text is seen, whose output is still in its buffers (or another's, down a pipe): it
      // writes nothing more until it gets a line (where that cannot be seen, once its output has
      // been quiet as long as the grace).
      bool type_enter = false;
      if (closing_at) {
        type_enter = waits_after_reading(pid, started.input) != InputWait::not_reading ||
                     now - *closing_at >= enter_grace;
      } else if (quiet) {
        const InputWait wait = input_wait(pid, started.input);
        type_enter = wait == InputWait::reading ||
                     (wait == InputWait::unknown && now - last_output_at >= enter_grace);
      }
      if (type_enter) {
        pending = final_line;
        type_pending();
        run.final_enter = FinalEnter::unread;
        enter_due = false;
      }
    }
    const bool watch_output = coming_fast || (enter_due && quiet);
    long long wait =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count() + 1;
    wait = std::min<long long>(wait, ended_handle < 0 ? 5000 : output_tick_microseconds);
    if (enter_due && closing_at) {
      wait = std::min(wait, look_microseconds);
      look_microseconds = std::min(2 * look_microseconds, output_tick_microseconds);
    } else if (enter_due && !quiet) {
      wait = std::min(wait, enter_tick_microseconds);
    }
    pollfd watched[4] = {{watch_output && output_open ? started.output : -1, POLLIN, 0},
                         {watch_output && errors_open ? started.errors : -1, POLLIN, 0},
                         {ended_handle, POLLIN, 0},
                         {pending.empty() ? -1 : started.input, POLLOUT, 0}};
    const int ready = wait_for(watched, 4, wait);
    if (ready < 0 && errno != EINTR) break;
    if (!pending.empty()) type_pending();
    const std::size_t had = run.output.size();
    if (output_open) {
      output_open = read_available(started.output, run.output, limits.output_bytes + 1);
    }
    if (errors_open) errors_open = read_available(started.errors, run.errors, kept_standard_error);
    coming_fast = run.output.size() - had >= fast_output_bytes;
    quiet = run.output.size() == had;
    if (!quiet) last_output_at = std::chrono::steady_clock::now();
  }
  // Nothing it started outlives the run; then what is already in the pipes is taken.
  const int wait_status = end_started(started);
  run.seconds = seconds_since(start);
  if (group != nullptr) run.limit_passed = limit_passed(ready_for_next(*group), limits);
  if (run.end == RunEnd::exited) {
    read_available(started.output, run.output, limits.output_bytes + 1);
    if (run.output.size() > limits.output_bytes) run.end = RunEnd::output_limit;
  }
  read_available(started.errors, run.errors, kept_standard_error);
  if (run.final_enter == FinalEnter::unread && started.input >= 0 &&
      unread_input(started.input) == 0) {
    run.final_enter = FinalEnter::read;
  }
  if (run.end == RunEnd::exited) {
    if (WIFSIGNALED(wait_status)) {
      run.end = RunEnd::signaled;
      run.signal = WTERMSIG(wait_status);
      if (run.signal == SIGXFSZ && run.limit_passed.empty()) {
        run.limit_passed = "the limit of " + mebibytes(limits.write_bytes) + " on a file it writes";
      }
    } else {
      run.status = WEXITSTATUS(wait_status);
      if (launch.sandboxed && signal_of_sandbox_status(run.status) != 0) {
        run.end = RunEnd::signaled;
        run.signal = signal_of_sandbox_status(run.status);
        run.signal_as_status = true;
      }
    }
  }
  close_handle(ended_handle);
  close_started(started);
  return run;
}

}  // namespace pascals::judge
