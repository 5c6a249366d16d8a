/*
 * Turns a class's reports into one CSV table with a row per submission and a column per group
 * name. The rows follow the order of the reports given, so sort_class has to run first where name
 * order is wanted.
 */
#include <algorithm>

#include "course/class_reports.h"
#include "course/scores.h"

namespace pascals::course {

void sort_class(std::vector<SubmissionReport>& reports) {
  // Stable, so that reports with equal names keep their order.
  std::stable_sort(
      reports.begin(), reports.end(),
      [](const SubmissionReport& a, const SubmissionReport& b) { return a.name < b.name; });
}

std::string csv_cell(const std::string& text) {
  std::string cell = text;
  // A spreadsheet may take such a start for a formula; the apostrophe makes it text, "=1+2"
  // becoming "'=1+2".
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos) {
    cell.insert(cell.begin(), '\'');
  }
  if (cell.find_first_of(",\"\r\n\t") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string class_csv(const std::vector<SubmissionReport>& reports) {
  // Columns stand in the order the names first appear; a report without a group gets an empty
  // cell, which keeps its row aligned.
  std::vector<std::string> groups;
  for (const SubmissionReport& report : reports) {
    for (const GroupLine& group : report.groups) {
      if (std::find(groups.begin(), groups.end(), group.name) == groups.end()) {
        groups.push_back(group.name);
      }
    }
  }
  std::string text = "submission,built";
  for (const std::string& group : groups) text += "," + csv_cell(group);
  text += ",total,passed,failed,faults\r\n";
  for (const SubmissionReport& report : reports) {
    const Score score = score_of(report);
    text += csv_cell(report.name) + (report.built ? ",yes" : ",no");
    for (const std::string& name : groups) {
      const auto found = std::find_if(score.groups.begin(), score.groups.end(),
                                      [&name](const GroupScore& g) { return g.name == name; });
      text += "," + (found != score.groups.end() ? points_text(found->points) : std::string());
    }
    // One cell for all faults, as in "a:2 b:1".
    std::string faults;
    for (const FaultLine& fault : report.faults) {
      faults += (faults.empty() ? "" : " ") + fault.name + ":" + std::to_string(fault.cases);
    }
    text += "," + points_text(score.points) + "," + std::to_string(score.passed) + "," +
            std::to_string(score.failed) + "," + csv_cell(faults) + "\r\n";
  }
  return text;
}

}  // namespace pascals::course
