/*
 * Counts judged and failed cases and redraws one terminal line from the counts.
 */
#include "judge/progress.h"

#include <unistd.h>

#include <cstdio>

namespace pascals::judge {

Progress start_progress(std::size_t total) {
  return {.shown = ::isatty(STDERR_FILENO) == 1, .total = total, .judged = 0, .failed = 0};
}

void progress_step(Progress& progress, bool failed) {
  // Takes no lock of its own: judge_all calls it under its mutex. The counts advance even when no
  // line is shown.
  ++progress.judged;
  if (failed) ++progress.failed;
  if (!progress.shown) return;
  std::fprintf(stderr, "\rjudged %zu of %zu, %zu failed", progress.judged, progress.total,
               progress.failed);
  std::fflush(stderr);
}

void end_progress(const Progress& progress) {
  if (!progress.shown) return;
  // Carriage return, erase to the end of the line.
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
}

}  // namespace pascals::judge
