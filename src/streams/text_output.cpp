/*
 * Holds the longer paths of console output. put_spilling takes text that does not fit the buffer,
 * while put_blanks and put_integer produce padding and digits and pass them to put. A failed
 * hand-over empties the buffer and sets io_error, which ends the spilling and padding loops.
 */
#include "streams/text_output.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "platform/system_error.h"

namespace pascals {

namespace output_detail {

void note_write_failed(TextStreams& io, int error_code) {
  io.io_error = write_failed;
  io.system_error = error_code;
  io.console_output.fill_count = 0;  // nothing of the failed statement is kept
}

bool append_to_memory(TextStreams& io, const void* data, std::size_t size) {
  try {
    io.console_output.memory->append(static_cast<const char*>(data), size);
    return true;
  } catch (const std::bad_alloc&) {
    note_system_error(io, platform::out_of_memory);
    io.console_output.fill_count = 0;
    return false;
  }
}

void put_spilling(TextStreams& io, std::string_view bytes) {
  ConsoleOutput& out = io.console_output;
  while (!bytes.empty() && io.io_error == 0) {
    if (out.fill_count == stream_buffer_size) {
      hand_over(io);
      // Tests io_error again before copying. With 250 bytes held and 300 to add, 6 fill the
      // buffer, 256 follow after a hand-over, and 38 stay collected after the next.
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
  // A count of 600 goes out as 256, 256 and 88; zero or less writes nothing.
  for (; count > 0 && io.io_error == 0; count -= stream_buffer_size) {
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(count, stream_buffer_size));
    put(io, std::string_view(blanks.data(), size));
  }
}

}  // namespace output_detail

void output_detail::put_integer(TextStreams& io, std::int32_t value, std::int32_t width) {
  std::array<char, 12> text{};  // the digits of the most negative value and its sign
  char* const last = text.data() + text.size();
  char* first = last;
  // Unsigned, so that the most negative value has a magnitude too.
  std::uint32_t magnitude =
      value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Digits are stored backwards from the end; testing after the division gives 0 its one digit.
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';
  const std::int64_t length = last - first;
  if (width > length) put_blanks(io, width - length);
  // put does not look at io_error when the text fits, so without this test digits would be
  // collected after the padding had failed.
  if (io.io_error == 0) put(io, std::string_view(first, static_cast<std::size_t>(length)));
}

}  // namespace pascals
