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

// The one loop that drives a scan: step after step until the run ends, or until `after_step`,
// given the records each step found, returns false.
template <typename AfterStep>
void run_scan(ScanState& state, TextStreams& io, AfterStep&& after_step) {
  while (!io.run_ended) {
    scan_step(state, io);
    if (!after_step(state.found)) return;
  }
}

// Gives the listing its start and scans the open source until the run ends, as the console
// program does: no record is wanted.
void scan_source(ScanState& state, TextStreams& io);

// Scans an unsigned integer or real literal; current_char is a digit on entry. Sets symbol to
// intcon or realcon, int_value to the integer part (0 after error 21) and, for realcon,
// real_value. After an integer followed by "..", current_char is ':' in place of the second '.'.
void scan_number(ScanState& state, TextStreams& io);

}  // namespace pascals
