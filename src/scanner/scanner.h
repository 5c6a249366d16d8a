#pragma once

#include "io/text_streams.h"
#include "state/scan_state.h"

namespace pascals {

// Scans the next symbol, sets symbol, its attributes and its places, writes its name and a blank,
// and hands its record to state.records. Comments and illegal characters are passed over within
// the same call. On entry current_char is the first character not yet scanned; on return, the
// first character after the symbol. False when the run ended instead: a symbol cut off by the end
// of the source has no name and no record.
bool scan_symbol(ScanState& state, TextStreams& io);

// Gives the scanner state its start and scans the open source symbol by symbol until the run
// ends.
void scan_source(ScanState& state, TextStreams& io);

// Scans an unsigned integer or real literal; current_char is a digit on entry. Sets symbol to
// intcon or realcon, int_value to the integer part (0 after error 21) and, for realcon,
// real_value. After an integer followed by "..", current_char is ':' in place of the second '.'.
void scan_number(ScanState& state, TextStreams& io);

}  // namespace pascals
