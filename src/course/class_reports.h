#pragma once

#include <string>
#include <vector>

#include "course/report_file.h"

// The class's two reports, made from the submissions' kept reports alone and in the order of
// their names, so that judging all at once and merging reports kept apart give the same bytes.
// Neither holds a time.
namespace pascals::course {

// Sorts by name: the order both reports use.
void sort_class(std::vector<SubmissionReport>& reports);

// For the grade book: a row per submission (name, built, points by group and in all, cases
// passed and failed, its faults by name with their case counts). A cell that a spreadsheet
// would take for a formula (starting with = + - @, a tab or a CR) is given a ' before it.
std::string class_csv(const std::vector<SubmissionReport>& reports);

// One HTML file that opens offline: the scores' distribution as a chart, a heat map of faults by
// submission, each fault with its rule, its clearest instance and its smallest source, and a
// section for each submission.
std::string class_html(const std::vector<SubmissionReport>& reports);

// A cell of the CSV: quoted where it must be, a formula disarmed.
std::string csv_cell(const std::string& text);

}  // namespace pascals::course
