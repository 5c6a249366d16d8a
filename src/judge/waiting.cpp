#include "judge/waiting.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pascals::judge {
namespace {

// The processes `pid` started, from every thread's list of children.
std::vector<int> children_of(int pid) {
  std::vector<int> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* const listing = ::opendir(tasks.c_str());
  if (listing == nullptr) return children;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream list(tasks + "/" + entry->d_name + "/children");
    for (int child = 0; list >> child;) children.push_back(child);
  }
  ::closedir(listing);
  return children;
}

// The start of the file at `path`, read into `buffer` with one read: its length, or -1.
ssize_t read_start(const std::string& path, char* buffer, std::size_t size) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  const ssize_t got = ::read(file, buffer, size - 1);
  ::close(file);
  if (got >= 0) buffer[got] = '\0';
  return got;
}

// Whether `pid` is blocked in a read of its file descriptor 0; unknown where its system call
// cannot be read (another user's process, without the right to trace it). A process still on
// a processor is not, and is not asked: the system would wait for it to leave it.
InputWait reads_standard_input(int pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  char text[512];
  if (read_start(folder + "/stat", text, sizeof text) > 0) {
    const char* const state = std::strrchr(text, ')');
    if (state != nullptr && state[1] == ' ' && state[2] == 'R') return InputWait::not_reading;
  }
  if (read_start(folder + "/syscall", text, sizeof text) <= 0) return InputWait::unknown;
  if (std::strncmp(text, "running", 7) == 0) return InputWait::not_reading;
  // The call's number, then its first argument: "0 0x0 ..." is a read of descriptor 0.
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  const bool reading = end != text && number == SYS_read && std::strncmp(end, " 0x0 ", 5) == 0;
  return reading ? InputWait::reading : InputWait::not_reading;
}

// Whether `pid` or any process under it is blocked reading its standard input.
InputWait tree_reads_standard_input(int pid) {
  std::vector<int> pending{pid};
  bool shown = false;
  // Bounded: a program that forks without end does not keep the judge here.
  for (std::size_t seen = 0; !pending.empty() && seen < 1000; ++seen) {
    const int next = pending.back();
    pending.pop_back();
    const InputWait wait = reads_standard_input(next);
    if (wait == InputWait::reading) return wait;
    shown = shown || wait == InputWait::not_reading;
    for (const int child : children_of(next)) pending.push_back(child);
  }
  return shown ? InputWait::not_reading : InputWait::unknown;
}

// The bytes typed and not yet read, or -1 where the pipe does not say.
int unread_bytes(int input) {
  int unread = -1;
  if (::ioctl(input, FIONREAD, &unread) != 0) unread = -1;
  return unread;
}

}  // namespace

InputWait waits_after_reading(int pid, int input) {
  if (unread_bytes(input) != 0) return InputWait::not_reading;
  char text[512];
  if (read_start("/proc/" + std::to_string(pid) + "/stat", text, sizeof text) <= 0) {
    return InputWait::unknown;
  }
  const char* const state = std::strrchr(text, ')');
  if (state == nullptr || state[1] != ' ') return InputWait::unknown;
  return state[2] == 'S' || state[2] == 'D' ? InputWait::reading : InputWait::not_reading;
}

InputWait input_wait(int pid, int input) {
  if (unread_bytes(input) > 0) return InputWait::not_reading;
  return tree_reads_standard_input(pid);
}

std::string what_it_waits_at(int pid, int input, std::size_t typed, bool final_enter_typed,
                             std::string_view output) {
  const int unread = unread_bytes(input);
  const char* const dialogue = final_enter_typed
                                   ? "the name and both Enters"
                                   : "the name and Enter; the final Enter was not typed";
  std::ostringstream text;
  if (tree_reads_standard_input(pid) == InputWait::reading) {
    if (unread == 0) {
      text << "it was waiting for input after reading all that was typed (" << dialogue << ")";
    } else {
      text << "it was waiting for input with " << unread << " of the " << typed
           << " bytes typed still unread";
    }
  } else {
    text << "it was not waiting for input (running, or waiting for something else)";
    if (unread >= 0) {
      text << "; it had read " << typed - static_cast<std::size_t>(unread) << " of the " << typed
           << " bytes typed (" << dialogue << ")";
    }
  }
  text << "; its output "
       << (output.find(" Source completed") != std::string_view::npos ? "already held"
                                                                      : "did not hold")
       << " \" Source completed\"";
  return text.str();
}

}  // namespace pascals::judge
