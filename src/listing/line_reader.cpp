#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "driver/run_end.h"
#include "io/console_output.h"
#include "io/source_text.h"
#include "io/system_error.h"
#include "listing/listing.h"

namespace pascals {

namespace {

constexpr std::uint8_t tab = 9;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t carriage_return = 13;
constexpr std::int32_t tab_stop = 8;

// The eight bytes at `bytes` as a number, the first the lowest. Written out, it is one load the
// compiler sees.
PASCALS_HOT_PATH std::uint64_t little_endian_at(const std::uint8_t* bytes) {
  const auto at = [bytes](std::size_t i) { return std::uint64_t{bytes[i]} << (8 * i); };
  return at(0) | at(1) | at(2) | at(3) | at(4) | at(5) | at(6) | at(7);
}

// Makes room for `positions` stored positions and the slack after them. Growing by half at
// least keeps the moves few and the unused room below half the line; a failure is error 12.
void reserve_positions(ScanState& state, TextStreams& io, std::int64_t positions) {
  LineBuffer& buffer = state.line_buffer;
  const std::size_t needed = static_cast<std::size_t>(positions) + room_after_line;
  if (needed <= buffer.capacity) [[likely]] {
    return;
  }
  const std::size_t capacity = std::max(needed, buffer.capacity + buffer.capacity / 2);
  void* const grown = std::realloc(buffer.elements, capacity);
  if (grown == nullptr) {
    io.io_error = out_of_memory_error();
    return;
  }
  buffer.elements = static_cast<std::uint8_t*>(grown);
  std::memset(buffer.elements + buffer.capacity, 0, capacity - buffer.capacity);
  buffer.capacity = capacity;
}

// Where the characters of a line go while it is listed. A line past the stored maximum goes on
// being listed whole: its characters past the last visible position are stored over the line
// end's position, which the line end takes later, and counted as dropped.
struct LineStore {
  std::uint8_t* line = nullptr;
  std::uint8_t* end = nullptr;          // after the last stored position
  std::uint8_t* line_end_at = nullptr;  // the position after the most visible ones
  std::int64_t dropped = 0;

