#pragma once

#include <string>
#include <vector>

#include "course/report_file.h"

// A submission's points, from its cases' verdicts: each group's points in proportion to its
// cases passed, or all or nothing; a case that was not run (a submission that did not build)
// is failed.
namespace pascals::course {

struct GroupScore {
  std::string name;
  double points = 0;
  double most = 0;  // the group's points in the course file
  int passed = 0;
  int failed = 0;
};

struct Score {
  std::vector<GroupScore> groups;  // in the course file's order
  double points = 0;
  double most = 0;
  int passed = 0;
  int failed = 0;
};

Score score_of(const SubmissionReport& report);

// "7.5", "10", "3.33": points for people and the CSV, to two places.
std::string points_text(double points);

}  // namespace pascals::course
