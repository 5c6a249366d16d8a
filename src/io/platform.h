#pragma once

#include <cstddef>

// The thin layer over the host's system calls. Every result is plain: a count or a handle, or a
// negative errno. Interrupted calls are retried here, so callers never see EINTR.
namespace pascals::platform {

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;

// One read request of up to `size` bytes: the count delivered (0 at the end of the data), or
// -errno.
long read_some(int handle, void* data, std::size_t size);

// Hands over all `size` bytes, continuing short writes: 0, or the errno of the failed write.
int write_all(int handle, const void* data, std::size_t size);

// Opens an existing file for reading only: the handle, or -errno.
int open_for_reading(const char* name);

void close_handle(int handle);

bool is_directory(int handle);
bool is_character_device(int handle);

// Whether `name` names something that exists (following links).
bool path_exists(const char* name);

// A write to a closed pipe then fails with EPIPE instead of ending the process.
void ignore_broken_pipe();

[[noreturn]] void end_process(int status);

}  // namespace pascals::platform
