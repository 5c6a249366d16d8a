#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "state/hot_path.h"

// The thin layer over the host's system calls. Every result is plain: a count or a handle, or a
// negative errno. Interrupted calls are retried here, so callers never see EINTR, and a request
// on a non-blocking stream that is not ready waits until it is, so callers never see EAGAIN.
namespace pascals::platform {

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;

// One read request of up to `size` bytes: the count delivered (0 at the end of the data), or
// -errno.
long read_some(int handle, void* data, std::size_t size);

// One write request: the count taken, or -errno (EINTR and EAGAIN included: write_rest handles
// them).
PASCALS_HOT_PATH long write_some(int handle, const void* data, std::size_t size) {
  const ssize_t result = ::write(handle, data, size);
  return result < 0 ? -errno : static_cast<long>(result);
}

// Continues a write that took `written` of `size` bytes (or failed, with -errno), waiting for a
// non-blocking stream to be ready where it must.
int write_rest(int handle, const void* data, std::size_t size, long written);

// Hands over all `size` bytes, continuing short writes: 0, or the errno of the failed write.
// One write request when it takes everything, as it does for every statement of the listing.
PASCALS_HOT_PATH int write_all(int handle, const void* data, std::size_t size) {
  const long written = write_some(handle, data, size);
  if (written == static_cast<long>(size)) [[likely]] {
    return 0;
  }
  return write_rest(handle, data, size, written);
}

// Opens an existing file for reading only: the handle, or -errno.
int open_for_reading(const char* name);

void close_handle(int handle);

bool is_directory(int handle);
bool is_character_device(int handle);

// Whether `name` names something that exists (following links).
bool path_exists(const char* name);

// A write to a closed pipe (EPIPE) or past the file-size limit (EFBIG) then fails like any other
// instead of ending the process.
void ignore_write_signals();

[[noreturn]] void end_process(int status);

}  // namespace pascals::platform
