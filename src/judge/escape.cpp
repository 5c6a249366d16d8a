#include "judge/escape.h"

#include <string>
#include <string_view>

#include "comparison/byte_text.h"

namespace pascals::judge {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

bool is_plain(unsigned char byte) {
  return byte >= 32 && byte < 127;
}

void append_escape(std::string& into, unsigned char byte) {
  into += "\\x";
  into += hex_digits[byte >> 4];
  into += hex_digits[byte & 15];
}

std::string escaped(std::string_view bytes, bool keep_line_ends) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_plain(byte) || (keep_line_ends && byte == '\n')) {
      text += c;
    } else {
      append_escape(text, byte);
    }
  }
  return text;
}

}  // namespace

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
  return escaped(text, true);
}

std::string json_string(std::string_view bytes) {
  std::string text = "\"";
  text.reserve(bytes.size() + 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (c == '\n') {
      text += "\\n";
    } else if (byte < 32 || byte == 127) {
      text += "\\u00";
      text += hex_digits[byte >> 4];
      text += hex_digits[byte & 15];
    } else if (byte >= 128) {
      // U+0080-U+00FF in UTF-8: two bytes.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      text += c;
    }
  }
  return text + "\"";
}

std::string xml_text(std::string_view text) {
  std::string xml;
  xml.reserve(text.size());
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
