/*
 * Turns one SubmissionReport into text for a student, JSON for Gradescope or JUnit XML for a
 * failed build. The first two take their points from score_of and walk the report's groups and the
 * score's groups by the same index. Both find failed cases through failed_in and lay them out with
 * case_block, and both take their fault list from visible_faults. They differ in how they withhold
 * results: student_text leaves out what may not be shown, while gradescope_results writes every
 * group and labels it with its visibility.
 */
#include "course/feedback.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>

#include "comparison/byte_text.h"
#include "course/scores.h"
#include "judge/escape.h"
#include "judge/reports.h"

namespace pascals::course {

namespace {

// Failed cases shown for each group: enough to see a fault, not a wall of them.
constexpr std::size_t cases_shown = 5;

// Gives report text the form the judge itself shows. The result may hold several lines, which
// case_block splits and indents.
std::string safe(const std::string& bytes) {
  return judge::shown_lines(bytes);
}

// The cases of `group` that failed, with their records.
std::vector<const CaseLine*> failed_in(const SubmissionReport& report, const GroupLine& group) {
  // Groups hold only case names, so the records are looked up by name. If two records share a name
  // the later one is used, and a name without a record is passed over. The pointers returned point
  // into `report.cases`, so the report must outlive them.
  std::unordered_map<std::string, const CaseLine*> by_name;
  for (const CaseLine& c : report.cases) by_name[c.name] = &c;
  std::vector<const CaseLine*> failed;
  for (const std::string& name : group.cases) {
    const auto found = by_name.find(name);
    if (found != by_name.end() && found->second->verdict != "accepted") {
      failed.push_back(found->second);
    }
  }
  return failed;
}

// The faults of the visible groups' cases, the most widespread first: name and case count.
std::vector<std::pair<std::string, int>> visible_faults(const SubmissionReport& report) {
  std::map<std::string, int> counts;
  std::vector<std::string> order;
  for (const GroupLine& group : report.groups) {
    if (group.visibility != Visibility::visible) continue;
    for (const CaseLine* c : failed_in(report, group)) {
      for (const std::string& fault : c->faults) {
        // The map sorts by name, so `order` keeps the faults as they were first met. With the
        // stable sort below, equal counts stay in that order: A, B, C, B gives B 2, A 1, C 1.
        if (counts[fault]++ == 0) order.push_back(fault);
      }
    }
  }
  std::vector<std::pair<std::string, int>> faults;
  faults.reserve(order.size());
  for (const std::string& name : order) faults.emplace_back(name, counts[name]);
  std::stable_sort(faults.begin(), faults.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return faults;
}

// Each line of the explanation is indented below the case's own line.
std::string case_block(const CaseLine& c) {
  std::string text = "  " + safe(c.name) + ": " + c.verdict + "\n";
  if (!c.explanation.empty()) {
    std::string explanation = safe(c.explanation);
    std::size_t at = 0;
    while (at < explanation.size()) {
      // The last line may have no newline: find then gives npos and the minimum takes the text's
      // end. For "a\nb" the ends are 1 and 3, and `at` becomes 4, which stops the loop. A final
      // newline adds no blank line.
      const std::size_t end = std::min(explanation.find('\n', at), explanation.size());
      text += "    " + explanation.substr(at, end - at) + "\n";
      at = end + 1;
    }
  }
  return text;
}

// Empty when there are no faults, which lets student_text leave out the heading as well.
std::string faults_text(const SubmissionReport& report) {
  std::string text;
  for (const auto& [name, count] : visible_faults(report)) {
    text += "  " + name + " (" + comparison::count_text(count, "case") + ")";
    const std::string rule = rule_of(name);
    if (!rule.empty()) text += ": " + rule;
    text += "\n";
  }
  return text;
}

}  // namespace

std::string student_text(const SubmissionReport& report) {
  const Score score = score_of(report);
  std::string text = safe(report.course) + ": " + safe(report.name) + "\n";
  // A failed build doesn't end the text: the groups and the total still follow.
  if (!report.built) {
    text += "Not built:\n" + safe(report.build_output) + "\n";
  }
  double shown = 0;
  double most = 0;
  for (std::size_t g = 0; g < report.groups.size(); ++g) {
    const GroupLine& group = report.groups[g];
    const GroupScore& s = score.groups[g];
    // Hidden groups are skipped before anything is written, so not even their names appear. The
    // next test gives a withheld group's name and when it will be shown, but no points or counts.
    if (group.visibility == Visibility::hidden) continue;
    if (group.visibility != Visibility::visible) {
      text += "\n" + safe(group.name) + ": shown " +
              (group.visibility == Visibility::after_due_date ? "after the due date"
                                                              : "once the grades are published") +
              "\n";
      continue;
    }
    // Reached only by visible groups, so the closing total tells nothing of the others: with 8 of
    // 10 in a visible group and 5 of 10 in a hidden one, it reads 8 of 10.
    shown += s.points;
    most += s.most;
    text += "\n" + safe(group.name) + ": " + points_text(s.points) + " of " + points_text(s.most) +
            " points, " + std::to_string(s.passed) + " passed, " + std::to_string(s.failed) +
            " failed\n";
    const std::vector<const CaseLine*> failed = failed_in(report, group);
    for (std::size_t i = 0; i < failed.size() && i < cases_shown; ++i) {
      text += case_block(*failed[i]);
    }
    // With 8 failed cases, five are written out and this line says that 3 more failed.
    if (failed.size() > cases_shown) {
      text += "  and " + std::to_string(failed.size() - cases_shown) + " more failed\n";
    }
  }
  const std::string faults = faults_text(report);
  if (!faults.empty()) text += "\nFaults:\n" + faults;
  text += "\n" + points_text(shown) + " of " + points_text(most) + " points in the groups shown\n";
  return text;
}

std::string gradescope_results(const SubmissionReport& report, double seconds) {
  const Score score = score_of(report);
  nlohmann::ordered_json results;
  // The score over the whole report, unlike the total in student_text, which adds up visible
  // groups only.
  results["score"] = score.points;
  // Rounded to a whole number of seconds: 12.5 becomes 13.
  results["execution_time"] = std::llround(seconds);
  std::string output;
  if (!report.built) {
    output += "**Not built:**\n\n" + judge::code_block(safe(report.build_output)) + "\n";
  }
  // The top-level output carries no visibility of its own here, so it must not mention faults from
  // groups that are withheld.
  const std::vector<std::pair<std::string, int>> faults = visible_faults(report);
  if (!faults.empty()) output += "Faults in the visible cases:\n\n";
  for (const auto& [name, count] : faults) {
    output += "**" + name + "** (" + comparison::count_text(count, "case") + ")";
    const std::string rule = rule_of(name);
    if (!rule.empty()) output += ": " + rule;
    output += "\n\n";
  }
  // Used only when the submission was built and no visible fault was listed, as either would have
  // put text in `output`.
  if (output.empty()) output = "No faults found in the visible cases.\n";
  results["output"] = output;
  results["output_format"] = "md";
  results["tests"] = nlohmann::ordered_json::array();
  for (std::size_t g = 0; g < report.groups.size(); ++g) {
    const GroupLine& group = report.groups[g];
    const GroupScore& s = score.groups[g];
    std::string test_output =
        std::to_string(s.passed) + " passed, " + std::to_string(s.failed) + " failed\n";
    // Failed cases are written for withheld groups too; the `visibility` field set below is what
    // marks them as not to be shown yet.
    const std::vector<const CaseLine*> failed = failed_in(report, group);
    for (std::size_t i = 0; i < failed.size() && i < cases_shown; ++i) {
      test_output += case_block(*failed[i]);
    }
    nlohmann::ordered_json test;
    test["name"] = group.name;
    test["score"] = s.points;
    test["max_score"] = s.most;
    test["status"] = s.failed == 0 ? "passed" : "failed";
    test["visibility"] = std::string(visibility_name(group.visibility));
    test["output"] = judge::code_block(test_output);
    test["output_format"] = "md";
    results["tests"].push_back(std::move(test));
  }
  return results.dump(2, ' ', true) + "\n";
}

std::string not_built_junit(const SubmissionReport& report) {
  const std::string name = judge::xml_text(report.name);
  // The counts are fixed and must agree with the single failing testcase written below.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"" + name +
         "\" tests=\"1\" failures=\"1\" errors=\"0\" time=\"0\">\n" + "    <testcase classname=\"" +
         name + "\" name=\"build\" time=\"0\">\n" +
         "      <failure message=\"not built\" type=\"not-built\">" +
         judge::xml_text(safe(report.build_output)) + "</failure>\n    </testcase>\n" +
         "  </testsuite>\n</testsuites>\n";
}

}  // namespace pascals::course
