#pragma once

#include <cstdint>

#include "state/scan_state.h"
#include "streams/text_streams.h"

// The source listing: the scanner's only way to source characters, and its error marks.
namespace pascals {

// Gives the line reader and the error marks their start: no line read yet, the first to be listed
// as line 0, no mark made.
void start_listing(ScanState& state);

// Reads, lists and stores the next source line, then delivers its first position; at the end of
// the source writes the closing message and ends the run instead. A line that needs more memory
// than there is ends the run with error 12, one of more positions than a column can count with
// error 75. Once the run has ended it does nothing.
void read_next_line(ScanState& state, TextStreams& io);

// The one way to advance: sets current_char to the next source character and advances column.
// The stored line end (LF, or 26 at the end of a source without one) is delivered as the last
// character of a line. Once the run has ended, current_char stays as it is.
inline void next_char(ScanState& state, TextStreams& io) {
  if (state.column == state.line_length) [[unlikely]] {
    read_next_line(state, io);
    return;
  }
  state.current_char = state.line_buffer[static_cast<std::size_t>(state.column)];
  ++state.column;
}

// Appends positions `from` to `to` of the current line to the characters carried for a quoted
// literal; false when they would need more memory than there is (error 12) or more positions
// than can be counted (error 75), which ends the run.
bool carry_positions(ScanState& state, TextStreams& io, std::int32_t from, std::int32_t to);

// Marks lexical error `number` (0..255) under the current line, with a caret placed by column,
// and adds its record to those found. A mark within three columns of the previous one under the
// same line is dropped from the listing; its record says so.
void mark_error(ScanState& state, TextStreams& io, int number);

}  // namespace pascals
