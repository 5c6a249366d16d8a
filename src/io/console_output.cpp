#include "io/console_output.h"

#include <algorithm>
#include <cstring>

#include "io/system_error.h"

namespace pascals {

namespace {

void hand_over(TextStreams& io) {
  ConsoleOutput& out = io.console_output;
  if (out.fill_count == 0) return;
  const auto size = static_cast<std::size_t>(out.fill_count);
  out.fill_count = 0;
  if (platform::write_all(out.system_handle, out.buffer.data(), size) != 0) {
    io.io_error = write_failed;
  }
}

void put_byte(TextStreams& io, std::uint8_t byte) {
  ConsoleOutput& out = io.console_output;
  if (out.fill_count == stream_buffer_size) {
    hand_over(io);
    if (io.io_error != 0) return;
  }
  out.buffer[static_cast<std::size_t>(out.fill_count++)] = byte;
}

void put_blanks(TextStreams& io, std::int64_t count) {
  for (; count > 0 && io.io_error == 0; --count) put_byte(io, ' ');
}

void put_bytes(TextStreams& io, std::string_view bytes) {
  for (const char byte : bytes) {
    if (io.io_error != 0) return;
    put_byte(io, static_cast<std::uint8_t>(byte));
  }
}

}  // namespace

void write_text(TextStreams& io, std::string_view text) {
  if (io.io_error == 0) put_bytes(io, text);
}

void write_char(TextStreams& io, std::uint8_t character, std::int32_t width) {
  if (io.io_error != 0) return;
  put_blanks(io, static_cast<std::int64_t>(width) - 1);
  if (io.io_error == 0) put_byte(io, character);
}

void write_integer(TextStreams& io, std::int32_t value, std::int32_t width) {
  if (io.io_error != 0) return;
  char digits[12];
  char* first = std::end(digits);
  // Widened, so that the most negative value has a magnitude too.
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';
  const std::string_view text(first, static_cast<std::size_t>(std::end(digits) - first));
  put_blanks(io, static_cast<std::int64_t>(width) - static_cast<std::int64_t>(text.size()));
  put_bytes(io, text);
}

void write_symbol_name(TextStreams& io, const SymbolName& name) {
  const auto end = std::find(name.begin(), name.end(), '\0');
  write_text(io, std::string_view(name.data(), static_cast<std::size_t>(end - name.begin())));
}

void write_line_end(TextStreams& io) {
  write_text(io, "\r\n");
}

void end_statement(TextStreams& io) {
  if (io.io_error == 0) hand_over(io);
}

}  // namespace pascals
