/*
 * Builds the class's web page as one string from the submissions' reports. class_html scores each
 * report, lets faults_of regroup the faults by name, and hands the same reports, faults and scores
 * to the functions that write the chart, the heat map and the two lists of sections. scores[s]
 * belongs to reports[s], and that index also makes the anchors by which the map and the fault
 * sections link to a submission, so the reports must keep their order while the page is built. The
 * regrouped faults point into the reports instead of copying them. Text taken from the reports
 * passes through html before it joins the markup.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "comparison/byte_text.h"
#include "course/class_reports.h"
#include "course/scores.h"
#include "judge/escape.h"

namespace pascals::course {

namespace {

constexpr int bins = 10;
// Failed cases shown in full for each submission; submission_sections gives the rest only as a
// count.
constexpr std::size_t cases_shown = 8;

// Joined to the page as it stands, not through html, so it must stay valid inside a style element.
// Plain pre blocks scroll, which keeps the expected and received lines aligned with each other,
// while pre.why wraps long explanations.
constexpr const char* style =
    R"(body{font:15px/1.45 system-ui,sans-serif;margin:2rem auto;max-width:72rem;padding:0 1rem;color:#1d1d1f}
h1{font-size:1.6rem}h2{margin-top:2.2rem;border-bottom:1px solid #ccc}h3{margin-bottom:.3rem}
table{border-collapse:collapse;margin:.6rem 0}th,td{border:1px solid #ccc;padding:.2rem .45rem;text-align:left}
td.n{text-align:right;font-variant-numeric:tabular-nums}
.heat td.h{text-align:center;min-width:2.2rem}.heat th.f{writing-mode:vertical-rl;transform:rotate(180deg);font-weight:normal}
pre{background:#f4f4f6;padding:.5rem;overflow-x:auto;margin:.3rem 0;white-space:pre}
pre.why{white-space:pre-wrap}
.bad{color:#a00}.rule{font-style:italic}.small{color:#555;font-size:.9em}
section.fault,section.sub{border-left:4px solid #ddd;padding-left:.8rem;margin:1rem 0}
svg text{font:12px system-ui,sans-serif}
)";

// Text of a report as HTML: bytes shown as the judge shows them, then the markup's characters.
std::string html(const std::string& bytes) {
  std::string out;
  for (const char c : judge::shown_lines(bytes)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // Quotes are replaced too, because the result is also used inside attribute values, such as
      // the title of a heat map column.
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// An id for a submission's section: its index, so that no name can break the markup.
std::string anchor(std::size_t index) {
  // Each index is that of the report in the vector given to class_html, so a link made in heat_map
  // or fault_sections meets the id written by submission_sections.
  return "s" + std::to_string(index);
}

// One fault across the class. The pointers lead into the faults of the reports given to faults_of,
// so those reports must outlive this and must not be changed meanwhile.
struct ClassFault {
  std::string name;
  std::string rule;
  std::vector<std::pair<std::size_t, const FaultLine*>> instances;  // submission, its fault
};

// Turns faults by submission into submissions by fault, matching on the name alone; the rule kept
// is that of the first report showing the fault. An entry is made only when there is an instance
// to put in it, so no list of instances is empty, which fault_sections relies on.
std::vector<ClassFault> faults_of(const std::vector<SubmissionReport>& reports) {
  std::vector<ClassFault> faults;
  for (std::size_t s = 0; s < reports.size(); ++s) {
    for (const FaultLine& fault : reports[s].faults) {
      auto found = std::find_if(faults.begin(), faults.end(),
                                [&fault](const ClassFault& f) { return f.name == fault.name; });
      if (found == faults.end()) {
        faults.push_back({.name = fault.name, .rule = fault.rule, .instances = {}});
        // push_back may move the elements, which would leave the old iterator dangling, so it is
        // taken again.
        found = faults.end() - 1;
      }
      found->instances.emplace_back(s, &fault);
    }
  }
  // Most widespread first. The sort is stable, so faults with equally many instances stay in the
  // order in which the reports first showed them, and the same reports give the same page.
  std::stable_sort(faults.begin(), faults.end(), [](const ClassFault& a, const ClassFault& b) {
    return a.instances.size() > b.instances.size();
  });
  return faults;
}

// Draws the scores as an SVG bar chart of equal bands, from 0 to the largest total any submission
// could reach. With no scores at all it still draws the axis and the band labels, with empty bars.
std::string distribution(const std::vector<Score>& scores) {
  double most = 0;
  for (const Score& score : scores) most = std::max(most, score.most);
  std::vector<int> counts(bins, 0);
  for (const Score& score : scores) {
    // The band is the share of the largest total, cut down to a whole number: 17 points of 20 give
    // 8.5, so band 8, labelled 16 to 18. Full marks give 10, one past the end, and min puts them
    // in band 9. When no points can be had, everything goes in band 0 and the division is avoided.
    const int bin = most > 0 ? std::min(bins - 1, static_cast<int>(score.points / most * bins)) : 0;
    ++counts[static_cast<std::size_t>(bin)];
  }
  // At least 1, since the bar heights are divided by it and every count may be 0.
  const int highest = std::max(1, *std::max_element(counts.begin(), counts.end()));
  // Ten bars of 52 with gaps of 3 starting at 40 end at 587, just inside the width of 600.
  // Changing the number of bands means changing these too.
  constexpr int width = 600, height = 220, left = 40, bottom = 40, bar = 52;
  std::string svg = "<svg role=\"img\" aria-label=\"scores\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">";
  const int plot = height - bottom - 20;
  for (int b = 0; b < bins; ++b) {
    const int count = counts[static_cast<std::size_t>(b)];
    // The tallest bar takes the whole plot, 220 - 40 - 20 = 160; beside a highest count of 5, a
    // count of 3 gives 3 * 160 / 5 = 96. SVG's y grows downwards, so each bar starts at the base
    // line minus its height.
    const int h = count * plot / highest;
    const int x = left + b * (bar + 3);
    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(height - bottom - h) +
           "\" width=\"" + std::to_string(bar) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"#4a78c2\"><title>" + std::to_string(count) + "</title></rect>";
    if (count > 0) {
      svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" +
             std::to_string(height - bottom - h - 4) + "\" text-anchor=\"middle\">" +
             std::to_string(count) + "</text>";
    }
    svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" +
           std::to_string(height - bottom + 16) + "\" text-anchor=\"middle\">" +
           points_text(most * b / bins) + "&#8211;" + points_text(most * (b + 1) / bins) +
           "</text>";
  }
  svg += "<line x1=\"" + std::to_string(left - 4) + "\" y1=\"" + std::to_string(height - bottom) +
         "\" x2=\"" + std::to_string(width) + "\" y2=\"" + std::to_string(height - bottom) +
         "\" stroke=\"#333\"/><text x=\"" + std::to_string(left) + "\" y=\"" +
         std::to_string(height - 6) + "\">points (of " + points_text(most) +
         "), submissions in each band</text></svg>";
  return svg;
}

std::string heat_map(const std::vector<SubmissionReport>& reports,
                     const std::vector<ClassFault>& faults, const std::vector<Score>& scores) {
  // Starts at 1 so that log1p(highest) below is never 0. The maximum is taken over the whole
  // class, so shades can be compared between rows and between columns.
  int highest = 1;
  for (const SubmissionReport& report : reports) {
    for (const FaultLine& fault : report.faults) highest = std::max(highest, fault.cases);
  }
  std::string text = "<table class=\"heat\"><tr><th>submission</th><th>points</th>";
  for (const ClassFault& fault : faults) {
    text += "<th class=\"f\" title=\"" + html(fault.rule) + "\">" + html(fault.name) + " (" +
            std::to_string(fault.instances.size()) + ")</th>";
  }
  text += "</tr>";
  for (std::size_t s = 0; s < reports.size(); ++s) {
    text += "<tr><td><a href=\"#" + anchor(s) + "\">" + html(reports[s].name) + "</a></td>";
    // A submission that did not build gets words in place of points, so that it is not mistaken
    // for one that ran and scored nothing.
    text += "<td class=\"n\">" + (reports[s].built ? points_text(scores[s].points) : "not built") +
            "</td>";
    for (const ClassFault& fault : faults) {
      const auto found =
          std::find_if(reports[s].faults.begin(), reports[s].faults.end(),
                       [&fault](const FaultLine& f) { return f.name == fault.name; });
      if (found == reports[s].faults.end()) {
        text += "<td class=\"h\"></td>";
        continue;
      }
      // Lighter for a fault in few cases, darker for one in many, on a log scale.
      const double share = std::log1p(found->cases) / std::log1p(highest);
      // Lightness runs from 92 down to 40. With a highest of 99, a fault in 5 cases has the share
      // ln 6 / ln 100 = 0.389, so 92 - 20 = 72; from 18 cases on it falls below 60 and the figure
      // turns white to stay readable.
      const int light = 92 - static_cast<int>(share * 52);
      text += "<td class=\"h\" style=\"background:hsl(8,75%," + std::to_string(light) + "%)" +
              (light < 60 ? ";color:#fff" : "") + "\">" + std::to_string(found->cases) + "</td>";
    }
    text += "</tr>";
  }
  return text + "</table>";
}

// Writes one section per fault, in the order set by faults_of. The instance shown and the smallest
// source are chosen separately, so they may come from different submissions.
std::string fault_sections(const std::vector<SubmissionReport>& reports,
                           const std::vector<ClassFault>& faults) {
  std::string text;
  for (const ClassFault& fault : faults) {
    // The clearest instance: the shortest lines that show it; the smallest source: the shortest
    // shrunk one.
    const auto clearest = std::min_element(
        fault.instances.begin(), fault.instances.end(), [](const auto& a, const auto& b) {
          return a.second->expected.size() + a.second->received.size() <
                 b.second->expected.size() + b.second->received.size();
        });
    const FaultLine* smallest = nullptr;
    // Instances without a shrunk source are passed over; if none has one, smallest stays null and
    // the paragraph is left out below. The strict comparison keeps the earliest of equally short
    // sources.
    for (const auto& [s, line] : fault.instances) {
      if (line->shrunk &&
          (smallest == nullptr || line->shrunk->size() < smallest->shrunk->size())) {
        smallest = line;
      }
    }
    const FaultLine& instance = *clearest->second;
    text += "<section class=\"fault\"><h3>" + html(fault.name) + "</h3>";
    if (!fault.rule.empty()) text += "<p class=\"rule\">" + html(fault.rule) + "</p>";
    text += "<p>" + std::to_string(fault.instances.size()) + " of " +
            comparison::count_text(static_cast<long long>(reports.size()), "submission") +
            ". Clearest instance: <a href=\"#" + anchor(clearest->first) + "\">" +
            html(reports[clearest->first].name) + "</a>, " + html(instance.case_name) + "</p>";
    if (!instance.expected.empty() || !instance.received.empty()) {
      text += "<pre>expected: " + html(judge::quoted(instance.expected, 200)) +
              "\nreceived: " + html(judge::quoted(instance.received, 200)) + "</pre>";
    }
    if (!instance.explanation.empty()) {
      text += "<pre class=\"why\">" + html(instance.explanation) + "</pre>";
    }
    if (smallest != nullptr) {
      text +=
          "<p>Smallest source:</p><pre>" + html(judge::quoted(*smallest->shrunk, 400)) + "</pre>";
    }
    text += "</section>";
  }
  return text;
}

// Writes the part of the page that the anchors lead to: totals, build output if the build failed,
// points by group, faults, then the first failed cases.
std::string submission_sections(const std::vector<SubmissionReport>& reports,
                                const std::vector<Score>& scores) {
  std::string text;
  for (std::size_t s = 0; s < reports.size(); ++s) {
    const SubmissionReport& report = reports[s];
    const Score& score = scores[s];
    text += "<section class=\"sub\" id=\"" + anchor(s) + "\"><h3>" + html(report.name) + "</h3>";
    text += "<p>" + (report.language.empty() ? std::string() : html(report.language) + ", ") +
            (report.built ? "built" : "<span class=\"bad\">not built</span>") + "; " +
            points_text(score.points) + " of " + points_text(score.most) + " points, " +
            std::to_string(score.passed) + " passed, " + std::to_string(score.failed) +
            " failed</p>";
    if (!report.built) text += "<pre>" + html(report.build_output) + "</pre>";
    text +=
        "<table><tr><th>group</th><th>visibility</th><th>points</th><th>passed</th>"
        "<th>failed</th></tr>";
    for (std::size_t g = 0; g < score.groups.size(); ++g) {
      // The points come from the score and the visibility from the report, joined by position, so
      // score.groups must have the order of report.groups.
      const GroupScore& group = score.groups[g];
      text += "<tr><td>" + html(group.name) + "</td><td>" +
              std::string(visibility_name(report.groups[g].visibility)) + "</td><td class=\"n\">" +
              points_text(group.points) + " / " + points_text(group.most) +
              "</td><td class=\"n\">" + std::to_string(group.passed) + "</td><td class=\"n\">" +
              std::to_string(group.failed) + "</td></tr>";
    }
    text += "</table>";
    if (!report.faults.empty()) {
      text += "<p>Faults: ";
      for (std::size_t f = 0; f < report.faults.size(); ++f) {
        text += (f == 0 ? "" : ", ") + html(report.faults[f].name) + " (" +
                std::to_string(report.faults[f].cases) + ")";
      }
      text += "</p>";
    }
    std::size_t shown = 0, failed = 0;
    for (const CaseLine& c : report.cases) {
      // Any verdict other than accepted counts as failed here. With 11 such cases, 8 are written
      // out and the closing line speaks of 11 - 8 = 3 more.
      if (c.verdict == "accepted") continue;
      if (shown++ < cases_shown) {
        text += "<p class=\"small\">" + html(c.name) + ": " + html(c.verdict) + "</p>";
        if (!c.explanation.empty()) text += "<pre class=\"why\">" + html(c.explanation) + "</pre>";
      }
      ++failed;
    }
    if (failed > cases_shown) {
      text +=
          "<p class=\"small\">and " +
          comparison::count_text(static_cast<long long>(failed - cases_shown), "more failed case") +
          "</p>";
    }
    text += "</section>";
  }
  return text;
}

}  // namespace

std::string class_html(const std::vector<SubmissionReport>& reports) {
  std::vector<Score> scores;
  scores.reserve(reports.size());
  for (const SubmissionReport& report : reports) scores.push_back(score_of(report));
  const std::vector<ClassFault> faults = faults_of(reports);
  // The heading takes the course's name from the first report, with a plain word in its place when
  // there is none, as front() on an empty vector is undefined.
  const std::string course = reports.empty() ? std::string("course") : reports.front().course;
  std::size_t built = 0;
  double sum = 0;
  for (std::size_t s = 0; s < reports.size(); ++s) {
    built += reports[s].built ? 1U : 0U;
    // Submissions that did not build are in the mean as well: scores of 10, 8 and 0 give 6,
    // whether or not the third was built.
    sum += scores[s].points;
  }
  std::string text =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
      html(course) + ": the class</title><style>" + style + "</style></head><body>\n<h1>" +
      html(course) + "</h1>\n<p>" +
      comparison::count_text(static_cast<long long>(reports.size()), "submission") + ", " +
      std::to_string(built) + " built; mean " +
      points_text(reports.empty() ? 0 : sum / static_cast<double>(reports.size())) + " points; " +
      comparison::count_text(static_cast<long long>(faults.size()), "fault") +
      " found.</p>\n<h2>Scores</h2>\n" + distribution(scores) +
      "\n<h2>Faults by submission</h2>\n<p class=\"small\">Each cell: the cases "
      "in which the submission shows the fault.</p>\n" +
      heat_map(reports, faults, scores) + "\n<h2>Faults</h2>\n" + fault_sections(reports, faults) +
      "\n<h2>Submissions</h2>\n" + submission_sections(reports, scores) + "\n</body></html>\n";
  return text;
}

}  // namespace pascals::course
