#include "course/report_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "comparison/faults.h"
#include "judge/escape.h"

namespace pascals::course {

using nlohmann::json;

namespace {

// The rules of verdicts that stand for a fault in a report that names none.
struct VerdictRule {
  std::string_view verdict;
  std::string_view rule;
};
// parse_report takes a case's verdict as its fault's name when the case lists none, and rule_of
// then finds the rule here, so these names must be spelled as the verdicts are in the reports.
constexpr VerdictRule verdict_rules[] = {
    {"wrong-answer", "The output is the console program's, byte for byte."},
    {"wrong-status", "The program ends with the console program's exit status."},
    {"time-limit", "The program ends within the time limit."},
    {"run-error", "The program ends by itself, within its memory and process bounds."},
    {"output-limit", "The program writes no more than its output limit."},
};

// A JSON string's text back as the bytes the report wrote: code points below 256 as bytes.
std::string bytes_of(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c & 0xe0) == 0xc0 && i + 1 < text.size()) {
      // A code point from 128 to 255 takes two bytes in UTF-8. For 0xC3 0xA9 the payload bits are
      // 3 and 0x29, and 3 << 6 | 0x29 gives the single byte 0xE9.
      const unsigned code = (c & 0x1fU) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3fU);
      bytes += code < 256 ? static_cast<char>(code) : '?';
      ++i;
    } else {
      bytes += '?';
    }
  }
  return bytes;
}

// A key that is missing or holds no string reads as empty, so an incomplete record does not throw
// here.
std::string text_of(const json& record, const char* key) {
  if (!record.contains(key) || !record.at(key).is_string()) return {};
  return bytes_of(record.at(key).get<std::string>());
}

// Unlike text_of, keeps a missing text (nullopt) apart from one that is present but empty.
std::optional<std::string> optional_text(const json& record, const char* key) {
  if (!record.contains(key) || !record.at(key).is_string()) return std::nullopt;
  return bytes_of(record.at(key).get<std::string>());
}

}  // namespace

// The comparison's faults are asked first, so a name found in both lists would get the
// comparison's rule.
std::string rule_of(std::string_view name) {
  for (const comparison::Fault fault : comparison::all_faults) {
    if (comparison::fault_name(fault) == name) return std::string(comparison::fault_rule(fault));
  }
  for (const VerdictRule& rule : verdict_rules) {
    if (rule.verdict == name) return std::string(rule.rule);
  }
  return {};
}

std::string submission_record(const Course& course,
                              const std::vector<std::vector<std::string>>& group_cases,
                              const std::string& name, const std::string& key,
                              const JudgedSubmission& judged) {
  std::ostringstream text;
  text << "{\"submission\":" << judge::json_string(name)
       << ",\"course\":" << judge::json_string(course.name)
       << ",\"key\":" << judge::json_string(key)
       << ",\"built\":" << (judged.built ? "true" : "false")
       << ",\"language\":" << judge::json_string(judged.language)
       << ",\"build_output\":" << judge::json_string(judged.build_output) << ",\"groups\":[";
  for (std::size_t g = 0; g < course.groups.size(); ++g) {
    // `group_cases` runs parallel to course.groups: entry g names the cases of group g, and at()
    // throws std::out_of_range if it has fewer entries. The points go through json's dump because
    // a stream by default keeps only six significant digits.
    const Group& group = course.groups[g];
    text << (g == 0 ? "" : ",") << "{\"group\":" << judge::json_string(group.name)
         << ",\"points\":" << json(group.points).dump()
         << ",\"visibility\":" << judge::json_string(visibility_name(group.visibility))
         << ",\"scoring\":" << judge::json_string(scoring_name(group.scoring)) << ",\"cases\":[";
    const std::vector<std::string>& names = group_cases.at(g);
    for (std::size_t i = 0; i < names.size(); ++i) {
      text << (i == 0 ? "" : ",") << judge::json_string(names[i]);
    }
    text << "]}";
  }
  text << "]}\n";
  return text.str();
}

