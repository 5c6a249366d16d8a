/*
 * Builds each record's JSON line directly in memory the caller provides. A LineWriter passes
 * through the append helpers, its pointer moving past each piece, and the write functions return
 * the position after the final newline. The append functions do this in a local array and copy the
 * finished line to the string.
 */
#include "symbols/json_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pascals {

namespace {

// Where a line is written: the caller has made room for the longest line.
struct LineWriter {
  // Moves forward without a bounds check, so a new or longer field must also be covered by
  // max_line_size.
  char* next;

  LineWriter& operator+=(char byte) {
    *next++ = byte;
    return *this;
  }
  LineWriter& operator+=(std::string_view text) {
    next = std::copy(text.begin(), text.end(), next);
    return *this;
  }
};

template <typename Integer>
void append_number(LineWriter& out, Integer value) {
  // The longest 64-bit integer takes 20 characters, so the conversion fits. to_chars writes no
  // terminating NUL, so the length comes from result.ptr.
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out += std::string_view(text, static_cast<std::size_t>(result.ptr - text));
}

// The shortest decimal form that reads back as the same double (every C++ library formats with
// a precision; not every one has the shortest form of to_chars).
void append_number(LineWriter& out, double value) {
  char text[32];
  // Without this branch 100000 would come out as 1e+05. The limit keeps the text within 18
  // characters and turns infinity away.
  if (value == std::trunc(value) && std::fabs(value) < 1e17) {  // a whole number as one
    std::snprintf(text, sizeof text, "%.0f", value);
    out += text;
    return;
  }
  // 0.125 is tried as 0.1 and 0.12 and stops at precision 3. Seventeen significant digits identify
  // any IEEE double, so the last try is good even without the break.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  out += text;
}

// Each byte as the code point of the same number, in UTF-8; quotes, backslashes and control
// characters (C0, DEL and C1) escaped.
void append_string(LineWriter& out, std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (const char byte : bytes) {
    // char may be signed; unsigned, bytes from 0x80 up compare and shift as 128 to 255.
    const auto code = static_cast<unsigned char>(byte);
    if (code == '"' || code == '\\') {
      out += '\\';
      out += byte;
    } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
      out += "\\u00";
      out += hex[code >> 4];
      out += hex[code & 0xF];
    } else if (code < 0x80) {
      out += byte;
    } else {
      // Two bytes are enough up to U+00FF: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  out += '"';
}

// The comma comes first, so a member must already stand in the object; append_start provides it
// with "kind". The key is copied unescaped and must need no escaping.
void append_key(LineWriter& out, std::string_view key) {
  out += ",\"";
  out += key;
  out += "\":";
}

// For a double, append_number resolves to the non-template overload; integers take the template.
template <typename Number>
void append_field(LineWriter& out, std::string_view key, Number value) {
  append_key(out, key);
  append_number(out, value);
}

void append_start(LineWriter& out, std::string_view kind, std::string_view file) {
  out += "{\"kind\":\"";
  out += kind;
  out += '"';
  if (!file.empty()) {
    append_key(out, "file");
    append_string(out, file);
  }
}

void append_value(LineWriter& out, const SymbolRecord& record) {
  switch (record.symbol) {
    case Symbol::intcon:
      append_field(out, "value", record.int_value);
      return;
    case Symbol::realcon:
      append_key(out, "value");
      if (std::isfinite(record.real_value)) {
        append_number(out, record.real_value);
      } else {
        out += "\"Infinity\"";  // the only value out of range: an overflow
      }
      append_field(out, "integer_part", record.int_value);
      return;
    case Symbol::charcon:
      append_field(out, "code", record.int_value);
      return;
    case Symbol::stringt:
      append_key(out, "text");
      append_string(out, record.text);
      append_field(out, "length", record.int_value);
      return;
    default:
      break;
  }
  // Reserved words carry symbols of their own, so testing for ident alone would miss them. A
  // symbol that is neither, and has no case above, gets no value fields.
  if (record.symbol == Symbol::ident || record.reserved) {
    append_key(out, "word");
    append_string(out, record.text);
    append_key(out, "reserved");
    out += record.reserved ? "true" : "false";
  }
}

}  // namespace

char* write_symbol_line(char* at, const SymbolRecord& record, std::string_view file) {
  LineWriter out{at};
  append_start(out, "symbol", file);
  append_key(out, "symbol");
  out += '"';
  out += symbol_name_text(record.symbol);
  out += '"';
  append_field(out, "line", record.first.line);
  append_field(out, "column", record.first.column);
  append_field(out, "end_line", record.last.line);
  append_field(out, "end_column", record.last.column);
  append_field(out, "offset", record.first.offset);
  append_field(out, "end_offset", record.end_offset);
  append_value(out, record);
  out += "}\n";
  return out.next;
}

char* write_mark_line(char* at, const MarkRecord& record, std::string_view file) {
  LineWriter out{at};
  append_start(out, "mark", file);
  append_field(out, "number", record.number);
  append_field(out, "line", record.place.line);
  append_field(out, "column", record.place.column);
  append_field(out, "offset", record.place.offset);
  append_key(out, "shown");
  out += record.shown ? "true" : "false";
  out += "}\n";
  return out.next;
}

void append_symbol_line(std::string& out, const SymbolRecord& record) {
  // Sized for a line without a file name, which is why none is passed on. The array is not
  // NUL-terminated; the returned end pointer bounds the append.
  char line[max_line_size(0)];
  out.append(line, write_symbol_line(line, record));
}

void append_mark_line(std::string& out, const MarkRecord& record) {
  char line[max_line_size(0)];
  out.append(line, write_mark_line(line, record));
}

}  // namespace pascals
