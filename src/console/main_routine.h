#pragma once

#include "state/scan_state.h"
#include "streams/text_streams.h"

namespace pascals {

// The dialogue, the opening of the source and the scan, until the run ends: io then holds its exit
// status.
void run_main_routine(TextStreams& io, ScanState& state);

}  // namespace pascals
