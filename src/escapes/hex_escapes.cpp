/*
 * Turns bytes into printable text one at a time, keeping no state between them, so a text appended
 * in pieces comes out the same as in one call.
 */
#include "escapes/hex_escapes.h"

namespace pascals::escapes {

void append_hex_escaped_byte(std::string& out, unsigned char byte, HexForm form) {
  if (form.lines && byte == '\n') {
    out += '\n';
  } else if (!form.lines && (byte == '\\' ||
                             (form.quote != 0 && byte == static_cast<unsigned char>(form.quote)))) {
    out += '\\';
    out += static_cast<char>(byte);
  } else if (byte >= 32 && byte < 127) {
    out += static_cast<char>(byte);
  } else {
    out += "\\x";
    // 0x1B becomes \x1b: the high half is 1, the low half 11, digit b.
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 15];
  }
}

void append_hex_escaped(std::string& out, std::string_view bytes, HexForm form) {
  for (const char byte : bytes) {
    append_hex_escaped_byte(out, static_cast<unsigned char>(byte), form);
  }
}

}  // namespace pascals::escapes
