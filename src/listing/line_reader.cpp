#include <cstdint>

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
  if (position > state.line_buffer.size()) [[unlikely]] {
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
    write_line_end(io);
    end_checked_statement(io);
    state.error_column = 0;
  }
  write_line_end(io);
  end_checked_statement(io);
  write_integer(io, state.line_number, 5);
  write_text(io, "  ");
  end_checked_statement(io);
  if (state.line_number < INT32_MAX) ++state.line_number;
  state.line_length = 0;
  state.column = 0;

  while (!at_line_end(io)) {  // a failed read makes this true; the checks below then end the run
    const std::uint8_t character = read_char(io);
    check_io(io);
    if (character >= ' ') {
      list_visible(state, io, character);
    } else if (character == tab) {
      list_tab(state, io);
    }  // other control characters are dropped
  }
  write_line_end(io);
  end_checked_statement(io);
  store_line_end(state, io);

  state.column = 1;
  state.current_char = state.line_buffer[0];
}

}  // namespace pascals
