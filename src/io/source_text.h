#pragma once

#include <cstdint>
#include <string_view>

#include "io/text_streams.h"
#include "state/hot_path.h"

// The source as a stream of 8-bit characters. Nothing is translated: CR and LF arrive as they
// are, and the end of the data reads as Ctrl-Z (26). The tests and reads are inline: they run for
// every character, and only an empty buffer calls out.
namespace pascals {

inline constexpr std::uint8_t end_of_data = 26;

// Opens the file of that name (at most 255 characters; either separator becomes the system's) for
// reading, or makes standard input the source when the name is empty, taking over the bytes the
// console input has already buffered. A failure sets io_error: a directory is refused with 5.
void open_source(TextStreams& io, std::string_view name);

// A file opened for reading by its name as given, unless it is a directory or cannot be looked
// at: its handle, or no handle and the system's code for the failed open or look, or
// `directory`.
struct OpenedFile {
  platform::Handle handle = platform::no_handle;
  int error = 0;
  bool directory = false;
};
OpenedFile open_file(const char* name);

// Makes an already open handle the source, as open_source does after a successful open.
void attach_source(SourceText& source, platform::Handle handle);

// Makes bytes held in memory the source; they must outlive the scan.
void attach_memory_source(SourceText& source, std::string_view bytes);

// The offset in the source of the next byte to be read.
inline std::int64_t source_offset(const SourceText& source) {
  return source.stream.buffer_offset + source.stream.read_position;
}

namespace source_detail {
// peek_byte, with the common case (a byte in the buffer, no error) answered without a call.
PASCALS_HOT_PATH int peek(TextStreams& io) {
  const InputBuffer& in = io.source.stream;
  if (io.io_error == 0 && in.read_position < in.fill_count) [[likely]] {
    return in.buffer[static_cast<std::size_t>(in.read_position)];
  }
  return peek_byte(io.source.stream, io.io_error);
}
}  // namespace source_detail

// True at the end of the data, in front of a Ctrl-Z, and after a failed read.
PASCALS_HOT_PATH bool at_end(TextStreams& io) {
  const int next = source_detail::peek(io);
  return next < 0 || next == end_of_data;
}

// True in front of a CR or LF, at the end of the data, and after a failed read.
PASCALS_HOT_PATH bool at_line_end(TextStreams& io) {
  const int next = source_detail::peek(io);
  return next < 0 || next == '\r' || next == '\n';
}

// The next byte, consumed; 26 at the end of the data (nothing consumed); NUL after a failure.
PASCALS_HOT_PATH std::uint8_t read_char(TextStreams& io) {
  if (io.io_error != 0) return 0;
  const int next = source_detail::peek(io);
  if (next < 0) return end_of_data;
  ++io.source.stream.read_position;
  return static_cast<std::uint8_t>(next);
}

// Consumes the next byte if it is `expected`.
PASCALS_HOT_PATH bool read_char_if(TextStreams& io, std::uint8_t expected) {
  if (source_detail::peek(io) != expected) return false;
  ++io.source.stream.read_position;
  return true;
}

}  // namespace pascals
