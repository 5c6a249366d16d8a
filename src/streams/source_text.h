#pragma once

#include <cstdint>
#include <string_view>

#include "streams/text_streams.h"

// The source as a stream of 8-bit characters. Nothing is translated: CR and LF arrive as they
// are, and the end of the data reads as Ctrl-Z (26). The tests and reads are inline: they run for
// every character, and only a used-up buffer calls out.
namespace pascals {

inline constexpr std::uint8_t end_of_data = 26;

// The one way a source is opened: the file `name`, for reading, by its name as given. Its handle;
// or, when it cannot be opened or looked at or is a directory, no handle, with io_error and
// system_error set: a directory is refused as access is (5), and a missing file whose directory
// is missing too gives 3.
platform::Handle open_source_file(TextStreams& io, const char* name);

// Refuses a directory as the source, as access is refused (5).
void refuse_directory(TextStreams& io);

// Makes an open handle the source, read in requests of 256 bytes, or of `block_size` into
// `block` when one is given.
void attach_source(SourceText& source, platform::Handle handle, std::uint8_t* block = nullptr,
                   std::size_t block_size = 0);

// Makes bytes held in memory the source, read where they lie; they must outlive the scan.
void attach_memory_source(SourceText& source, std::string_view bytes);

// The offset in the source of the next byte to be read.
inline std::int64_t source_offset(const SourceText& source) {
  return source.stream.buffer_offset + source.stream.read_position;
}

// The next source byte without taking it: -1 at the end of the data and once io_error is set.
// The common case (a byte at hand, no error) is answered without a call.
inline int peek_source(TextStreams& io) {
  const InputBuffer& in = io.source.stream;
  if (io.io_error == 0 && in.read_position < in.fill_count) [[likely]] {
    return held_bytes(in)[in.read_position];
  }
  return peek_byte(io.source.stream, io);
}

// True at the end of the data, in front of a Ctrl-Z, and after a failed read.
inline bool at_end(TextStreams& io) {
  const int next = peek_source(io);
  return next < 0 || next == end_of_data;
}

// True in front of a CR or LF, at the end of the data, and after a failed read.
inline bool at_line_end(TextStreams& io) {
  const int next = peek_source(io);
  return next < 0 || next == '\r' || next == '\n';
}

// The next byte, consumed; 26 at the end of the data (nothing consumed); NUL after a failure.
inline std::uint8_t read_char(TextStreams& io) {
  if (io.io_error != 0) return 0;
  const int next = peek_source(io);
  if (next < 0) return end_of_data;
  ++io.source.stream.read_position;
  return static_cast<std::uint8_t>(next);
}

// Consumes the next byte if it is `expected`.
inline bool read_char_if(TextStreams& io, std::uint8_t expected) {
  if (peek_source(io) != expected) return false;
  ++io.source.stream.read_position;
  return true;
}

}  // namespace pascals
