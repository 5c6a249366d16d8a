#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>

#include "pascals/records.h"
#include "state/line_buffer.h"
#include "state/line_offsets.h"
#include "state/symbol.h"

namespace pascals {

inline constexpr int max_string_length = 79;

// The one record of scanner state. Fields marked * get their starting values from
// init_vocabulary; the others hold theirs from construction.
struct ScanState {
  // Line reader.
  std::uint8_t current_char = ' ';  // * the character most recently delivered by next_char
  // The current line as stored, line end included; it grows as the line reader needs room, so
  // that lines are stored whole.
  LineBuffer line_buffer;
  std::int32_t line_length = 0;   // * positions of line_buffer in use
  std::int32_t column = 0;        // * position of current_char; column == line_length: used up
  std::int32_t line_number = 0;   // * number written in front of the next listed line
  std::int32_t current_line = 0;  // the number the current line was listed under
  LineOffsets line_offsets;       // where the current line's positions lie in the source
  // A scan of part of the source ends, as at the source's end, at the first line that starts at
  // or after stop_offset while no comment or string is open; reached_stop tells that it did.
  std::int64_t stop_offset = INT64_MAX;
  bool comment_or_string_open = false;
  bool reached_stop = false;
  // Set from another thread when the scan's records are no longer wanted: the run ends at the
  // next line.
  const std::atomic<bool>* abandoned = nullptr;

  // Error marks.
  std::int32_t error_column = 0;       // * 0, or the last mark's column plus 3
  std::bitset<256> reported_errors{};  // * error numbers marked so far

  // The symbol last scanned and its attributes.
  Symbol symbol = Symbol::intcon;
  Word10 word{};  // ten NULs until the first word
  // The value of an integer or character literal, the integer part of a real literal, or the
  // length of a string literal.
  std::int32_t int_value = 0;
  double real_value = 0.0;
  std::array<char, max_string_length> string_text{};  // position p is element p - 1

  // The record of the symbol last scanned: its places, kept text and whether it is reserved are
  // filled as it is scanned, the rest from the fields above when it is handed over.
  SymbolRecord record;
  // The last number was followed by "..": its second period is current, as the ':' of the next
  // symbol, whose first character is the first period.
  bool range_follows = false;

  // Where the records go, if anywhere.
  RecordHandlers records;
};

// The place of position `column` of the current line.
inline Place place_of(const ScanState& state, std::int32_t column) {
  return {state.current_line, column, offset_at(state.line_offsets, column)};
}

}  // namespace pascals
