#pragma once

#include <cstdint>

#include "io/text_streams.h"
#include "state/hot_path.h"
#include "state/scan_state.h"

// The source listing: the scanner's only way to source characters, and its error marks.
namespace pascals {

// The longest line that is stored: far beyond any real line, and low enough that columns and
// the mark arithmetic on them stay within 32 bits. Longer lines are listed whole but stored cut.
inline constexpr std::int32_t max_stored_positions = INT32_MAX - 64;

// Reads, lists and stores the next source line, then delivers its first position; at the end of
// the source writes the closing message and ends the run instead.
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

// Marks lexical error `number` (0..255) under the current line, with a caret placed by column.
// A mark within three columns of the previous one under the same line is dropped.
void mark_error(ScanState& state, TextStreams& io, int number);

}  // namespace pascals
