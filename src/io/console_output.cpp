#include "io/console_output.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "io/system_error.h"

namespace pascals {

namespace output_detail {

void note_write_failed(TextStreams& io) {
  io.io_error = write_failed;
}

void put_spilling(TextStreams& io, std::string_view bytes) {
  ConsoleOutput& out = io.console_output;
  while (!bytes.empty() && io.io_error == 0) {
    if (out.fill_count == stream_buffer_size) {
      hand_over(io);
      continue;
    }
    const std::size_t room = static_cast<std::size_t>(stream_buffer_size - out.fill_count);
    const std::string_view part = bytes.substr(0, room);
    std::memcpy(out.buffer.data() + out.fill_count, part.data(), part.size());
    out.fill_count += static_cast<std::int32_t>(part.size());
    bytes.remove_prefix(part.size());
  }
}

void put_blanks(TextStreams& io, std::int64_t count) {
  static constexpr auto blanks = [] {
    std::array<char, stream_buffer_size> text{};
    text.fill(' ');
    return text;
  }();
  for (; count > 0 && io.io_error == 0; count -= stream_buffer_size) {
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(count, stream_buffer_size));
    put(io, std::string_view(blanks.data(), size));
  }
}

}  // namespace output_detail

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
  output_detail::put_blanks(
      io, static_cast<std::int64_t>(width) - static_cast<std::int64_t>(text.size()));
  output_detail::put(io, text);
}

}  // namespace pascals
