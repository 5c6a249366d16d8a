#pragma once

#include <array>
#include <bitset>
#include <cassert>
#include <cstdint>

#include "pascals/records.h"
#include "state/line_buffer.h"
#include "state/line_offsets.h"

namespace pascals {

inline constexpr int word_length = 10;
inline constexpr int max_string_length = 79;

// The text of an identifier or reserved word: exactly 10 characters, blank padded on the right.
using Word10 = std::array<char, word_length>;

// The records of one scan step, found and not yet taken: its marks, in the order the listing
// writes them, and then its symbol, whose record is filled where it lies. A step finds two marks
// at most (those of a number) and one symbol. Each is held as the pull form gives it, so that it
// is given where it lies.
struct FoundRecords {
  static constexpr int most_marks = 2;
  bool wanted = false;  // the console program has no use for them
  bool has_symbol = false;
  int mark_count = 0;
  int taken = 0;  // of the marks and the symbol, in that order
  Record symbol{std::in_place_type<SymbolRecord>};
  std::array<Record, most_marks> marks{Record(std::in_place_type<MarkRecord>),
                                       Record(std::in_place_type<MarkRecord>)};
};

// The record of the kind a found record always holds.
template <typename Kind>
Kind& held(Record& record) {
  Kind* const kind = std::get_if<Kind>(&record);
  if (kind == nullptr) __builtin_unreachable();
  return *kind;
}

// The one record of scanner state. Fields marked * get their starting values from
// start_listing; the others hold theirs from construction.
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
  // The last number was followed by "..": its second period is current, as the ':' of the next
  // symbol, whose first character is the first period.
  bool range_follows = false;
  // What the end of the source cut off, if anything: a comment or a quoted literal.
  LeftOpen left_open = LeftOpen::nothing;
  // A quoted literal's characters on the lines before its last, kept for its spelling while
  // records are wanted: from position carry_from (0: none is kept) of the current line on, the
  // line reader appends a line's positions to `carried` before it reads the next.
  std::int32_t carry_from = 0;
  LineBuffer carried;
  std::int32_t carried_length = 0;

  FoundRecords found;
};

// The place of position `column` of the current line: the one function that gives places.
inline Place place_of(const ScanState& state, std::int32_t column) {
  return {state.current_line, column, offset_at(state.line_offsets, column),
          state.line_offsets.line_start};
}

// Starts a scan step: no record found yet.
inline void clear_found(FoundRecords& found) {
  found.mark_count = 0;
  found.has_symbol = false;
  found.taken = 0;
}

// Gives at most `most` of the step's records not taken yet to `take`, in the order the listing
// writes them: its marks, then its symbol. Each counts as taken before it is given. Returns how
// many were given.
template <typename Take>
[[gnu::always_inline]] inline int take_found(FoundRecords& found, Take&& take,
                                             int most = FoundRecords::most_marks + 1) {
  const int total = found.mark_count + (found.has_symbol ? 1 : 0);
  int given = 0;
  for (; found.taken < total && given < most; ++given) {
    const int next = found.taken++;
    if (next < found.mark_count) {
      take(held<MarkRecord>(found.marks[static_cast<std::size_t>(next)]));
    } else {
      take(held<SymbolRecord>(found.symbol));
    }
  }
  return given;
}

// The next of the step's records not taken yet, counted as taken; null when none is left.
inline const Record* take_one(FoundRecords& found) {
  const int next = found.taken;
  if (next < found.mark_count) {
    ++found.taken;
    return &found.marks[static_cast<std::size_t>(next)];
  }
  if (next == found.mark_count && found.has_symbol) {
    ++found.taken;
    return &found.symbol;
  }
  return nullptr;
}

// Adds a mark's record to those found, if they are wanted.
// Adds a mark's record to those found, if they are wanted: it marks the one character at its
// place, until the step's symbol, if it is the one marked, gives it its own.
inline void add_mark_record(ScanState& state, int number, std::int32_t column, bool shown) {
  FoundRecords& found = state.found;
  if (!found.wanted) return;
  assert(found.mark_count < FoundRecords::most_marks);
  const Place place = place_of(state, column);
  held<MarkRecord>(found.marks[static_cast<std::size_t>(found.mark_count++)]) = {
      number, place, shown, place, place, place.offset + 1, false};
}

// The record of the step's symbol, to be filled where it lies; its text and whether it is
// spelling and whether it is reserved start empty.
inline SymbolRecord& symbol_record(FoundRecords& found) {
  SymbolRecord& symbol = held<SymbolRecord>(found.symbol);
  symbol.text = {};
  symbol.spelling = {};
  symbol.reserved = false;
  return symbol;
}

}  // namespace pascals
