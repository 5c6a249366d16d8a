#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "cases/cases.h"
#include "judge/judge_case.h"
#include "judge/progress.h"

// Work done `jobs` at a time: cases judged, sources shrunk.
namespace pascals::judge {

// Calls `task(index, worker)` for each index below `count`: each of `jobs` workers takes the
// next index not yet taken, while this thread reaps what their runs leave. The first exception a
// task throws stops the others taking more, and is thrown again here.
void run_each(std::size_t count, int jobs, const std::function<void(std::size_t, Worker&)>& task);

// The result of every case, in the order of `cases` whatever order they finish in; `progress`
// is told of each one. Once `max_time_limits` of them have met the time limit (0: no bound), the
// cases not yet taken are not run but skipped.
std::vector<CaseResult> judge_all(std::span<const cases::Case> cases, const JudgeSettings& settings,
                                  int jobs, int max_time_limits, Progress& progress);

// The processors this process may run on.
int available_processors();

}  // namespace pascals::judge
