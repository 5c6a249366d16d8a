/*
 * Takes a typed name and drops the rest of its line, looking at each byte before stepping over it,
 * so that read_source_name leaves the line end for discard_console_line.
 */
#include "console/console_input.h"

namespace pascals {

namespace {
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;

int peek(TextStreams& io) {
  return peek_byte(io.console_input, io);
}

void skip(TextStreams& io) {
  ++io.console_input.read_position;
}
}  // namespace

void read_source_name(TextStreams& io, SourceName& name) {
  int taken = 0;
  for (; taken < source_name_length; ++taken) {
    const int next = peek(io);
    if (next < 0 || next == carriage_return || next == line_feed) break;
    name[static_cast<std::size_t>(taken)] = static_cast<char>(next);
    skip(io);
  }
  // A name of 20 characters fills the array and leaves no room for a NUL.
  if (taken < source_name_length) name[static_cast<std::size_t>(taken)] = '\0';
}

void discard_console_line(TextStreams& io) {
  for (int next = peek(io); next >= 0; next = peek(io)) {
    skip(io);
    if (next == line_feed) return;
    if (next == carriage_return) {
      // Without this, the LF of a CR LF would pass for an empty line at the next read.
      if (peek(io) == line_feed) skip(io);
      return;
    }
  }
}

}  // namespace pascals
