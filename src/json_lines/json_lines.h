#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pascals/records.h"

// The records as JSON Lines: one object per line, its keys in a fixed order. Every line is valid
// JSON whatever the source holds: text bytes 128..255 are the code points U+0080..U+00FF, control
// characters are escaped, and a real too large for a double is the string "Infinity".
namespace pascals {

// The most bytes a line takes when it names a file of `file_length` bytes (0: none), whatever
// its record: every byte of the name may take six, and the rest stays below 900, a kept text of
// 79 bytes at six each included.
constexpr std::size_t max_line_size(std::size_t file_length) {
  return 1024 + 6 * file_length;
}

// Writes the line of a symbol's record at `at`, which has room for max_line_size(file.size())
// bytes, and returns where it ends; with a `file`, the object names it too.
char* write_symbol_line(char* at, const SymbolRecord& record, std::string_view file = {});

// Writes the line of a mark's record, as write_symbol_line does.
char* write_mark_line(char* at, const MarkRecord& record, std::string_view file = {});

// The lines, naming no file, appended to a string.
void append_symbol_line(std::string& out, const SymbolRecord& record);
void append_mark_line(std::string& out, const MarkRecord& record);

}  // namespace pascals
