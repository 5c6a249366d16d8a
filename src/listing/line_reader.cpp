#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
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

// Makes room for `positions` stored positions and the slack after them. Growing by half at
// least keeps the moves few and the unused room below half the line; a failure is error 12.
void reserve_positions(ScanState& state, TextStreams& io, std::int64_t positions) {
  LineBuffer& buffer = state.line_buffer;
  const auto needed = static_cast<std::size_t>(positions) + line_buffer_slack;
  if (needed <= buffer.capacity) [[likely]] {
    return;
  }
  const std::size_t capacity = std::max(needed, buffer.capacity + buffer.capacity / 2);
  void* const grown = std::realloc(buffer.elements, capacity);
  if (grown == nullptr) {
    io.io_error = map_system_error(platform::out_of_memory);
    return;
  }
  buffer.elements = static_cast<std::uint8_t*>(grown);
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
[[gnu::noinline]] LineStore list_tab_blanks(const ByteStatements& statements, LineStore store) {
  static constexpr std::uint8_t blank = ' ';
  do {
    store.add(blank);
    if (!write_byte_statement(statements, &blank)) return {};
  } while (store.listed() % tab_stop != 1);
  return store;
}

// Lists and stores the bytes the source holds in its buffer, up to a line end: each visible
// character (or blank of a tab) is a statement of its own, handed over straight from there.
// Other control characters are dropped. Kept apart, so that the loop has registers to itself.
// Returns the positions listed.
[[gnu::noinline]] std::int64_t list_buffered(ScanState& state, TextStreams& io,
                                             std::int64_t listed) {
  InputBuffer& in = io.source.stream;
  const std::uint8_t* next = in.buffer.data() + in.read_position;
  const std::uint8_t* const end = in.buffer.data() + in.fill_count;
  std::uint8_t* const line = state.line_buffer.data();
  const std::int64_t most_visible = state.line_buffer.max_positions - 1;
  const std::int64_t stored = std::min(listed, most_visible);
  LineStore store{line, line + stored, line + most_visible, listed - stored};
  const ByteStatements statements{io};
  for (; next != end; ++next) {
    const std::uint8_t character = *next;
    if (character >= ' ') {
      store.add(character);
      if (!write_byte_statement(statements, next)) [[unlikely]] {
        break;
      }
    } else if (character == tab) {
      const LineStore after_tab = list_tab_blanks(statements, store);
      if (after_tab.end == nullptr) [[unlikely]] {
        break;
      }
      store = after_tab;
    } else if (character == line_feed || character == carriage_return) {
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
    check_io(io);
    listed = list_buffered(state, io, listed);
  }
}

[[noreturn]] void close_listing(TextStreams& io) {
  write_line_end(io);
  end_checked_statement(io);
  write_text(io, " Source completed");
  write_line_end(io);
  end_checked_statement(io);
  finish_run(io);
}

// Reads the line end after the visible characters: CR LF, a lone CR and a lone LF are each one
// line end and are stored as LF; at the end of the data 26 is stored.
void store_line_end(ScanState& state, TextStreams& io) {
  std::uint8_t line_end = read_char(io);
  check_io(io);
  if (line_end == carriage_return) {
    read_char_if(io, line_feed);
    check_io(io);
  }
  reserve_positions(state, io, std::int64_t{state.line_length} + 1);
  check_io(io);
  state.line_buffer.elements[state.line_length++] =
      line_end == carriage_return ? line_feed : line_end;
}

}  // namespace

void read_next_line(ScanState& state, TextStreams& io) {
  const bool source_ended = at_end(io);
  check_io(io);
  if (source_ended) close_listing(io);

  if (state.error_column != 0) {  // an empty line after a line of marks
    write_statement(io, line_end_text);
    check_io(io);
    state.error_column = 0;
  }
  write_statement(io, line_end_text);
  check_io(io);
  write_integer(io, state.line_number, 5);
  write_text(io, "  ");
  end_checked_statement(io);
  if (state.line_number < INT32_MAX) ++state.line_number;
  state.line_length = 0;
  state.column = 0;

  list_line(state, io);
  write_statement(io, line_end_text);
  check_io(io);
  store_line_end(state, io);

  state.column = 1;
  state.current_char = state.line_buffer[0];
}

}  // namespace pascals
