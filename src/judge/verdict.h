#pragma once

#include <string>

#include "comparison/comparison.h"
#include "judge/run_program.h"

// The verdict on one run and the explanation of it: one place for the order in which the ways
// of failing count.
namespace pascals::judge {

// output-limit, run-error for a bound of the case it passed, time-limit, run-error (a signal,
// or no start), wrong-answer, wrong-status, accepted: the first that holds.
comparison::Verdict verdict_of(const ProgramRun& run, const comparison::Difference& difference,
                               int expected_status);

// For people, safe to show: what happened and where; empty for accepted.
std::string explanation_of(comparison::Verdict verdict, const ProgramRun& run,
                           const comparison::Difference& difference, int expected_status,
                           double seconds_allowed);

}  // namespace pascals::judge
