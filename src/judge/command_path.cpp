#include "judge/command_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pascals::judge {
namespace {

// Whether `path` is a regular file this process may execute; if not, `error` says why.
bool is_executable(const std::string& path, int& error) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    error = errno;
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : EACCES;
    return false;
  }
  if (::access(path.c_str(), X_OK) != 0) {
    error = errno;
    return false;
  }
  return true;
}

// Whether the file at `path`, when it is a script ("#!"), names an interpreter that exists and
// may be executed; if not, `error` says why. Checked without running anything.
bool interpreter_runs(const std::string& path, int& error) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return true;  // executable but unreadable: only the system can tell
  char head[256];
  const ssize_t got = ::read(file, head, sizeof head);
  ::close(file);
  const std::string_view line(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  if (!line.starts_with("#!")) return true;
  const std::size_t first = line.find_first_not_of(" \t", 2);
  if (first == std::string_view::npos) return true;
  const std::size_t end = line.find_first_of(" \t\r\n", first);
  if (end == std::string_view::npos) return true;  // longer than the system reads: let it tell
  return is_executable(std::string(line.substr(first, end - first)), error);
}

std::string absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::string folder(4096, '\0');
  if (::getcwd(folder.data(), folder.size()) == nullptr) return path;
  folder.resize(folder.find('\0'));
  return folder + "/" + path;
}

}  // namespace

std::string argument_path(const std::string& argument) {
  struct stat status {};
  if (argument.empty() || argument.starts_with('/') || argument.starts_with('-') ||
      ::stat(argument.c_str(), &status) != 0) {
    return argument;
  }
  return absolute(argument);
}

std::string command_path(const std::string& command, int& error) {
  error = ENOENT;
  if (command.empty()) return {};
  if (command.find('/') != std::string::npos) {
    const std::string path = absolute(command);
    return is_executable(path, error) && interpreter_runs(path, error) ? path : std::string();
  }
  const char* const search = std::getenv("PATH");
  std::string_view folders = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    // An empty entry is the current folder.
    std::string candidate =
        absolute((folder.empty() ? std::string(".") : std::string(folder)) + "/" + command);
    int candidate_error = 0;
    if (is_executable(candidate, candidate_error)) {
      return interpreter_runs(candidate, error) ? candidate : std::string();
    }
    if (candidate_error != ENOENT) error = candidate_error;
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

}  // namespace pascals::judge
