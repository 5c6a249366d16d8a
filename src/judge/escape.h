#pragma once

#include <string>
#include <string_view>

// Bytes a judged program wrote, made safe to show: nothing it printed reaches a terminal or a
// report file as a control byte, and every report stays valid in its format whatever the bytes.
namespace pascals::judge {

// Every byte below 32, 127 and 128-255 as an escape: \r, \n, \t, or \x and two hex digits.
std::string shown(std::string_view bytes);

// As shown, but line ends (LF) kept: for texts of several lines.
std::string shown_lines(std::string_view text);

// A JSON string, quotes included: control bytes as \u00XX, each byte 128-255 as the code point
// of its value (U+0080-U+00FF), so any bytes give valid JSON.
std::string json_string(std::string_view bytes);

// XML character data or an attribute's value: & < > " ' as references, LF kept, other control
// bytes and bytes 127-255 as visible escapes, as shown writes them.
std::string xml_text(std::string_view text);

}  // namespace pascals::judge
