/*
 * Turns the verdicts of a parsed report into points for each group and in total, and formats
 * points as text. Groups look their cases up by name, so the names in the course's record must
 * equal those in the case records.
 */
#include "course/scores.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace pascals::course {

Score score_of(const SubmissionReport& report) {
  std::unordered_map<std::string, bool> passed;
  for (const CaseLine& c : report.cases) passed[c.name] = c.verdict == "accepted";
  Score score;
  for (const GroupLine& group : report.groups) {
    GroupScore g{.name = group.name, .points = 0, .most = group.points, .passed = 0, .failed = 0};
    for (const std::string& name : group.cases) {
      const auto found = passed.find(name);
      (found != passed.end() && found->second ? g.passed : g.failed) += 1;
    }
    const int total = g.passed + g.failed;
    if (total > 0) {
      // The double is multiplied first, so no integer division occurs: 10 points with 1 of 3
      // passed give 3.333, rounded below to 3.33.
      g.points = group.scoring == Scoring::all_or_nothing ? (g.failed == 0 ? group.points : 0)
                                                          : group.points * g.passed / total;
    }
    // Rounded as shown, so that the total is the sum of what the groups show.
    g.points = std::round(g.points * 100) / 100;
    score.points += g.points;
    score.most += g.most;
    score.passed += g.passed;
    score.failed += g.failed;
    score.groups.push_back(g);
  }
  score.points = std::round(score.points * 100) / 100;
  return score;
}

std::string points_text(double points) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", points);
  // The point stops the stripping: "10.00" becomes "10." and then "10", not "1".
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

}  // namespace pascals::course
