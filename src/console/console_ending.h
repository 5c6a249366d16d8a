#pragma once

#include "streams/run_end.h"

namespace pascals {

// How the console program's run ends, beyond noting it: at the end of the source it reads and
// discards the user's last line (Enter); after a failed statement it writes the run-time error
// report, the call chain included.
extern const RunEnding console_ending;

}  // namespace pascals
