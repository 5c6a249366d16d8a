#pragma once

#include <string>
#include <vector>

#include "judge/judge_case.h"

// The reports of a judging, each a whole text in its format; nothing a judged program wrote is
// in them unescaped.
namespace pascals::judge {

struct Judging {
  std::vector<CaseResult> results;  // in case order
  std::string sandbox;              // as the reports name it: "bubblewrap, ...", "none (...)"
  std::string bounds;               // each bound and what holds it
};

// For standard output: one block per failed case, the verdicts counted, the sandbox, the bounds,
// and last
// "N passed, M failed".
std::string text_report(const Judging& judging);

// One JSON object a line for each case.
std::string json_lines_report(const Judging& judging);

// JUnit XML: one testsuite, one testcase a case, a failure for each one not accepted.
std::string junit_report(const Judging& judging);

// Gradescope autograder results: a point for each accepted case.
std::string gradescope_report(const Judging& judging);

}  // namespace pascals::judge
