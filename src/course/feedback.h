#pragma once

#include <string>

#include "course/report_file.h"

// A student's own feedback, showing only what each group's visibility allows: a visible group's
// cases and faults in full; a group shown after the due date (or once published) only as that;
// a hidden group not at all, nor its points in the total shown.
namespace pascals::course {

// For the student to read: the points of the groups shown, the faults found in them, the failed
// cases with their explanations; the build's last lines when it did not build.
std::string student_text(const SubmissionReport& report);

// Gradescope's results.json in the form the judge's own has: a test per group with its
// visibility, the total score, `seconds` as its execution_time, every output Markdown with its
// cases in code blocks; the top-level output lists the faults of the visible groups only.
std::string gradescope_results(const SubmissionReport& report, double seconds);

// JUnit XML for a submission that did not build, in the form of the judge's own: one testsuite
// named after it holding one failing testcase, "build", with the build's last lines.
std::string not_built_junit(const SubmissionReport& report);

}  // namespace pascals::course
