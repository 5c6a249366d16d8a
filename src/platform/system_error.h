#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace pascals {

// The error number kept in io_error for a failed read or open, from the system's error code.
std::uint16_t map_system_error(int error_code);

// As map_system_error, but a missing file whose directory is missing too gives 3, not 2; so does
// a name ending in a slash when nothing of that name exists.
std::uint16_t map_open_error(int error_code, const char* name);

// Memory that cannot be had, in the system's own number (12 on Linux, 8 on Windows).
inline std::uint16_t out_of_memory_error() {
  return map_system_error(platform::out_of_memory);
}

// A line of more positions than a column can count, in the system's own number for a value too
// large for its type (75 on Linux).
inline std::uint16_t line_too_long_error() {
  return map_system_error(platform::value_too_large);
}

// A write to standard output that fails or takes fewer bytes than were handed over.
inline constexpr std::uint16_t write_failed = 101;

// A directory named as the source is refused as access is.
inline constexpr std::uint16_t access_refused = 5;

}  // namespace pascals
