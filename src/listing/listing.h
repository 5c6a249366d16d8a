#pragma once

#include <cassert>
#include <cstdint>
#include <span>

#include "io/source_text.h"
#include "io/text_streams.h"
#include "state/hot_path.h"
#include "state/scan_state.h"

// The source listing: the scanner's only way to source characters, and its error marks.
namespace pascals {

// Reads, lists and stores the next source line, then delivers its first position; at the end of
// the source writes the closing message and ends the run instead. A line that needs more memory
// than can be had ends the run with error 12. Once the run has ended it does nothing.
void read_next_line(ScanState& state, TextStreams& io);

// The one place where column and current_char move within the stored line: to position
// `column` (1..line_length).
PASCALS_HOT_PATH void move_to_column(ScanState& state, std::int32_t column) {
  assert(column >= 1 && column <= state.line_length);
  state.column = column;
  state.current_char = state.line_buffer[static_cast<std::size_t>(column - 1)];
}

// The one way to advance: sets current_char to the next source character and advances column.
// The stored line end (LF, or 26 at the end of a source without one) is delivered as the last
// character of a line. Once the run has ended, current_char stays as it is.
PASCALS_HOT_PATH void next_char(ScanState& state, TextStreams& io) {
  if (state.column == state.line_length) [[unlikely]] {
    read_next_line(state, io);
    return;
  }
  move_to_column(state, state.column + 1);
}

// Whether a run of the characters for which `Predicate` holds ends at every stored line end.
template <typename Predicate>
constexpr bool stops_at_line_ends = !Predicate{}(std::uint8_t{10}) && !Predicate{}(end_of_data);

// next_char as long as `continues(current_char)` holds and the run goes on. Within a line the
// characters are looked at where they are stored, and the position moved to once. A run that
// stops at line ends needs no test of where the line ends: its stored line end stops it.
template <typename Predicate>
PASCALS_HOT_PATH void next_char_while(ScanState& state, TextStreams& io, Predicate continues) {
  constexpr bool ends_in_line = stops_at_line_ends<Predicate>;
  while (continues(state.current_char)) {
    const std::int32_t line_end = state.line_length;
    if (state.column == line_end) {
      read_next_line(state, io);
      if (io.run_ended) return;
      continue;
    }
    const std::uint8_t* const line = state.line_buffer.data();
    std::int32_t column = state.column + 1;  // the next position to look at
    while ((ends_in_line || column < line_end) && continues(line[column - 1])) ++column;
    move_to_column(state, column);
    if (ends_in_line || column < line_end) return;  // on a character that does not belong
  }
}

// The run of characters from current_char on for which `belongs` holds; current_char is then the
// first character after it. A line end belongs to no run, so the run lies within the current
// line, where the span shows it.
template <typename Predicate>
PASCALS_HOT_PATH std::span<const std::uint8_t> take_run(ScanState& state, TextStreams& io,
                                                        Predicate belongs) {
  static_assert(stops_at_line_ends<Predicate>);
  assert(state.column >= 1);
  const std::int32_t first = state.column;
  next_char_while(state, io, belongs);
  const std::uint8_t* const line = state.line_buffer.data();
  return {line + first - 1, line + state.column - 1};
}

// Marks lexical error `number` (0..255) under the current line, with a caret placed by column,
// and hands its record to state.records. A mark within three columns of the previous one under
// the same line is dropped from the listing; its record says so.
void mark_error(ScanState& state, TextStreams& io, int number);

}  // namespace pascals
