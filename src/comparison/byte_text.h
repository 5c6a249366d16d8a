#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes written into an explanation so that people can read them: printable ASCII as it is,
// every other byte by its value, so no control byte ever reaches a terminal or a page.
namespace pascals::comparison {

// At most this many bytes of a text are shown; a longer one is cut and "..." follows.
inline constexpr std::size_t shown_bytes = 60;

// `bytes` between double quotes: printable ASCII as it is, the backslash and the quote with a
// backslash before them, every other byte as \xNN.
void append_quoted(std::string& out, std::string_view bytes, std::size_t limit = shown_bytes);

// `bytes` escaped as append_quoted does, with no quotes around them.
void append_escaped(std::string& out, std::string_view bytes, std::size_t limit = shown_bytes);

// `bytes` between backquotes, escaped as append_quoted does: source text.
void append_source_text(std::string& out, std::string_view bytes, std::size_t limit = shown_bytes);

// One byte for people: 'x', "a blank", "byte 27 (\x1b)".
void append_byte_name(std::string& out, unsigned char byte);

// A count with its noun: "1 blank", "3 blanks".
void append_count(std::string& out, long long count, std::string_view noun);
std::string count_text(long long count, std::string_view noun);

void append_number(std::string& out, long long value);

}  // namespace pascals::comparison
