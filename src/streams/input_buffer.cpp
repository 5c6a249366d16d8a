/*
 * Keeps an InputBuffer supplied and lets callers look at its next byte. peek_byte leaves
 * read_position alone, so a caller takes the byte by advancing it, and fill_if_used_up makes a
 * request only once every held byte is taken.
 */
#include <algorithm>
#include <cassert>

#include "platform/system_error.h"
#include "streams/text_streams.h"

namespace pascals {

void note_system_error(TextStreams& io, int error_code) {
  io.io_error = map_system_error(error_code);
  io.system_error = error_code;
}

bool fill_if_used_up(InputBuffer& in, TextStreams& io) {
  if (in.read_position < in.fill_count) return true;
  if (in.in_memory || in.input_ended) return false;
  // Counting the used-up bytes before the reset keeps buffer_offset + read_position unchanged: 0 +
  // 256 becomes 256 + 0.
  in.buffer_offset += in.fill_count;
  in.read_position = 0;
  in.fill_count = 0;
  std::uint8_t* const into = in.block != nullptr ? in.block : in.buffer.data();
  const std::size_t size = in.block != nullptr ? in.block_size : in.buffer.size();
  in.held = in.block;
  const long count = platform::read_some(in.system_handle, into, size);
  // A negative count is the negated system code; fill_count is still 0, so the buffer stays used
  // up.
  if (count < 0) {
    note_system_error(io, static_cast<int>(-count));
    return false;
  }
  in.fill_count = count;
  if (count == 0 && in.system_handle == platform::standard_input()) in.input_ended = true;
  return count > 0;
}

int peek_byte(InputBuffer& in, TextStreams& io) {
  if (io.io_error != 0 || !fill_if_used_up(in, io)) return -1;
  return held_bytes(in)[in.read_position];
}

void move_unread(InputBuffer& from, InputBuffer& to) {
  assert(to.read_position == to.fill_count && to.block == nullptr && from.block == nullptr);
  const auto first = from.buffer.begin() + from.read_position;
  const auto last = from.buffer.begin() + from.fill_count;
  std::copy(first, last, to.buffer.begin());
  to.read_position = 0;
  to.fill_count = from.fill_count - from.read_position;
  // Marks the bytes as taken here, so they are not handed out twice.
  from.read_position = from.fill_count;
  to.input_ended = from.input_ended;
}

}  // namespace pascals
