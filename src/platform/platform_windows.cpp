#include <windows.h>

#include "platform/platform.h"

namespace pascals::platform {

Handle standard_input() {
  return GetStdHandle(STD_INPUT_HANDLE);
}
Handle standard_output() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

int write_all(Handle handle, const void* data, std::size_t size) {
  DWORD written = 0;
  const BOOL done = WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
  return done != 0 && written == size ? 0 : 1;
}

long read_some(Handle handle, void* data, std::size_t size) {
  DWORD count = 0;
  if (ReadFile(handle, data, static_cast<DWORD>(size), &count, nullptr) != 0) {
    return static_cast<long>(count);
  }
  const DWORD error = GetLastError();
  // The writer of a pipe has closed it: the end of the data, as 0 bytes are.
  if (error == ERROR_BROKEN_PIPE) return 0;
  return -static_cast<long>(error);
}

Opened open_for_reading(const char* name) {
  // Exclusive use (no sharing), a handle that child processes may inherit, never a new file.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE handle = CreateFileA(name, GENERIC_READ, 0, &inheritable, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    return Opened{no_handle, static_cast<int>(GetLastError())};
  }
  return Opened{handle};
}

void close_handle(Handle handle) {
  CloseHandle(handle);
}

// CreateFileA does not open a directory at all (it is refused with access denied), so no handle
// of the program's is one.
FileKind file_kind(Handle /*handle*/) {
  return {};
}

bool is_character_device(Handle handle) {
  return GetFileType(handle) == FILE_TYPE_CHAR;
}

// A write to a closed pipe fails with an error code; there are no signals to ignore.
void ignore_write_signals() {}

void end_process(int status) {
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace pascals::platform