SubmissionReport parse_report(std::string_view text, const std::string& path) {
  SubmissionReport report;
  std::size_t line_number = 0;
  bool has_fault_records = false;
  while (!text.empty()) {
    // Without a line end, find gives npos and min turns it into the rest of the text, so a last
    // line that is not ended is still read. The same bound below keeps remove_prefix from going
    // past the end.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Counted before blank lines are passed over, so that the messages give the line's number in
    // the file.
    ++line_number;
    if (line.empty()) continue;
    json record;
    try {
      record = json::parse(line);
    } catch (const json::parse_error&) {
      throw std::runtime_error(path + ": line " + std::to_string(line_number) + " is not JSON");
    }
    if (!record.is_object()) {
      throw std::runtime_error(path + ": line " + std::to_string(line_number) +
                               " is not a JSON object");
    }
    // The course's record is known by its place, not by its keys, so it has to be written ahead of
    // the judge's lines.
    if (line_number == 1) {
      if (!record.contains("submission")) {
        throw std::runtime_error(path +
                                 ": not a course's report of a submission (its first line has no "
                                 "\"submission\")");
      }
      report.name = text_of(record, "submission");
      report.course = text_of(record, "course");
      report.key = text_of(record, "key");
      report.built = record.value("built", false);
      report.language = text_of(record, "language");
      report.build_output = text_of(record, "build_output");
      if (record.contains("groups") && record.at("groups").is_array()) {
        for (const json& group : record.at("groups")) {
          GroupLine g;
          g.name = text_of(group, "group");
          g.points = group.value("points", 0.0);
          const std::string visibility = text_of(group, "visibility");
          // The names are compared with visibility_name, the function submission_record writes
          // them with, so the two cannot drift apart.
          for (const Visibility v : {Visibility::visible, Visibility::after_due_date,
                                     Visibility::after_published, Visibility::hidden}) {
            if (visibility == visibility_name(v)) g.visibility = v;
          }
          // This literal has to stay equal to what scoring_name gives for all_or_nothing; any
          // other text is read as proportional.
          g.scoring = text_of(group, "scoring") == "all-or-nothing" ? Scoring::all_or_nothing
                                                                    : Scoring::proportional;
          if (group.contains("cases") && group.at("cases").is_array()) {
            for (const json& name : group.at("cases")) {
              if (name.is_string()) g.cases.push_back(bytes_of(name.get<std::string>()));
            }
          }
          report.groups.push_back(std::move(g));
        }
      }
      continue;
    }
    // A record with both keys is not taken as a fault record; it goes on to be read as a case. One
    // fault record is enough to turn off the counting from cases below.
    if (record.contains("fault") && !record.contains("verdict")) {
      has_fault_records = true;
      FaultLine fault;
      fault.name = text_of(record, "fault");
      fault.rule = text_of(record, "rule");
      fault.cases = record.contains("cases") && record.at("cases").is_number_integer()
                        ? record.at("cases").get<int>()
                        : 0;
      fault.case_name = text_of(record, "case");
      fault.expected = text_of(record, "expected");
      fault.received = text_of(record, "received");
      fault.explanation = text_of(record, "explanation");
      fault.shrunk = optional_text(record, "shrunk");
      report.faults.push_back(std::move(fault));
      continue;
    }
    // Records of other kinds are passed over without an error.
    if (!record.contains("case")) continue;
    CaseLine c;
    c.name = text_of(record, "case");
    c.verdict = text_of(record, "verdict");
    if (record.contains("faults") && record.at("faults").is_array()) {
      for (const json& name : record.at("faults")) {
        if (name.is_string()) c.faults.push_back(name.get<std::string>());
      }
    }
    // A case skipped shows no fault of its own: the time limits met before it do.
    if (c.faults.empty() && c.verdict != "accepted" && c.verdict != "skipped") {
      // A "time-limit" case that lists no faults thus counts under a fault named "time-limit",
      // whose rule comes from verdict_rules.
      c.faults.push_back(c.verdict);
    }
    c.expected = text_of(record, "expected");
    c.received = text_of(record, "received");
    c.explanation = text_of(record, "explanation");
    c.shrunk = optional_text(record, "shrunk");
    report.cases.push_back(std::move(c));
  }
  if (line_number == 0) throw std::runtime_error(path + ": empty");
  // With cases A {x}, B {x, y}, C {y} and D {y}, x is made from A with a count of 2 and y from B
  // with 3, so the sort puts y before x.
  if (!has_fault_records) {
    // One fault for each name the cases give, from the first case that has it.
    for (const CaseLine& c : report.cases) {
      for (const std::string& name : c.faults) {
        auto found = std::find_if(report.faults.begin(), report.faults.end(),
                                  [&name](const FaultLine& f) { return f.name == name; });
        if (found == report.faults.end()) {
          // The count starts at 0 because the increment after this block counts the first case as
          // well as the later ones.
          report.faults.push_back({.name = name,
                                   .rule = rule_of(name),
                                   .cases = 0,
                                   .case_name = c.name,
                                   .expected = c.expected,
                                   .received = c.received,
                                   .explanation = c.explanation,
                                   .shrunk = c.shrunk});
          // push_back may move the elements and always invalidates the end iterator, so `found`
          // must be taken anew before it is used.
          found = report.faults.end() - 1;
        }
        ++found->cases;
      }
    }
    // Stable, so faults with equal counts stay in the order in which the cases first showed them.
    // Faults read from records are not sorted here and keep the report's order.
    std::stable_sort(report.faults.begin(), report.faults.end(),
                     [](const FaultLine& a, const FaultLine& b) { return a.cases > b.cases; });
  }
  for (FaultLine& fault : report.faults) {
    // Fills in the rule for fault records that gave none; it stays empty when rule_of does not
    // know the name either.
    if (fault.rule.empty()) fault.rule = rule_of(fault.name);
  }
  return report;
}

}  // namespace pascals::course
