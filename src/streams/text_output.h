#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "streams/text_streams.h"

// The console output helpers. Each adds to the statement being collected; end_statement hands it
// to the system, and a statement longer than the buffer goes out one full buffer at a time.
// A failed hand-over sets io_error to 101; while io_error is set they all do nothing.
namespace pascals {

namespace output_detail {
void note_write_failed(TextStreams& io, int error_code);

// Appends to the caller's string; when memory runs out, io_error is set.
bool append_to_memory(TextStreams& io, const void* data, std::size_t size);

// The one hand-over of output: `size` bytes at `data` to the system, to the caller's string or to
// nowhere, as the output's target says. True when they were taken; otherwise io_error is set.
inline bool send(TextStreams& io, const void* data, std::size_t size) {
  const ConsoleOutput& out = io.console_output;
  if (out.target == OutputTarget::system) [[likely]] {
    const int failed = platform::write_all(out.system_handle, data, size);
    if (failed == 0) [[likely]] {
      return true;
    }
    note_write_failed(io, failed);
    return false;
  }
  return out.target == OutputTarget::none || append_to_memory(io, data, size);
}

// Hands over the collected bytes.
inline void hand_over(TextStreams& io) {
  ConsoleOutput& out = io.console_output;
  const auto size = static_cast<std::size_t>(out.fill_count);
  out.fill_count = 0;
  send(io, out.buffer.data(), size);
}

// Adds bytes one buffer at a time, handing each full buffer over.
void put_spilling(TextStreams& io, std::string_view bytes);
void put_blanks(TextStreams& io, std::int64_t count);

inline bool fits(const ConsoleOutput& out, std::size_t size) {
  return size <= static_cast<std::size_t>(stream_buffer_size - out.fill_count);
}

inline void put(TextStreams& io, std::string_view bytes) {
  ConsoleOutput& out = io.console_output;
  if (fits(out, bytes.size())) [[likely]] {
    std::memcpy(out.buffer.data() + out.fill_count, bytes.data(), bytes.size());
    out.fill_count += static_cast<std::int32_t>(bytes.size());
  } else {
    put_spilling(io, bytes);
  }
}
}  // namespace output_detail

// Whether output is taken: no failure so far, and a target to go to. For no target, nothing is
// even collected.
inline bool takes_output(const TextStreams& io) {
  return io.io_error == 0 && io.console_output.target != OutputTarget::none;
}

inline void write_text(TextStreams& io, std::string_view text) {
  if (takes_output(io)) output_detail::put(io, text);
}

// `character` right-justified in a field of `width`: width - 1 blanks first when width > 1.
inline void write_char(TextStreams& io, std::uint8_t character, std::int32_t width = 0) {
  if (!takes_output(io)) return;
  if (width > 1) output_detail::put_blanks(io, static_cast<std::int64_t>(width) - 1);
  const char byte = static_cast<char>(character);
  write_text(io, std::string_view(&byte, 1));
}

namespace output_detail {
void put_integer(TextStreams& io, std::int32_t value, std::int32_t width);
}

// Decimal, right-justified in a field of `width`, never cut.
inline void write_integer(TextStreams& io, std::int32_t value, std::int32_t width = 0) {
  if (takes_output(io)) output_detail::put_integer(io, value, width);
}

inline constexpr std::string_view line_end_text = "\r\n";

// CR LF.
inline void write_line_end(TextStreams& io) {
  write_text(io, line_end_text);
}

inline void end_statement(TextStreams& io) {
  if (io.io_error == 0 && io.console_output.fill_count > 0) output_detail::hand_over(io);
}

// A whole statement of one text. Statements begin with the buffer empty, so a text that fits it
// is handed over from where it lies: the same single request as collecting it first.
inline void write_statement(TextStreams& io, std::string_view text) {
  assert(io.console_output.fill_count == 0);
  if (!takes_output(io)) return;
  if (text.size() <= stream_buffer_size) [[likely]] {
    output_detail::send(io, text.data(), text.size());
    return;
  }
  write_text(io, text);
  end_statement(io);
}

// A statement of the one byte at `byte`, handed over straight from where it lies, for a caller
// that has checked io_error. True when it was taken; otherwise io_error is set.
inline bool write_byte_statement(TextStreams& io, const std::uint8_t* byte) {
  assert(io.io_error == 0 && io.console_output.fill_count == 0);
  return output_detail::send(io, byte, 1);
}

}  // namespace pascals
