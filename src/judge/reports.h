#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "judge/faults_found.h"
#include "judge/judge_case.h"

// The reports of a judging, each a whole text in its format; nothing a judged program wrote is
// in them unescaped. Each opens with the faults found, the most widespread first.
namespace pascals::judge {

struct Judging {
  std::string name;                 // the submission's: --name, or its command's folder's name
  std::vector<CaseResult> results;  // in case order
  std::vector<FaultFound> faults;   // the most widespread first
  std::string sandbox;              // as the reports name it: "bubblewrap, ...", "none (...)"
  std::string bounds;               // each bound and what holds it
  double seconds = 0;               // the judging's own time
  int max_time_limits = 0;          // the time limits met before the rest is skipped; 0: none
  int cases_shown = 3;              // the text report's cases shown for each fault
  std::string visibility;           // Gradescope's visibility of the results; empty: its own
};

// The case's smallest source for its first fault, when shrinking made one.
const std::string* shrunk_for(const Judging& judging, const CaseResult& result);

// The smallest source that shows `found`, for people: the source shrunk, or the smallest case's,
// whole when it is short.
std::string smallest_source_shown(const FaultFound& found);

// For standard output: the faults, then a block for each failed case, up to `cases_shown` for
// each fault, the verdicts counted, the sandbox, the bounds, the faults' names, and last
// "N passed, M failed".
std::string text_report(const Judging& judging);

// JSON Lines: an object for each fault, then one for each case.
std::string json_lines_report(const Judging& judging);

// JUnit XML: one testsuite named after the submission, one testcase a case, a failure for each
// one not accepted, its message the case's faults.
std::string junit_report(const Judging& judging);

// `text` as a Markdown code block, so that carets stay under what they mark: fenced by more
// backticks than any run of them inside; one line end at its end dropped.
std::string code_block(std::string_view text);

// Gradescope autograder results: a point for each accepted case, the faults at the top.
std::string gradescope_report(const Judging& judging);

}  // namespace pascals::judge
