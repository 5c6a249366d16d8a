#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// JSON strings of any bytes, each byte the code point of the same number, so that every string
// is valid JSON whatever the bytes. The quote and the backslash take a backslash; the other bytes
// below 32, and 127, are \u00XX. What a reader makes of the rest is the form's choice.
namespace pascals::escapes {

// How the bytes 128 to 255 are written.
enum class HighBytes : std::uint8_t {
  code_points,  // as the UTF-8 of U+0080 to U+00FF
  c1_escaped,   // so, but the C1 controls, U+0080 to U+009F, as \u00XX
  escaped,      // all as \u00XX: the string is printable ASCII alone
};

struct JsonForm {
  bool short_line_feed = false;  // LF as \n rather than \u000a
  HighBytes high = HighBytes::escaped;
};

// The most bytes one byte takes in a JSON string: \u00XX.
inline constexpr std::size_t json_byte_room = 6;

// Writes `byte` at `at`, which has room for json_byte_room bytes, as a JSON string of `form`
// holds it; returns where it ends.
char* write_json_byte(char* at, unsigned char byte, JsonForm form);

// Writes `bytes` between double quotes at `at`, which has room for json_byte_room bytes each and
// the quotes; returns where it ends.
char* write_json_string(char* at, std::string_view bytes, JsonForm form);

// `bytes` between double quotes, as write_json_string writes them.
void append_json_string(std::string& out, std::string_view bytes, JsonForm form);

}  // namespace pascals::escapes
