/*
 * Refills an input buffer from memory or a system handle once its bytes are used up, and lets a
 * caller look at the next byte without taking it. Callers advance read_position themselves, so the
 * refill comes with the first look after the last byte is taken.
 */
#include <algorithm>
#include <cassert>

#include "io/system_error.h"
#include "io/text_streams.h"

namespace pascals {

namespace {
// Takes the next bytes of a source held in memory into the buffer.
bool fill_from_memory(InputBuffer& in) {
  const auto count = std::min<std::ptrdiff_t>(in.memory_end - in.memory_next, stream_buffer_size);
  std::copy(in.memory_next, in.memory_next + count, in.buffer.begin());
  in.memory_next += count;
  in.fill_count = static_cast<std::int32_t>(count);
  return count > 0;
}
}  // namespace

bool fill_if_used_up(InputBuffer& in, std::uint16_t& io_error) {
  if (in.read_position < in.fill_count) return true;
  // Must come before the reset: with offset 256 and 100 bytes used up, the next byte is at 356.
  // Repeated calls at the end add 0.
  in.buffer_offset += in.fill_count;
  in.read_position = 0;
  in.fill_count = 0;
  if (in.memory_next != nullptr) return fill_from_memory(in);
  if (in.input_ended) return false;
  const long count = platform::read_some(in.system_handle, in.buffer.data(), in.buffer.size());
  if (count < 0) {
    io_error = map_system_error(static_cast<int>(-count));
    return false;
  }
  in.fill_count = static_cast<std::int32_t>(count);
  // A zero count from another handle is not remembered, so the next call asks again.
  if (count == 0 && in.system_handle == platform::standard_input()) in.input_ended = true;
  return count > 0;
}

int peek_byte(InputBuffer& in, std::uint16_t& io_error) {
  if (io_error != 0 || !fill_if_used_up(in, io_error)) return -1;
  return in.buffer[static_cast<std::size_t>(in.read_position)];
}

void move_unread(InputBuffer& from, InputBuffer& to) {
  assert(to.read_position == to.fill_count);
  const auto first = from.buffer.begin() + from.read_position;
  const auto last = from.buffer.begin() + from.fill_count;
  std::copy(first, last, to.buffer.begin());
  to.read_position = 0;
  to.fill_count = from.fill_count - from.read_position;
  from.read_position = from.fill_count;
  to.input_ended = from.input_ended;
}

}  // namespace pascals
