#pragma once

#include <string>
#include <string_view>

#include "comparison/line_records.h"

// The records described in the scanner's terms, for the explanations.
namespace pascals::comparison {

// Where a symbol stands and what it is made of: "line 4, columns 9-10, `:=`".
void append_symbol_place(std::string& out, std::string_view source, const SymbolRecord& symbol);

// What the scanner keeps of a symbol, after its name: ", value 42", ", character code 120",
// ", 4 characters kept: `it's`", ", kept as `abcdefghij`"; nothing for a fixed symbol.
void append_symbol_value(std::string& out, std::string_view source, const KeptRecord& kept);

// A mark and what it means: "a mark ^21 (number literal out of range) for column 23".
void append_mark(std::string& out, const MarkRecord& mark);

// A mark's number and its meaning: "^24 (character that begins no symbol)".
void append_mark_number(std::string& out, int number);

// A number literal's parts, as the scanner counts them for its limits.
inline constexpr int max_integer_digits = 15;
struct LiteralParts {
  int integer_digits = 0;       // leading zeros included
  bool integer_passes = false;  // more than 15 digits, or above 2147483647
  long long scale = 0;          // its integer digits (0 when they pass) plus its exponent, less its
                                // fraction digits
};
LiteralParts literal_parts(std::string_view literal);

// The source bytes a symbol is made of.
std::string_view symbol_bytes(std::string_view source, const SymbolRecord& symbol);

}  // namespace pascals::comparison
