#include "judge/command_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// The first line of the file at `path` when it is a script's ("#!"), split at blanks: the
// interpreter and its arguments. Empty for any other file, for one that cannot be read, and for
// a line longer than the system reads, which only the system can judge.
std::vector<std::string> script_line(const std::string& path) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  char head[256];
  const ssize_t got = ::read(file, head, sizeof head);
  ::close(file);
  std::string_view line(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  if (!line.starts_with("#!")) return {};
  const std::size_t end = line.find('\n');
  if (end == std::string_view::npos) return {};
  line = line.substr(2, end - 2);
  std::vector<std::string> words;
  for (;;) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return words;
    line.remove_prefix(first);
    const std::size_t last = std::min(line.find_first_of(" \t\r"), line.size());
    words.emplace_back(line.substr(0, last));
    line.remove_prefix(last);
  }
}

// Whether the file at `path`, when it is a script, names an interpreter that exists and may be
// executed; if not, `error` says why. Checked without running anything.
bool interpreter_runs(const std::string& path, int& error) {
  const std::vector<std::string> line = script_line(path);
  return line.empty() || is_executable(line.front(), error);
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

std::vector<std::string> interpreters_of(const std::string& path) {
  std::vector<std::string> interpreters;
  std::string script = path;
  // Bounded: a script may name itself, as the system would refuse.
  for (int depth = 0; depth < 4; ++depth) {
    std::vector<std::string> line = script_line(script);
    if (line.empty()) break;
    std::string next = line.front();
    // "#!/usr/bin/env [-S] NAME" starts NAME as found on PATH.
    if (next.ends_with("/env")) {
      interpreters.push_back(next);
      const auto name = std::find_if(line.begin() + 1, line.end(), [](const std::string& word) {
        return !word.starts_with('-');
      });
      if (name == line.end()) break;
      int error = 0;
      next = command_path(*name, error);
      if (next.empty()) break;
    }
    interpreters.push_back(next);
    script = next;
  }
  return interpreters;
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
