#pragma once

#include "io/text_streams.h"
#include "state/scan_state.h"

namespace pascals {

// The dialogue, the opening of the source and the scan. Never returns: the run ends by throwing
// RunEnded, from finish_run or fail_run.
[[noreturn]] void run_main_routine(TextStreams& io, ScanState& state);

// Gives the scanner state its start and scans the open source symbol by symbol until the run
// ends inside the line reader.
[[noreturn]] void scan_source(TextStreams& io, ScanState& state);

}  // namespace pascals
