/*
 * Turns raw bytes into text for terminals, JSON and XML by handing the escaping to the comparison
 * and escapes helpers; only the XML references are written here, as a second pass over
 * shown_lines.
 */
#include "judge/escape.h"

#include <string>
#include <string_view>

#include "comparison/byte_text.h"
#include "escapes/hex_escapes.h"
#include "escapes/json_string.h"

namespace pascals::judge {

std::string shown(std::string_view bytes, std::size_t limit) {
  std::string text;
  comparison::append_escaped(text, bytes, limit);
  return text;
}

std::string quoted(std::string_view bytes, std::size_t limit) {
  std::string text;
  comparison::append_quoted(text, bytes, limit);
  return text;
}

std::string shown_lines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  escapes::append_hex_escaped(lines, text, {.lines = true});
  return lines;
}

std::string json_string(std::string_view bytes) {
  std::string text;
  escapes::append_json_string(text, bytes,
                              {.short_line_feed = true, .high = escapes::HighBytes::code_points});
  return text;
}

std::string xml_text(std::string_view text) {
  std::string xml;
  xml.reserve(text.size());
  // Control and high bytes are already escapes here, and those escapes hold none of the five
  // characters replaced below, so the passes do not disturb each other: byte 1 and then `<` gives
  // `\x01&lt;`.
  for (const char c : shown_lines(text)) {
    switch (c) {
      case '&':
        xml += "&amp;";
        break;
      case '<':
        xml += "&lt;";
        break;
      case '>':
        xml += "&gt;";
        break;
      case '"':
        xml += "&quot;";
        break;
      case '\'':
        xml += "&apos;";
        break;
      default:
        xml += c;
    }
  }
  return xml;
}

}  // namespace pascals::judge
