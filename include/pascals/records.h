#pragma once

#include <cstdint>
#include <string_view>

#include "pascals/symbols.h"

// What the scanner finds, as data: a record for every symbol whose name the listing prints and
// for every error mark, in the order the listing writes them.
namespace pascals {

// A character's place, in the listing's terms and in the source's.
struct Place {
  std::int32_t line = 0;    // the number the listing gives the line holding it, from 0
  std::int32_t column = 0;  // its position in that line as listed: tabs expanded, control
                            // characters dropped; from 1
  std::int64_t offset = 0;  // its first byte, counted from the source's first byte
};

struct SymbolRecord {
  Symbol symbol = Symbol::intcon;
  Place first;                  // its first character
  Place last;                   // its last character
  std::int64_t end_offset = 0;  // just past its last byte
  // intcon: its value; realcon: its integer part; charcon: the character's code; stringt: its
  // length. 0 after a number out of range, and for every other symbol.
  std::int32_t int_value = 0;
  // realcon: its value (infinite when too large for a double); 0 for every other symbol.
  double real_value = 0.0;
  // ident and the reserved words: the kept characters (at most 10, lower case); charcon and
  // stringt: the kept characters (at most 79). Valid during the call it is handed to.
  std::string_view text;
  bool reserved = false;  // a reserved word
};

struct MarkRecord {
  int number = 0;     // 21, 24 or 38
  Place place;        // the caret's line and column; the offset of the character current then
  bool shown = true;  // false when the listing drops it: too close to the previous mark
};

// Receives the records as they are found. Either function may be null.
struct RecordHandlers {
  void* context = nullptr;
  void (*symbol)(void* context, const SymbolRecord& record) = nullptr;
  void (*mark)(void* context, const MarkRecord& record) = nullptr;
};

}  // namespace pascals
