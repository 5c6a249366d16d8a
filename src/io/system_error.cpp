/*
 * Turns the system's error codes into the numbers kept in io_error. A failed open also gets a look
 * at the path, since ENOENT alone does not tell a missing file from a missing directory.
 */
#include "io/system_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "io/platform.h"

namespace pascals {

namespace {
constexpr std::uint16_t file_not_found = 2;
constexpr std::uint16_t path_not_found = 3;
constexpr std::uint16_t too_many_open_files = 4;
constexpr std::uint16_t read_fault = 162;

// The directory part of `name`, trailing slashes ignored; empty when the name has none.
std::string directory_of(const char* name) {
  std::string path(name);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // src/a.pas gives src, /a.pas gives /, and a.pas gives an empty string.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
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
    const std::string directory = directory_of(name);
    // With ENOENT for src/a.pas the result is 3 if src does not exist, otherwise 2. A name without
    // a directory part goes straight to 2.
    if (!directory.empty() && !platform::path_exists(directory.c_str())) return path_not_found;
  }
  return map_system_error(error_code);
}

}  // namespace pascals
