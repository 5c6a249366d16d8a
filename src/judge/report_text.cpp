/*
 * Writes the report for people: the faults, a limited choice of the failed cases, notes on those
 * left out, and the totals. A single pass over the results both counts the verdicts and decides
 * which cases are shown. The two functions outside the unnamed namespace serve the other reports
 * as well: smallest_source_shown the Gradescope one, shrunk_for the JSON Lines and JUnit ones.
 */
#include <array>
#include <map>
#include <sstream>
#include <string>

#include "comparison/byte_text.h"
#include "judge/escape.h"
#include "judge/reports.h"
#include "judge/verdict.h"

namespace pascals::judge {

using comparison::Fault;
using comparison::Verdict;
using comparison::verdict_name;
namespace {

// A source is shown whole up to this size; a larger one by its case's name.
constexpr std::size_t shown_source_bytes = 400;

// `text` with every line indented.
std::string indented(const std::string& text, std::string_view indent) {
  // The indent goes in front and after each line end, so a text that ends with one gets a last
  // line of indent alone; an empty text gives just the indent.
  std::string lines(indent);
  for (const char c : text) {
    lines += c;
    if (c == '\n') lines += indent;
  }
  return lines;
}

void describe_fault(std::ostringstream& text, const Judging& judging, const FaultFound& found) {
  const CaseResult& result = judging.results[found.case_index];
  const comparison::Difference& instance = result.comparison.differences[found.difference_index];
  text << comparison::fault_name(found.fault) << ": " << comparison::fault_rule(found.fault)
       << "\n  in " << comparison::count_text(found.cases, "case") << " of "
       << judging.results.size() << "; the clearest in " << shown(result.name) << ":\n"
       << indented(difference_shown(instance), "    ") << "\n";
  if (!found.characters.empty()) {
    text << "    the source's characters: " << quoted(found.characters) << "\n";
  }
  if (found.has_source) text << "  " << smallest_source_shown(found) << "\n";
}

}  // namespace

std::string smallest_source_shown(const FaultFound& found) {
  const std::string size =
      comparison::count_text(static_cast<long long>(found.source.size()), "byte");
  // A shrunk source is quoted whole whatever its size; the size bound is only for a case's own
  // source, where 400 bytes are still quoted and 401 give the size alone.
  if (found.shrunk) return "the smallest source showing it (" + size + "): " + quoted(found.source);
  if (found.source.size() <= shown_source_bytes) {
    return "the smallest case's source (" + size + "): " + quoted(found.source);
  }
  return "the smallest case's source: " + size + " (--shrink finds a smaller one)";
}

// The pointer leads into judging.faults, so it holds only while `judging` lives and its faults are
// not changed.
const std::string* shrunk_for(const Judging& judging, const CaseResult& result) {
  if (result.faults.empty()) return nullptr;
  for (const FaultFound& found : judging.faults) {
    // Only the case's first fault counts: when that one was not shrunk the answer is null, even if
    // a later fault of the case was.
    if (found.fault == result.faults.front()) return found.shrunk ? &found.source : nullptr;
  }
  return nullptr;
}

std::string text_report(const Judging& judging) {
  std::ostringstream text;
  if (!judging.faults.empty()) {
    text << "faults, the most widespread first:\n";
    for (const FaultFound& found : judging.faults) describe_fault(text, judging, found);
    text << "\n";
  }
  std::map<Verdict, int> counts;
  // The cases shown so far with each fault, and without one with each verdict.
  std::map<Fault, int> shown_with;
  // Cases without a fault, such as one that only met the time limit, have no fault to be counted
  // under, so each verdict has its own allowance.
  std::map<Verdict, int> shown_without;
  int not_shown = 0;
  for (const CaseResult& result : judging.results) {
    ++counts[result.verdict];
    // Skipped cases are left out of not_shown too; they get a line of their own below.
    if (result.verdict == Verdict::accepted || result.verdict == Verdict::skipped) continue;
    bool show = result.faults.empty() && shown_without[result.verdict] < judging.cases_shown;
    // One fault with room is enough to show the case, and all its faults are then counted. With a
    // bound of 3, a case with A shown 3 times and B never is shown for B and takes A to 4, so a
    // fault can appear in more cases than the bound.
    for (const Fault fault : result.faults) show = show || shown_with[fault] < judging.cases_shown;
    if (!show) {
      ++not_shown;
      continue;
    }
    if (result.faults.empty()) ++shown_without[result.verdict];
    for (const Fault fault : result.faults) ++shown_with[fault];
    text << shown(result.name) << ": " << verdict_name(result.verdict) << "\n"
         << indented(shown_lines(result.explanation), "    ") << "\n";
  }
  if (not_shown > 0) {
    text << comparison::count_text(not_shown, "case") << " more failed, not shown: at most "
         << judging.cases_shown << " for each fault (--cases-shown)\n";
  }
  // The time limits counted here can exceed the bound, since cases already running when it is met
  // still finish: with a bound of 3 and two more under way, up to 5.
  if (const int skipped = counts[Verdict::skipped]; skipped > 0) {
    text << comparison::count_text(skipped, "case")
         << " not run: the program met the time limit on "
         << comparison::count_text(counts[Verdict::time_limit], "case")
         << ", and judging stops running it after " << judging.max_time_limits
         << " (--max-time-limits)\n";
  }
  text << "verdicts: ";
  const char* separator = "";
  for (const auto& [verdict, count] : counts) {
    // Looking up a verdict with counts[...] above adds it with a count of 0 when no case had it;
    // such entries are passed over.
    if (count == 0) continue;
    text << separator << verdict_name(verdict) << " " << count;
    separator = ", ";
  }
  const int passed = counts[Verdict::accepted];
  std::vector<Fault> names;
  for (const FaultFound& found : judging.faults) names.push_back(found.fault);
  text << "\nsandbox: " << shown(judging.sandbox) << "\nbounds: " << shown(judging.bounds)
       << "\nfaults: " << (names.empty() ? "none" : fault_names(names)) << "\n"
       << passed << " passed, " << static_cast<int>(judging.results.size()) - passed << " failed\n";
  return text.str();
}

}  // namespace pascals::judge
