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

// line_buffer always has this many elements past the stored line, so that the scanner may read a
// word in whole 8-byte blocks.
inline constexpr std::size_t line_buffer_slack = 16;

// Reads, lists and stores the next source line, then delivers its first position; at the end of
// the source writes the closing message and ends the run instead. A line that needs more memory
// than can be had ends the run with error 12.
void read_next_line(ScanState& state, TextStreams& io);

// Sets current_char to the next source character and advances column. The stored line end
// (LF, or 26 at the end of a source without one) is delivered as the last character of a line.
PASCALS_HOT_PATH void next_char(ScanState& state, TextStreams& io) {
  if (state.column == state.line_length) [[unlikely]] {
    read_next_line(state, io);
    return;
  }
  ++state.column;
  state.current_char = state.line_buffer[static_cast<std::size_t>(state.column - 1)];
}

// next_char as long as `continues(current_char)` holds. The characters of the current line are
// taken in one pass; a new line is read whenever one is used up.
template <typename Predicate>
PASCALS_HOT_PATH void next_char_while(ScanState& state, TextStreams& io, Predicate continues) {
  while (continues(state.current_char)) {
    if (state.column == state.line_length) {
      read_next_line(state, io);
      continue;
    }
    const std::uint8_t* const line = state.line_buffer.data();
    const std::int32_t length = state.line_length;
    std::int32_t column = state.column;
    std::uint8_t character = 0;
    do {
      character = line[column++];  // the character at position column + 1
    } while (column < length && continues(character));
    state.column = column;
    state.current_char = character;
  }
}

// The run of characters from current_char on for which `belongs` holds; current_char is then the
// first character after it. A run ends within the current line: its stored line end (LF, or 26)
// belongs to no run.
template <typename Predicate>
PASCALS_HOT_PATH std::span<const std::uint8_t> take_run(ScanState& state, Predicate belongs) {
  static_assert(!Predicate{}(std::uint8_t{10}) && !Predicate{}(end_of_data));
  assert(state.column >= 1);
  const std::uint8_t* const line = state.line_buffer.data();
  const std::uint8_t* const first = line + state.column - 1;  // current_char
  const std::uint8_t* after = first;
  while (belongs(*after)) ++after;
  state.column = static_cast<std::int32_t>(after - line) + 1;
  state.current_char = *after;
  return {first, after};
}

// Marks lexical error `number` (0..255) under the current line, with a caret placed by column.
// A mark within three columns of the previous one under the same line is dropped.
void mark_error(ScanState& state, TextStreams& io, int number);

}  // namespace pascals
