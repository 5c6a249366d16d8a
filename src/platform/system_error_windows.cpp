#include <windows.h>

#include <cstring>

#include "platform/system_error.h"

namespace pascals {

namespace {
constexpr int first_device_error = ERROR_WRITE_PROTECT;  // 19, error number 150
constexpr int last_device_error = ERROR_GEN_FAILURE;     // 31, error number 162
constexpr std::uint16_t device_error_offset = 131;
constexpr std::uint16_t path_not_found = 3;
}  // namespace

std::uint16_t map_system_error(int error_code) {
  if (error_code >= first_device_error && error_code <= last_device_error) {
    return static_cast<std::uint16_t>(error_code + device_error_offset);
  }
  if (error_code == ERROR_SHARING_VIOLATION) return access_refused;
  return static_cast<std::uint16_t>(error_code);
}

std::uint16_t map_open_error(int error_code, const char* name) {
  // A name ending in a separator names a directory: when nothing of that name is found, the
  // directory on the path is missing.
  const std::size_t length = std::strlen(name);
  if (error_code == ERROR_FILE_NOT_FOUND && length > 0 && name[length - 1] == '\\') {
    return path_not_found;
  }
  return map_system_error(error_code);
}

}  // namespace pascals
