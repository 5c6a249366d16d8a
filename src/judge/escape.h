#pragma once

#include <string>
#include <string_view>

// Bytes a judged program wrote, made safe to show: nothing it printed reaches a terminal or a
// report file as a control byte, and every report stays valid in its format whatever the bytes.
namespace pascals::judge {

// Every byte below 32, 127 and 128-255 as \x and two hex digits, and the backslash as \\, as the
// comparison's explanations show bytes; at most `limit` bytes, "..." after a longer text.
std::string shown(std::string_view bytes, std::size_t limit = std::string_view::npos);

// As shown, between double quotes, a quote inside escaped too.
std::string quoted(std::string_view bytes, std::size_t limit = std::string_view::npos);

// Every byte below 32 but LF, 127 and 128-255 as \x and two hex digits; the rest, the backslash
// too, as it is: for texts of several lines already written for people, such as explanations.
std::string shown_lines(std::string_view text);

// A JSON string, quotes included: control bytes as \u00XX, each byte 128-255 as the code point
// of its value (U+0080-U+00FF), so any bytes give valid JSON.
std::string json_string(std::string_view bytes);

// XML character data or an attribute's value: & < > " ' as references, LF kept, other control
// bytes and bytes 127-255 as visible escapes, as shown writes them.
std::string xml_text(std::string_view text);

}  // namespace pascals::judge
