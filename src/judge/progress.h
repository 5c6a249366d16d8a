#pragma once

#include <cstddef>

// The line on standard error that says how far the judging is: only at a terminal, rewritten in
// place, cleared at the end.
namespace pascals::judge {

struct Progress {
  bool shown = false;  // standard error is a terminal
  std::size_t total = 0;
  std::size_t judged = 0;
  std::size_t failed = 0;
};

// A progress line for `total` cases, shown when standard error is a terminal.
Progress start_progress(std::size_t total);

// One more case judged; "judged 340 of 1000, 2 failed".
void progress_step(Progress& progress, bool failed);

// Clears the line.
void end_progress(const Progress& progress);

}  // namespace pascals::judge
