#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace pascals {

// The error number kept in io_error for a failed read or open, from the system's error code.
std::uint16_t map_system_error(int error_code);

// As map_system_error, but a missing file whose directory is missing too gives 3, not 2; so does
// a name ending in a slash when nothing of that name exists.
std::uint16_t map_open_error(int error_code, const char* name);

// A write to standard output that fails or takes fewer bytes than were handed over.
inline constexpr std::uint16_t write_failed = 101;

// A directory named as the source is refused as access is.
inline constexpr std::uint16_t access_refused = 5;

}  // namespace pascals
