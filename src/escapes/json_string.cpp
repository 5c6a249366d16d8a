/*
 * Writes bytes as a JSON string, each byte taken as the code point of its own value. The appending
 * function makes room for the longest result, has the pointer writers fill it, then cuts off the
 * rest.
 */
#include "escapes/json_string.h"

#include "escapes/hex_escapes.h"

namespace pascals::escapes {

char* write_json_byte(char* at, unsigned char byte, JsonForm form) {
  const bool escaped = byte < 32 || byte == 127 ||
                       (byte >= 128 && (form.high == HighBytes::escaped ||
                                        (form.high == HighBytes::c1_escaped && byte < 0xA0)));
  if (byte == '"' || byte == '\\') {
    *at++ = '\\';
    *at++ = static_cast<char>(byte);
  } else if (byte == '\n' && form.short_line_feed) {
    *at++ = '\\';
    *at++ = 'n';
  } else if (escaped) {
    for (const char c : {'\\', 'u', '0', '0', hex_digits[byte >> 4], hex_digits[byte & 15]}) {
      *at++ = c;
    }
  } else if (byte < 128) {
    *at++ = static_cast<char>(byte);
  } else {
    *at++ = static_cast<char>(0xC0 | (byte >> 6));
    *at++ = static_cast<char>(0x80 | (byte & 0x3F));
  }
  return at;
}

char* write_json_string(char* at, std::string_view bytes, JsonForm form) {
  *at++ = '"';
  for (const char byte : bytes) at = write_json_byte(at, static_cast<unsigned char>(byte), form);
  *at++ = '"';
  return at;
}

void append_json_string(std::string& out, std::string_view bytes, JsonForm form) {
  const std::size_t start = out.size();
  out.resize(start + json_byte_room * bytes.size() + 2);
  const char* end = write_json_string(out.data() + start, bytes, form);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace pascals::escapes