  PASCALS_HOT_PATH void add(std::uint8_t character) {
    *end = character;
    if (end != line_end_at) [[likely]] {
      ++end;
    } else {
      ++dropped;
    }
  }
  std::int64_t listed() const { return end - line + dropped; }
};

// Stores and lists the blanks of a tab: at least one, and as many as reach the next position
// 8k + 1. Returns the store after them, with no `end` when a blank was not taken. The store goes
// by value, so that the listing loop keeps its own in registers.
template <bool lists>
[[gnu::noinline]] LineStore list_tab_blanks(TextStreams& io, LineStore store) {
  static constexpr std::uint8_t blank = ' ';
  do {
    store.add(blank);
    if constexpr (lists) {
      if (!write_byte_statement(io, &blank)) return {};
    }
  } while (store.listed() % tab_stop != 1);
  return store;
}

// Stores the visible characters from `next` on, up to the first control character or `end`, and
// returns where it stopped. While the store has room, eight bytes are stored and looked at a
// time: subtracting a blank from each borrows into its top bit only in a byte below the blank and
// in bytes after that one (a top bit set beforehand is masked out), so the lowest such byte is the
// first control character. Whatever was stored past it is overwritten or lies past the line.
PASCALS_HOT_PATH const std::uint8_t* store_visible_run(LineStore& store, const std::uint8_t* next,
                                                       const std::uint8_t* end) {
  constexpr std::uint64_t blanks = 0x2020'2020'2020'2020;
  constexpr std::uint64_t top_bits = 0x8080'8080'8080'8080;
  while (end - next >= 8 && store.line_end_at - store.end >= 8) {
    const std::uint64_t bytes = little_endian_at(next);
    std::memcpy(store.end, next, 8);
    const std::uint64_t controls = (bytes - blanks) & ~bytes & top_bits;
    if (controls != 0) {
      const int visible = std::countr_zero(controls) / 8;
      store.end += visible;
      return next + visible;
    }
    store.end += 8;
    next += 8;
  }
  for (; next != end && *next >= ' '; ++next) store.add(*next);
  return next;
}

// The stored position the next character takes.
std::int32_t next_position(const LineStore& store) {
  return static_cast<std::int32_t>(store.end - store.line) + 1;
}

// Lists and stores the bytes the source holds in its buffer, up to a line end: each visible
// character (or blank of a tab) is a statement of its own, handed over straight from there.
// Other control characters are dropped. A tab's blanks and a dropped character each start a new
// segment of the line's offsets. Kept apart, so that the loop has registers to itself.
// Returns the positions listed. When output goes nowhere (`lists` false), the characters are
// stored alone, by the same steps.
template <bool lists>
[[gnu::noinline]] std::int64_t list_buffered(ScanState& state, TextStreams& io,
                                             std::int64_t listed) {
  InputBuffer& in = io.source.stream;
  const std::uint8_t* next = in.buffer.data() + in.read_position;
  const std::uint8_t* const end = in.buffer.data() + in.fill_count;
  std::uint8_t* const line = state.line_buffer.data();
  const std::int64_t most_visible = state.line_buffer.max_positions - 1;
  const std::int64_t stored = std::min(listed, most_visible);
  LineStore store{line, line + stored, line + most_visible, listed - stored};
  const auto offset_of = [&in](const std::uint8_t* byte) {
    return in.buffer_offset + (byte - in.buffer.data());
  };
  bool segments_stored = true;
  for (; next != end; ++next) {
    const std::uint8_t* const run_end = store_visible_run(store, next, end);
    if constexpr (lists) {
      while (next != run_end && write_byte_statement(io, next)) ++next;
      if (next != run_end) [[unlikely]] {
        break;
      }
    }
    next = run_end;
    if (next == end) break;
    const std::uint8_t character = *next;
    if (character == tab) {
      segments_stored =
          set_offset_segment(state.line_offsets, next_position(store), false, offset_of(next));
      const LineStore after_tab = list_tab_blanks<lists>(io, store);
      if (after_tab.end == nullptr) [[unlikely]] {
        break;
      }
      store = after_tab;
      segments_stored =
          segments_stored &&
          set_offset_segment(state.line_offsets, next_position(store), true, offset_of(next) + 1);
    } else if (character == line_feed || character == carriage_return) {
      break;
    } else {
      segments_stored =
          set_offset_segment(state.line_offsets, next_position(store), true, offset_of(next) + 1);
    }
    if (!segments_stored) [[unlikely]] {
      io.io_error = out_of_memory_error();
      break;
    }
  }
  const bool failed = io.io_error != 0;  // then the character that failed was read too
  in.read_position = static_cast<std::int32_t>(next - in.buffer.data() + (failed ? 1 : 0));
  state.line_length = static_cast<std::int32_t>(store.end - line);
  check_io(io);
  return store.listed();
}

// Lists and stores the characters in front of the line end, a buffer of the source at a time,
// with room made first for all that the buffer can add (a tab adds up to 8 positions).
void list_line(ScanState& state, TextStreams& io) {
  std::int64_t listed = 0;
  while (!at_line_end(io)) {  // a failed read makes this true; the checks after it end the run
    const InputBuffer& in = io.source.stream;
    const std::int64_t most = listed + std::int64_t{in.fill_count - in.read_position} * tab_stop;
    reserve_positions(state, io, std::min<std::int64_t>(most, state.line_buffer.max_positions));
    if (!checked(io)) return;
    listed = takes_output(io) ? list_buffered<true>(state, io, listed)
                              : list_buffered<false>(state, io, listed);
    if (io.run_ended) return;
  }
}

void close_listing(TextStreams& io) {
  write_line_end(io);
  end_checked_statement(io);
  write_text(io, " Source completed");
  write_line_end(io);
  end_checked_statement(io);
  finish_run(io);
}

// Reads the line end after the visible characters: CR LF, a lone CR and a lone LF are each one
// line end and are stored as LF; at the end of the data 26 is stored. Its position lies where its
// first byte does, whatever was dropped before it.
void store_line_end(ScanState& state, TextStreams& io) {
  const std::int64_t offset = source_offset(io.source);
  std::uint8_t line_end = read_char(io);
  if (!checked(io)) return;
  if (line_end == carriage_return) {
    read_char_if(io, line_feed);
    if (!checked(io)) return;
  }
  reserve_positions(state, io, std::int64_t{state.line_length} + 1);
  if (!set_offset_segment(state.line_offsets, state.line_length + 1, true, offset)) {
    io.io_error = out_of_memory_error();
  }
  if (!checked(io)) return;
  state.line_buffer.elements[state.line_length++] =
      line_end == carriage_return ? line_feed : line_end;
}

// Lists the next line and stores it, or closes the listing at the end of the source.
void list_next_line(ScanState& state, TextStreams& io) {
  const bool source_ended = at_end(io);
  if (!checked(io)) return;
  if (source_ended) {
    close_listing(io);
    return;
  }
  if (source_offset(io.source) >= state.stop_offset && !state.comment_or_string_open) {
    state.reached_stop = true;
    finish_run(io);
    return;
  }
  if (state.abandoned != nullptr && state.abandoned->load(std::memory_order_relaxed)) {
    finish_run(io);
    return;
  }

  if (state.error_column != 0) {  // an empty line after a line of marks
    write_statement(io, line_end_text);
    if (!checked(io)) return;
    state.error_column = 0;
  }
  write_statement(io, line_end_text);
  if (!checked(io)) return;
  write_integer(io, state.line_number, 5);
  write_text(io, "  ");
  end_statement(io);
  if (!checked(io)) return;
  state.current_line = state.line_number;
  if (state.line_number < INT32_MAX) ++state.line_number;
  state.line_length = 0;
  state.column = 0;
  if (!start_line_offsets(state.line_offsets, source_offset(io.source))) {
    io.io_error = out_of_memory_error();
  }
  if (!checked(io)) return;

  list_line(state, io);
  if (io.run_ended) return;
  write_statement(io, line_end_text);
  if (!checked(io)) return;
  store_line_end(state, io);
  if (io.run_ended) return;

  state.column = 1;
  state.current_char = state.line_buffer[0];
}

}  // namespace

void read_next_line(ScanState& state, TextStreams& io) {
  if (io.run_ended) return;
  list_next_line(state, io);
  // An ended run leaves the line used up, so that every later request comes back here at once.
  if (io.run_ended) state.column = state.line_length;
}

}  // namespace pascals
