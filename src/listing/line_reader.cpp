#include <cstdint>
#include <string_view>

#include "driver/run_end.h"
#include "io/console_output.h"
#include "io/source_text.h"
#include "listing/listing.h"

namespace pascals {

namespace {

constexpr std::uint8_t tab = 9;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t carriage_return = 13;
constexpr std::int32_t tab_stop = 8;

// The last stored position is kept for the line end.
bool has_room_for_visible(const ScanState& state) {
  return state.line_length < max_stored_positions - 1;
}

[[gnu::noinline]] void grow(ScanState& state) {
  state.line_buffer.resize(2 * state.line_buffer.size());
}

void store(ScanState& state, std::uint8_t character) {
  const auto position = static_cast<std::size_t>(++state.line_length);
  if (position + line_buffer_slack > state.line_buffer.size()) [[unlikely]] {
    grow(state);
  }
  state.line_buffer[position - 1] = character;
}

void list_visible(ScanState& state, TextStreams& io, std::uint8_t character) {
  write_char(io, character);
  end_checked_statement(io);
  if (has_room_for_visible(state)) store(state, character);
}

// A tab is at least one blank, and as many as reach the next position 8k + 1.
void list_tab(ScanState& state, TextStreams& io) {
  do {
    write_char(io, ' ');
    end_checked_statement(io);
    if (!has_room_for_visible(state)) return;
    store(state, ' ');
  } while (state.line_length % tab_stop != 1);
}

// One character of a line near the stored maximum, read by itself.
void list_one_near_limit(ScanState& state, TextStreams& io) {
  const std::uint8_t character = read_char(io);
  check_io(io);
  if (character >= ' ') {
    list_visible(state, io, character);
  } else if (character == tab) {
    list_tab(state, io);
  }
}

// Makes room for all that `count` more source bytes can add (a tab adds up to 8 positions) and
// the line end; false when that would pass the stored maximum.
bool reserve_for(ScanState& state, std::int32_t count) {
  const std::int64_t needed = std::int64_t{state.line_length} + std::int64_t{count} * tab_stop + 1;
  if (needed > max_stored_positions) return false;
  while (state.line_buffer.size() < static_cast<std::size_t>(needed) + line_buffer_slack) {
    grow(state);
  }
  return true;
}

// Stores and lists the blanks of a tab after `stored_end`: at least one, and as many as reach the
// next position 8k + 1. Returns the new end, or nullptr when a blank was not taken.
[[gnu::noinline]] std::uint8_t* list_tab_blanks(const ByteStatements& statements,
                                                const std::uint8_t* line,
                                                std::uint8_t* stored_end) {
  static constexpr std::uint8_t blank = ' ';
  do {
    *stored_end++ = blank;
    if (!write_byte_statement(statements, &blank)) return nullptr;
  } while ((stored_end - line) % tab_stop != 1);
  return stored_end;
}

// Lists and stores the bytes the source holds in its buffer, up to a line end: each visible
// character (or blank of a tab) is a statement of its own, handed over straight from there.
// Other control characters are dropped. Kept apart, so that the loop has registers to itself.
[[gnu::noinline]] void list_buffered(ScanState& state, TextStreams& io) {
  InputBuffer& in = io.source.stream;
  const std::uint8_t* next = in.buffer.data() + in.read_position;
  const std::uint8_t* const end = in.buffer.data() + in.fill_count;
  std::uint8_t* const line = state.line_buffer.data();
  std::uint8_t* stored_end = line + state.line_length;
  const ByteStatements statements{io};
  for (; next != end; ++next) {
    const std::uint8_t character = *next;
    if (character >= ' ') {
      *stored_end++ = character;
      if (!write_byte_statement(statements, next)) [[unlikely]] {
        break;
      }
    } else if (character == tab) {
      std::uint8_t* const after_tab = list_tab_blanks(statements, line, stored_end);
      if (after_tab == nullptr) [[unlikely]] {
        break;
      }
      stored_end = after_tab;
    } else if (character == line_feed || character == carriage_return) {
      break;
    }
  }
  const bool failed = io.io_error != 0;  // then the character that failed was read too
  in.read_position = static_cast<std::int32_t>(next - in.buffer.data() + (failed ? 1 : 0));
  state.line_length = static_cast<std::int32_t>(stored_end - line);
  check_io(io);
}

// Lists and stores the characters in front of the line end.
void list_line(ScanState& state, TextStreams& io) {
  while (!at_line_end(io)) {  // a failed read makes this true; the checks after it end the run
    const InputBuffer& in = io.source.stream;
    if (reserve_for(state, in.fill_count - in.read_position)) {
      list_buffered(state, io);
    } else {
      list_one_near_limit(state, io);
    }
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
  store(state, line_end == carriage_return ? line_feed : line_end);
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
