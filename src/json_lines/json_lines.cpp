#include "json_lines/json_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "escapes/json_string.h"

namespace pascals {

namespace {

// Where a line is written: the caller has made room for the longest line.
struct LineWriter {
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
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out += std::string_view(text, static_cast<std::size_t>(result.ptr - text));
}

// The shortest decimal form that reads back as the same double (every C++ library formats with
// a precision; not every one has the shortest form of to_chars).
void append_number(LineWriter& out, double value) {
  char text[32];
  if (value == std::trunc(value) && std::fabs(value) < 1e17) {  // a whole number as one
    std::snprintf(text, sizeof text, "%.0f", value);
    out += text;
    return;
  }
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  out += text;
}

// Text bytes as the code points U+0000 to U+00FF in UTF-8, every control character (C0, DEL and
// C1) escaped.
constexpr escapes::JsonForm text_form{.high = escapes::HighBytes::c1_escaped};

// The code point `code`, below U+0100.
void append_code_point(LineWriter& out, unsigned char code) {
  out.next = escapes::write_json_byte(out.next, code, text_form);
}

// Source text: each byte as the code point of the same number.
void append_string(LineWriter& out, std::string_view bytes) {
  out.next = escapes::write_json_string(out.next, bytes, text_form);
}

// The bytes of the well-formed UTF-8 sequence of a code point from U+0080 on that starts
// `bytes`, or 0 when none does: an overlong form, a surrogate, a code point past U+10FFFF and a
// cut sequence are not taken.
std::size_t utf8_length(std::string_view bytes) {
  const auto at = [bytes](std::size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  const unsigned lead = at(0);
  std::size_t length = 0;
  unsigned low = 0x80;  // the second byte's range
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

// A file's name: its well-formed UTF-8 as it is, every other byte as a byte of source text. The
// two-byte form of U+0080 to U+00BF (0xC2 and the code point's own byte) is written as a byte of
// source text of that value, so that the C1 controls are escaped there too.
void append_name(LineWriter& out, std::string_view name) {
  out += '"';
  while (!name.empty()) {
    const std::size_t taken = utf8_length(name);
    if (taken == 0) {
      append_code_point(out, static_cast<unsigned char>(name[0]));
      name.remove_prefix(1);
    } else if (taken == 2 && name[0] == '\xC2') {
      append_code_point(out, static_cast<unsigned char>(name[1]));
      name.remove_prefix(2);
    } else {
      out += name.substr(0, taken);
      name.remove_prefix(taken);
    }
  }
  out += '"';
}

void append_key(LineWriter& out, std::string_view key) {
  out += ",\"";
  out += key;
  out += "\":";
}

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
    append_name(out, file);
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
  if (record.symbol == Symbol::ident || record.reserved) {
    append_key(out, "word");
    append_string(out, record.text);
    append_key(out, "reserved");
    out += record.reserved ? "true" : "false";
  }
}

// The first and last character's places as an editor counts them: lines from 1, columns in bytes.
// Each key after the listing's own, so that a reader of those finds them as they were.
void append_editor_places(LineWriter& out, std::string_view prefix, const Place& first,
                          const Place& last) {
  char key[32];
  const auto keyed = [&key, prefix](std::string_view name) {
    char* const end =
        std::copy(name.begin(), name.end(), std::copy(prefix.begin(), prefix.end(), key));
    return std::string_view(key, static_cast<std::size_t>(end - key));
  };
  append_field(out, keyed("source_line"), first.source_line());
  append_field(out, keyed("byte_column"), first.byte_column());
  append_field(out, keyed("end_source_line"), last.source_line());
  append_field(out, keyed("end_byte_column"), last.byte_column());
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
  append_editor_places(out, "", record.first, record.last);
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
  append_field(out, "source_line", record.place.source_line());
  append_field(out, "byte_column", record.place.byte_column());
  append_editor_places(out, "span_", record.first, record.last);
  append_field(out, "span_offset", record.first.offset);
  append_field(out, "span_end_offset", record.end_offset);
  append_key(out, "marks_next_symbol");
  out += record.marks_next_symbol ? "true" : "false";
  out += "}\n";
  return out.next;
}

void append_symbol_line(std::string& out, const SymbolRecord& record) {
  char line[max_line_size(0)];
  out.append(line, write_symbol_line(line, record));
}

void append_mark_line(std::string& out, const MarkRecord& record) {
  char line[max_line_size(0)];
  out.append(line, write_mark_line(line, record));
}

}  // namespace pascals
