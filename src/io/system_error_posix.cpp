#include <array>
#include <cerrno>
#include <cstring>

#include "io/platform.h"
#include "io/system_error.h"
#include "io/text_streams.h"

namespace pascals {

namespace {
constexpr std::uint16_t file_not_found = 2;
constexpr std::uint16_t path_not_found = 3;
constexpr std::uint16_t too_many_open_files = 4;
constexpr std::uint16_t read_fault = 162;

// Whether the directory that `name` names a file in, or names itself by a trailing slash, is
// missing. A name without a slash is in the current directory, which exists.
bool directory_is_missing(const char* name) {
  std::array<char, max_source_name + 1> directory{};
  const std::size_t length = std::strlen(name);
  if (length == 0 || length >= directory.size()) return false;
  std::memcpy(directory.data(), name, length);
  std::size_t end = length;
  if (directory[end - 1] != '/') {  // a file's name: keep its directory part
    while (end > 0 && directory[end - 1] != '/') --end;
    if (end == 0) return false;
  }
  while (end > 1 && directory[end - 1] == '/') --end;  // "/" stays the root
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

int system_error_code(int number) {
  switch (number) {
    case path_not_found:
      return ENOTDIR;
    case access_refused:
      return EACCES;
    case too_many_open_files:
      return EMFILE;
    case read_fault:
      return EIO;
    default:
      return number;  // 2 is ENOENT, and every other number is the system's own
  }
}

std::uint16_t map_open_error(int error_code, const char* name) {
  if (error_code == ENOENT) {
    if (directory_is_missing(name)) return path_not_found;
  }
  return map_system_error(error_code);
}

}  // namespace pascals
