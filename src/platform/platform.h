#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The thin layer over the host's system calls: platform_posix.cpp or platform_windows.cpp, the
// one the build picks for its host; the handle's type below is the only other choice of host. Every
// result is plain: a count, a handle, or the system's error code. A request on a non-blocking
// stream that is not ready waits until it is, so callers never see EAGAIN; interrupted calls are
// retried, so they never see EINTR either.
#if defined(_WIN32)
namespace pascals::platform {

using Handle = void*;  // the system's HANDLE
// INVALID_HANDLE_VALUE, which is this very cast.
inline const Handle no_handle = reinterpret_cast<Handle>(std::intptr_t{-1});  // NOLINT

Handle standard_input();
Handle standard_output();

// Typed names take either separator; the system's is the backslash.
inline constexpr char separator = '\\';
inline constexpr char other_separator = '/';

// The system's code for running out of memory: ERROR_NOT_ENOUGH_MEMORY.
inline constexpr int out_of_memory = 8;
// The system's code for a count too large for its type: ERROR_ARITHMETIC_OVERFLOW.
inline constexpr int value_too_large = 534;

// One write request: 0 when it took every byte; not 0 when it failed or took fewer.
int write_all(Handle handle, const void* data, std::size_t size);

}  // namespace pascals::platform
#else
#include <unistd.h>

#include <cerrno>

namespace pascals::platform {

using Handle = int;
inline constexpr Handle no_handle = -1;
constexpr Handle standard_input() {
  return 0;
}
constexpr Handle standard_output() {
  return 1;
}

inline constexpr char separator = '/';
inline constexpr char other_separator = '\\';

inline constexpr int out_of_memory = ENOMEM;
inline constexpr int value_too_large = EOVERFLOW;

// One write request: the count taken, or -errno (EINTR and EAGAIN included: write_rest handles
// them).
inline long write_some(Handle handle, const void* data, std::size_t size) {
  const ssize_t result = ::write(handle, data, size);
  return result < 0 ? -errno : static_cast<long>(result);
}

// Continues a write that took `written` of `size` bytes (or failed, with -errno), waiting for a
// non-blocking stream to be ready where it must.
int write_rest(Handle handle, const void* data, std::size_t size, long written);

// Hands over all `size` bytes, continuing short writes: 0, or the errno of the failed write.
// One write request when it takes everything, as it does for every statement of the listing.
inline int write_all(Handle handle, const void* data, std::size_t size) {
  const long written = write_some(handle, data, size);
  if (written == static_cast<long>(size)) [[likely]] {
    return 0;
  }
  return write_rest(handle, data, size, written);
}

// Whether `name` names something that exists (following links).
bool path_exists(const char* name);

}  // namespace pascals::platform
#endif

namespace pascals::platform {

// One read request of up to `size` bytes: the count delivered (0 at the end of the data), or
// minus the system's error code.
long read_some(Handle handle, void* data, std::size_t size);

// An existing file opened for reading only (on POSIX hosts closed on exec): its handle, or
// `error`, the system's code.
struct Opened {
  Handle handle = no_handle;
  int error = 0;
};
Opened open_for_reading(const char* name);

void close_handle(Handle handle);

// What an opened file is: a directory or not, or the system's error code when that cannot be
// told.
struct FileKind {
  bool directory = false;
  int error = 0;
};
FileKind file_kind(Handle handle);
bool is_character_device(Handle handle);

// A write to a closed pipe or past the file-size limit then fails like any other instead of
// ending the process.
void ignore_write_signals();

[[noreturn]] void end_process(int status);

// The calls that enclose the function of a failed statement, from `failed_call` (the return
// address into it that caller_address gave), innermost first and ending with the call of the main
// routine, each as the address of the call instruction relative to the program file's load address:
// stable from run to run, and what a symbolizer takes. Returns how many were stored in `places`; 0
// where the host cannot walk its stack.
#if defined(__EMSCRIPTEN__)
// Inline, so that the failed call's address is never asked for: in the browser that would need
// emscripten's offset converter, and there is no chain to find anyway.
inline int collect_call_chain(std::span<std::uint32_t> /*places*/, std::uintptr_t /*failed_call*/) {
  return 0;
}
[[gnu::always_inline]] inline std::uintptr_t caller_address() {
  return 0;
}
#else
int collect_call_chain(std::span<std::uint32_t> places, std::uintptr_t failed_call);
// The return address of the function this is inlined into: where its caller goes on.
[[gnu::always_inline]] inline std::uintptr_t caller_address() {
  return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}
#endif

}  // namespace pascals::platform
