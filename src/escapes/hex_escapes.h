#pragma once

#include <string>
#include <string_view>

// Bytes shown for people: printable ASCII as it is, every other byte as \x and two lowercase hex
// digits, so that no control byte reaches a terminal, a page or a report.
namespace pascals::escapes {

inline constexpr std::string_view hex_digits = "0123456789abcdef";

// Which bytes besides those outside printable ASCII a text shows escaped.
struct HexForm {
  // A text of several lines already written for people: LF kept, the backslash as it is.
  // Otherwise the backslash takes a backslash before it, so that every escape reads back as one.
  bool lines = false;
  // A byte that takes a backslash before it as the backslash does (not in `lines`); 0 for none.
  char quote = 0;
};

void append_hex_escaped_byte(std::string& out, unsigned char byte, HexForm form);

// Every byte of `bytes` as append_hex_escaped_byte writes it.
void append_hex_escaped(std::string& out, std::string_view bytes, HexForm form);

}  // namespace pascals::escapes
