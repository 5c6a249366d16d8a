/*
 * Builds readable text from raw bytes, numbers and counts by appending to the caller's string, so
 * an explanation grows through a chain of calls. The three quoting functions differ only in the
 * quote they hand to append_between, which cuts the bytes first and escapes them afterwards.
 */
#include "comparison/byte_text.h"

#include <charconv>

#include "escapes/hex_escapes.h"

namespace pascals::comparison {

namespace {

bool printable(unsigned char byte) {
  return byte >= 32 && byte < 127;
}

// `quote` is 0 for none.
void append_between(std::string& out, std::string_view bytes, std::size_t limit, char quote) {
  if (quote != 0) out += quote;
  // The limit counts raw bytes, before escaping: a byte written as \xNN uses up one of them but
  // takes four characters.
  const std::size_t shown = bytes.size() <= limit ? bytes.size() : limit;
  escapes::append_hex_escaped(out, bytes.substr(0, shown), {.quote = quote});
  if (quote != 0) out += quote;
  // The dots stand outside the closing quote, so they cannot be taken for bytes of the text.
  if (shown < bytes.size()) out += "...";
}

}  // namespace

void append_quoted(std::string& out, std::string_view bytes, std::size_t limit) {
  append_between(out, bytes, limit, '"');
}

void append_escaped(std::string& out, std::string_view bytes, std::size_t limit) {
  append_between(out, bytes, limit, 0);
}

void append_source_text(std::string& out, std::string_view bytes, std::size_t limit) {
  append_between(out, bytes, limit, '`');
}

void append_byte_name(std::string& out, unsigned char byte) {
  if (byte == ' ') {
    out += "a blank";
  } else if (printable(byte)) {
    out += '\'';
    out += static_cast<char>(byte);
    out += '\'';
  } else {
    out += "byte ";
    append_number(out, byte);
    out += " (";
    escapes::append_hex_escaped_byte(out, byte, {});
    out += ')';
  }
}

void append_count(std::string& out, long long count, std::string_view noun) {
  append_number(out, count);
  out += ' ';
  out += noun;
  if (count != 1) out += 's';
}

std::string count_text(long long count, std::string_view noun) {
  std::string text;
  append_count(text, count, noun);
  return text;
}

void append_number(std::string& out, long long value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars has room for
  // every value and its error code needs no look.
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace pascals::comparison
