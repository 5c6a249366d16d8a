#pragma once

#include <cstdint>
#include <string_view>

#include "io/text_streams.h"

// The source as a stream of 8-bit characters. Nothing is translated: CR and LF arrive as they
// are, and the end of the data reads as Ctrl-Z (26).
namespace pascals {

inline constexpr std::uint8_t end_of_data = 26;

// Opens the file of that name (at most 255 characters; backslashes become slashes) for reading,
// or makes standard input the source when the name is empty, taking over the bytes the console
// input has already buffered. A failure sets io_error: a directory is refused with 5.
void open_source(TextStreams& io, std::string_view name);

// Makes an already open handle the source, as open_source does after a successful open.
void attach_source(SourceText& source, int handle);

// True at the end of the data, in front of a Ctrl-Z, and after a failed read.
bool at_end(TextStreams& io);

// True in front of a CR or LF, at the end of the data, and after a failed read.
bool at_line_end(TextStreams& io);

// The next byte, consumed; 26 at the end of the data (nothing consumed); NUL after a failure.
std::uint8_t read_char(TextStreams& io);

// Consumes the next byte if it is `expected`.
bool read_char_if(TextStreams& io, std::uint8_t expected);

}  // namespace pascals
