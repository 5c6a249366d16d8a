#pragma once

#include "state/scan_state.h"
#include "streams/text_streams.h"

namespace pascals {

// What one step of the scan found.
enum class Step : std::uint8_t {
  symbol,       // a symbol: its name is written and its record added to those found
  passed_over,  // a comment or an illegal character, and nothing else
  ended,        // the run ended first: a symbol cut off by the end of the source has no record
};

// Skips blanks, then scans the symbol that begins at current_char, or passes over the one
// comment or illegal character that stands there. On return current_char is the first character
// after what was scanned.
Step scan_step(ScanState& state, TextStreams& io);

// Scans the next symbol, sets symbol, its attributes and its places, writes its name and a blank,
// and adds its record to those found. Comments and illegal characters are passed over within the
// same call. False when the run ended instead.
bool scan_symbol(ScanState& state, TextStreams& io);

// Gives the scanner state its start and scans the open source symbol by symbol until the run
// ends.
void scan_source(ScanState& state, TextStreams& io);

// Scans an unsigned integer or real literal; current_char is a digit on entry. Sets symbol to
// intcon or realcon, int_value to the integer part (0 after error 21) and, for realcon,
// real_value. After an integer followed by "..", current_char is ':' in place of the second '.'.
void scan_number(ScanState& state, TextStreams& io);

}  // namespace pascals
