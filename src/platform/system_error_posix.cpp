#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "platform/system_error.h"

namespace pascals {

namespace {
constexpr std::uint16_t file_not_found = 2;
constexpr std::uint16_t path_not_found = 3;
constexpr std::uint16_t too_many_open_files = 4;
constexpr std::uint16_t read_fault = 162;

// Whether the directory that `name` names a file in, or names itself by a trailing slash, is
// missing. A name without a slash is in the current directory, which exists. The directory's
// name is copied to the stack: this runs on the way to a report, where memory may be short.
bool directory_is_missing(const char* name) {
  const std::string_view path = name;
  std::size_t end = path.size();
  if (end == 0) return false;
  if (path[end - 1] != '/') {  // a file's name: keep its directory part
    while (end > 0 && path[end - 1] != '/') --end;
    if (end == 0) return false;
  }
  while (end > 1 && path[end - 1] == '/') --end;  // "/" stays the root
  // The system refuses a longer name (ENAMETOOLONG) before it can say that none exists.
  std::array<char, PATH_MAX> directory;
  if (end >= directory.size()) return false;
  std::memcpy(directory.data(), name, end);
  directory[end] = '\0';
  return !platform::path_exists(directory.data());
}
}  // namespace

std::uint16_t map_system_error(int error_code) {
  switch (error_code) {
    case ENOENT:
      return file_not_found;
    case ENOTDIR:
      return path_not_found;
    case EACCES:
    case EPERM:
      return access_refused;
    case EMFILE:
    case ENFILE:
      return too_many_open_files;
    case EIO:
      return read_fault;
    default:
      return static_cast<std::uint16_t>(error_code);
  }
}

std::uint16_t map_open_error(int error_code, const char* name) {
  if (error_code == ENOENT) {
    if (directory_is_missing(name)) return path_not_found;
  }
  return map_system_error(error_code);
}

}  // namespace pascals
