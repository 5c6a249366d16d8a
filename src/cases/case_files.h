#pragma once

#include <string>
#include <string_view>
#include <utility>

// Whole files read and written for the cases, a failure thrown as std::runtime_error naming the
// file and the system's reason.
namespace pascals::cases {

// Closes the descriptor however the function holding it ends.
struct Descriptor {
  explicit Descriptor(int opened) : handle(opened) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  // The descriptor, no longer closed here.
  int release() { return std::exchange(handle, -1); }
  int handle;
};

// Every byte of the regular file at `path`.
std::string read_case_file(const std::string& path);

// What the file at `path` holds to be typed at the prompt: its bytes without the one line end (LF
// or CR LF) that may end them. A CR or LF left in them is an error: Enter ends the name.
std::string read_typed_name(const std::string& path);

// A file at `path` holding exactly `bytes`, created or emptied first.
void write_case_file(const std::string& path, std::string_view bytes);

// A file `name` in the folder open at `folder` (`path` in messages) holding exactly `bytes`: a
// new file, renamed over the name, so that an earlier file there is replaced, never written
// through. A symbolic link, a file that is not regular and a file with other hard links found at
// the name are refused.
void replace_case_file(int folder, const std::string& name, const std::string& path,
                       std::string_view bytes);

// The error thrown for `path`: "<what> <path>: <the system's text for error_number>".
[[noreturn]] void throw_file_error(std::string_view what, const std::string& path,
                                   int error_number);

}  // namespace pascals::cases
