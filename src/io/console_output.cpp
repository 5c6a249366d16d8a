/*
 * Collects console text in a 256-byte buffer and hands it over when full, so a statement may be
 * longer than the buffer. A failure goes into io_error, which stops the loops here between pieces,
 * and the buffer is emptied so that what was still waiting is dropped.
 */
#include "io/console_output.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "io/system_error.h"

namespace pascals {

namespace output_detail {

void note_write_failed(TextStreams& io) {
  io.io_error = write_failed;
  io.console_output.fill_count = 0;  // nothing of the failed statement is kept
}

bool append_to_memory(TextStreams& io, const void* data, std::size_t size) {
  try {
    io.console_output.memory->append(static_cast<const char*>(data), size);
    return true;
  } catch (const std::bad_alloc&) {
    io.io_error = out_of_memory_error();
    io.console_output.fill_count = 0;
    return false;
  }
}

void put_spilling(TextStreams& io, std::string_view bytes) {
  ConsoleOutput& out = io.console_output;
  while (!bytes.empty() && io.io_error == 0) {
    // A full buffer is handed over only once another byte needs the room. The loop relies on
    // hand_over either making room or setting io_error; with neither it would not end.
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
  // 600 blanks go as 256, 256 and 88; a zero or negative count writes nothing.
  for (; count > 0 && io.io_error == 0; count -= stream_buffer_size) {
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(count, stream_buffer_size));
    put(io, std::string_view(blanks.data(), size));
  }
}

}  // namespace output_detail

namespace {
constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();
}  // namespace

void output_detail::put_integer(TextStreams& io, std::int32_t value, std::int32_t width) {
  // The text is formed right-aligned after blanks, ending in the middle of the field, so that a
  // usual one goes into the buffer as a single block of fixed size.
  constexpr std::size_t block = 16;
  // The second 16 bytes keep a block copied from anywhere up to the middle inside the array. The
  // longest number, -2147483648, takes 11 of the first 16.
  std::array<char, 2 * block> field{};
  field.fill(' ');
  char* const last = field.data() + block;
  char* first = last;
  // Unsigned, so that the most negative value has a magnitude too.
  std::uint32_t magnitude =
      value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  for (; magnitude >= 100; magnitude /= 100) {
    first -= 2;
    std::memcpy(first, &digit_pairs[2 * std::size_t{magnitude % 100}], 2);
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, &digit_pairs[2 * std::size_t{magnitude}], 2);
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--first = '-';

  // -42 in width 8 lacks 5, which the 13 blanks before it cover, so first just moves back. 42 in
  // width 20 lacks 18, more than the 14 there, so its blanks go out separately.
  std::int64_t missing = std::int64_t{width} - (last - first);
  if (missing > 0 && missing <= first - field.data()) {
    first -= missing;
  } else if (missing > 0) {
    output_detail::put_blanks(io, missing);
    if (io.io_error != 0) return;
  }
  const auto size = static_cast<std::size_t>(last - first);
  ConsoleOutput& out = io.console_output;
  // Room is asked for all 16 bytes, since that many are copied even for one digit; later text
  // overwrites the surplus.
  if (output_detail::fits(out, block)) [[likely]] {
    std::memcpy(out.buffer.data() + out.fill_count, first, block);  // only size bytes count
    out.fill_count += static_cast<std::int32_t>(size);
  } else {
    output_detail::put(io, std::string_view(first, size));
  }
}

}  // namespace pascals
