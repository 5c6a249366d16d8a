#pragma once

#include <string>
#include <vector>

#include "comparison/comparison.h"
#include "judge/run_program.h"

// The verdict on one run and the explanation of it: one place for the order in which the ways
// of failing count.
namespace pascals::judge {

// output-limit, run-error for a bound of the case it passed, time-limit, run-error (a signal,
// or no start), wrong-answer (any difference, the dialogue's too), wrong-status, accepted: the
// first that holds.
comparison::Verdict verdict_of(const ProgramRun& run, bool differs, int expected_status);

// For people, safe to show: what happened, the faults, and each difference; empty for accepted.
std::string explanation_of(comparison::Verdict verdict, const ProgramRun& run,
                           const std::vector<comparison::Difference>& differences,
                           const std::vector<comparison::Fault>& faults, int expected_status,
                           double seconds_allowed);

// One difference for people, safe to show: its explanation, where it is, and the two lines.
std::string difference_shown(const comparison::Difference& difference);

// "tab-stop, line-end": the faults' names.
std::string fault_names(const std::vector<comparison::Fault>& faults);

}  // namespace pascals::judge
