#pragma once

#include <span>
#include <vector>

#include "cases/cases.h"
#include "judge/judge_case.h"
#include "judge/progress.h"

// Cases judged `jobs` at a time.
namespace pascals::judge {

// The result of every case, in the order of `cases` whatever order they finish in. Each of
// `jobs` workers takes the next case not yet taken; `progress` is told of each one judged.
std::vector<CaseResult> judge_all(std::span<const cases::Case> cases, const JudgeSettings& settings,
                                  int jobs, Progress& progress);

// The processors this process may run on.
int available_processors();

}  // namespace pascals::judge
