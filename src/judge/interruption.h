#pragma once

#include <sys/types.h>

// A judging stopped by SIGINT, SIGTERM or SIGHUP ends every program it runs at once: each run's
// process group is known while it runs, and the signal's handler kills them all. No new program
// is started after it; the judge then ends as the signal would have ended it.
namespace pascals::judge {

// Installs the handlers.
void watch_for_interruption();

// The signal that stopped the judging, or 0.
int interruption();

// A run's process group, from its start to its end. The group is killed at once when the
// judging was already stopped.
void group_started(pid_t group);
void group_ended(pid_t group);

// Ends the process as the signal that stopped the judging does by default.
[[noreturn]] void end_as_interrupted();

}  // namespace pascals::judge
