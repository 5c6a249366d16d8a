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

// Where the scanner stands: the state's column and current_char, with the stored line they lie
// in, held apart from the state while the scanner runs, so that they stay in registers from one
// character and symbol to the next. Anything else that reads or moves them works on the state:
// `save` brings it up to date first, and `load` takes the cursor back from it after.
struct Cursor {
  ScanState& state;
  TextStreams& io;
  const std::uint8_t* line = nullptr;  // line_buffer's elements: position p at element p - 1
  std::int32_t line_length = 0;
  std::int32_t column = 0;
  std::uint8_t current_char = 0;
};

PASCALS_HOT_PATH void load(Cursor& cursor) {
  const ScanState& state = cursor.state;
  cursor.line = state.line_buffer.data();
  cursor.line_length = state.line_length;
  cursor.column = state.column;
  cursor.current_char = state.current_char;
}

PASCALS_HOT_PATH void save(const Cursor& cursor) {
  cursor.state.column = cursor.column;
  cursor.state.current_char = cursor.current_char;
}

// The cursor of `state`, loaded.
PASCALS_HOT_PATH Cursor cursor_of(ScanState& state, TextStreams& io) {
  Cursor cursor{state, io};
  load(cursor);
  return cursor;
}

// The one place where column and current_char move within the stored line: to position
// `column` (1..line_length).
PASCALS_HOT_PATH void move_to_column(Cursor& cursor, std::int32_t column) {
  assert(column >= 1 && column <= cursor.line_length);
  cursor.column = column;
  cursor.current_char = cursor.line[column - 1];
}

// The one way to advance: sets current_char to the next source character and advances column.
// The stored line end (LF, or 26 at the end of a source without one) is delivered as the last
// character of a line. Once the run has ended, current_char stays as it is.
PASCALS_HOT_PATH void next_char(Cursor& cursor) {
  if (cursor.column == cursor.line_length) [[unlikely]] {
    save(cursor);
    read_next_line(cursor.state, cursor.io);
    load(cursor);
    return;
  }
  move_to_column(cursor, cursor.column + 1);
}

// next_char on the state itself, for callers outside the scanner.
PASCALS_HOT_PATH void next_char(ScanState& state, TextStreams& io) {
  Cursor cursor = cursor_of(state, io);
  next_char(cursor);
  save(cursor);
}

// Whether a run of the characters for which `Predicate` holds ends at every stored line end.
template <typename Predicate>
constexpr bool stops_at_line_ends = !Predicate{}(std::uint8_t{10}) && !Predicate{}(end_of_data);

// next_char as long as `continues(current_char)` holds and the run goes on. Within a line the
// characters are looked at where they are stored, and the position moved to once. A run that
// stops at line ends needs no test of where the line ends: its stored line end stops it.
template <typename Predicate>
PASCALS_HOT_PATH void next_char_while(Cursor& cursor, Predicate continues) {
  constexpr bool ends_in_line = stops_at_line_ends<Predicate>;
  while (continues(cursor.current_char)) {
    const std::int32_t line_end = cursor.line_length;
    if (cursor.column == line_end) {
      next_char(cursor);  // reads the next line
      if (cursor.io.run_ended) return;
      continue;
    }
    std::int32_t column = cursor.column + 1;  // the next position to look at
    while ((ends_in_line || column < line_end) && continues(cursor.line[column - 1])) ++column;
    move_to_column(cursor, column);
    if (ends_in_line || column < line_end) return;  // on a character that does not belong
  }
}

// The run of characters from current_char on for which `belongs` holds; current_char is then the
// first character after it. A line end belongs to no run, so the run lies within the current
// line, where the span shows it.
template <typename Predicate>
PASCALS_HOT_PATH std::span<const std::uint8_t> take_run(Cursor& cursor, Predicate belongs) {
  static_assert(stops_at_line_ends<Predicate>);
  assert(cursor.column >= 1);
  const std::int32_t first = cursor.column;
  next_char_while(cursor, belongs);
  return {cursor.line + first - 1, cursor.line + cursor.column - 1};
}

// Marks lexical error `number` (0..255) under the current line, with a caret placed by column,
// and hands its record to state.records. A mark within three columns of the previous one under
// the same line is dropped from the listing; its record says so.
void mark_error(ScanState& state, TextStreams& io, int number);

// mark_error where the cursor stands.
PASCALS_HOT_PATH void mark_error(const Cursor& cursor, int number) {
  save(cursor);
  mark_error(cursor.state, cursor.io, number);
}

}  // namespace pascals
