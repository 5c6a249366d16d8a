#include <windows.h>

#include <array>
#include <cstring>

#include "platform/platform.h"

namespace pascals::platform {

namespace {
constexpr unsigned char ctrl_z = 26;

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}
}  // namespace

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
    // A console line that starts with Ctrl-Z ends what is typed: Windows itself hands over no
    // bytes for it, where Wine hands over the line.
    if (count > 0 && *static_cast<const unsigned char*>(data) == ctrl_z && is_console(handle)) {
      return 0;
    }
    return static_cast<long>(count);
  }
  const DWORD error = GetLastError();
  // The writer of a pipe has closed it: the end of the data, as 0 bytes are.
  if (error == ERROR_BROKEN_PIPE) return 0;
  return -static_cast<long>(error);
}

namespace {
// The longest name open_source passes, with its NUL: no code page gives more UTF-16 units than
// bytes.
using WideName = std::array<wchar_t, 256>;

// A name typed at a console holds the bytes of the console's input code page, which CreateFileA
// would read in the ANSI code page (an e acute typed in code page 437 is 0x82, which 1252 reads as
// a low quotation mark): as UTF-16 it names the characters typed, also those the ANSI code page
// lacks. False when standard input is no console (a name from a file or pipe stays bytes in the
// ANSI code page) or the bytes do not convert.
bool typed_at_console(const char* name, WideName& wide) {
  if (!is_console(GetStdHandle(STD_INPUT_HANDLE))) return false;
  const UINT typed_page = GetConsoleCP();
  return typed_page != 0 && MultiByteToWideChar(typed_page, 0, name, -1, wide.data(),
                                                static_cast<int>(wide.size())) > 0;
}
}  // namespace

Opened open_for_reading(const char* name) {
  // Exclusive use (no sharing), a handle that child processes may inherit, never a new file.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  WideName wide{};
  const HANDLE handle = typed_at_console(name, wide)
                            ? CreateFileW(wide.data(), GENERIC_READ, 0, &inheritable, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr)
                            : CreateFileA(name, GENERIC_READ, 0, &inheritable, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    return Opened{no_handle, static_cast<int>(GetLastError())};
  }
  return Opened{handle};
}

void close_handle(Handle handle) {
  CloseHandle(handle);
}

// CreateFileA and CreateFileW do not open a directory at all (it is refused with access denied), so
// no handle of the program's is one.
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
