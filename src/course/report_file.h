#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "course/course_file.h"
#include "course/judge_class.h"

// A submission's kept report: one JSON line, the course's record of it (its name, its key,
// whether it built, the groups with their points and cases), then the judge's JSON Lines report
// of its cases, line for line what pascals-judge writes for the same cases. Everything the class's
// CSV and HTML report show is read back from these files, so that a merge of reports kept apart
// gives what one judging of them all gives.
namespace pascals::course {

// The course's record, one line with its line end; `group_cases` names each group's cases.
std::string submission_record(const Course& course,
                              const std::vector<std::vector<std::string>>& group_cases,
                              const std::string& name, const std::string& key,
                              const JudgedSubmission& judged);

// A case of the judge's report, as the class's reports need it. Raw bytes are given back as
// bytes (the reports write a byte 128-255 as its code point).
struct CaseLine {
  std::string name;
  std::string verdict;
  std::vector<std::string> faults;  // the record's "faults", or its verdict where it has none
  std::string expected, received;   // of its first difference
  std::string explanation;
  std::optional<std::string> shrunk;
};

// A fault of the judge's report: its record, or for a report without fault records, one made
// from the first case that has it.
struct FaultLine {
  std::string name;
  std::string rule;
  int cases = 0;
  std::string case_name;
  std::string expected, received, explanation;
  std::optional<std::string> shrunk;
};

struct GroupLine {
  std::string name;
  double points = 0;
  Visibility visibility = Visibility::visible;
  Scoring scoring = Scoring::proportional;
  std::vector<std::string> cases;
};

struct SubmissionReport {
  std::string name;
  std::string course;
  std::string key;
  bool built = false;
  std::string language;
  std::string build_output;
  std::vector<GroupLine> groups;
  std::vector<CaseLine> cases;
  std::vector<FaultLine> faults;  // the most widespread first
};

// Reads a kept report; `path` names it in messages. Throws std::runtime_error for a file that is
// no such report.
SubmissionReport parse_report(std::string_view text, const std::string& path);

// The rule of a fault named `name`: the comparison's own, a verdict's, or empty.
std::string rule_of(std::string_view name);

}  // namespace pascals::course
