#pragma once

#include <string>
#include <string_view>

#include "pascals/records.h"

// The records as JSON Lines: one object per line, its keys in a fixed order. Every line is valid
// JSON whatever the source holds: text bytes 128..255 are the code points U+0080..U+00FF, control
// characters are escaped, and a real too large for a double is the string "Infinity".
namespace pascals {

// Appends the line of a symbol's record; with a `file`, the object names it too.
void append_symbol_line(std::string& out, const SymbolRecord& record, std::string_view file = {});

// Appends the line of a mark's record.
void append_mark_line(std::string& out, const MarkRecord& record, std::string_view file = {});

}  // namespace pascals
