#pragma once

#include <string>
#include <string_view>

// Whole files read and written for the cases, a failure thrown as std::runtime_error naming the
// file and the system's reason.
namespace pascals::cases {

// Every byte of the regular file at `path`.
std::string read_case_file(const std::string& path);

// A file at `path` holding exactly `bytes`, created or emptied first.
void write_case_file(const std::string& path, std::string_view bytes);

// The error thrown for `path`: "<what> <path>: <the system's text for error_number>".
[[noreturn]] void throw_file_error(std::string_view what, const std::string& path,
                                   int error_number);

}  // namespace pascals::cases
