#include "judge/waiting.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>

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

// Whether `pid` is blocked in a read of its file descriptor 0.
bool reads_standard_input(int pid) {
  std::ifstream syscall_file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first_argument;
  if (!(syscall_file >> number >> first_argument)) return false;
  return number == SYS_read && std::stoul(first_argument, nullptr, 16) == 0;
}

// Whether `pid` or any process under it is blocked reading its standard input.
bool tree_reads_standard_input(int pid) {
  std::vector<int> pending{pid};
  // Bounded: a program that forks without end does not keep the judge here.
  for (std::size_t seen = 0; !pending.empty() && seen < 1000; ++seen) {
    const int next = pending.back();
    pending.pop_back();
    if (reads_standard_input(next)) return true;
    for (const int child : children_of(next)) pending.push_back(child);
  }
  return false;
}

}  // namespace

std::string what_it_waits_at(int pid, int input, std::size_t dialogue_size,
                             std::string_view output) {
  int unread = -1;
  if (::ioctl(input, FIONREAD, &unread) != 0) unread = -1;
  std::ostringstream text;
  if (tree_reads_standard_input(pid)) {
    if (unread == 0) {
      text
          << "it was waiting for input after reading the whole dialogue (the name and both Enters)";
    } else {
      text << "it was waiting for input with " << unread << " of the dialogue's " << dialogue_size
           << " bytes still unread";
    }
  } else {
    text << "it was not waiting for input (running, or waiting for something else)";
    if (unread >= 0) {
      text << "; it had read " << dialogue_size - static_cast<std::size_t>(unread) << " of the "
           << dialogue_size << " bytes typed";
    }
  }
  text << "; its output "
       << (output.find(" Source completed") != std::string_view::npos ? "already held"
                                                                      : "did not hold")
       << " \" Source completed\"";
  return text.str();
}

}  // namespace pascals::judge
