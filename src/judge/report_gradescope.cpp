/*
 * Renders a judging as the single JSON object Gradescope reads: a Markdown summary of the faults
 * at the top, then one test for each result. Text from the cases goes through the same steps in
 * both: shown or shown_lines first, then code_block, and json_string last, so that the JSON
 * quoting covers the fence too.
 */
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "judge/escape.h"
#include "judge/reports.h"
#include "judge/verdict.h"

namespace pascals::judge {

using comparison::Verdict;
using comparison::verdict_name;
namespace {

std::string faults_text(const Judging& judging) {
  std::ostringstream text;
  if (judging.faults.empty()) text << "No faults found.\n";
  for (const FaultFound& found : judging.faults) {
    text << "**" << comparison::fault_name(found.fault) << "** (" << found.cases
         << (found.cases == 1 ? " case" : " cases") << "): " << comparison::fault_rule(found.fault)
         << "\n\n";
    // Both indexes are used unchecked, so the faults must have been gathered from this very list
    // of results, in this order.
    const CaseResult& result = judging.results[found.case_index];
    std::string shown_instance =
        shown(result.name) + "\n" +
        difference_shown(result.comparison.differences[found.difference_index]);
    if (found.has_source) shown_instance += "\n" + smallest_source_shown(found);
    text << code_block(shown_lines(shown_instance)) << "\n";
  }
  text << code_block("sandbox: " + shown(judging.sandbox) + "\nbounds: " + shown(judging.bounds));
  return text.str();
}

}  // namespace

std::string code_block(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : text) {
    // The run restarts at any other character: text whose longest run is three backticks gets a
    // fence of four, text with none the minimum of three.
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
  return fence + "\n" + std::string(text) + "\n" + fence + "\n";
}

std::string gradescope_report(const Judging& judging) {
  int score = 0;
  // Collected apart because the total score, known only after the loop, is written ahead of the
  // tests.
  std::ostringstream tests;
  const char* separator = "";
  for (const CaseResult& result : judging.results) {
    const bool passed = result.verdict == Verdict::accepted;
    if (passed) ++score;
    std::string output(verdict_name(result.verdict));
    if (!result.explanation.empty()) output += "\n" + result.explanation;
    tests << separator << "\n    {\"name\": " << json_string(result.name)
          << ", \"score\": " << (passed ? 1 : 0)
          << ", \"max_score\": 1, \"status\": " << (passed ? "\"passed\"" : "\"failed\"")
          << ", \"output\": " << json_string(code_block(shown_lines(output)))
          << ", \"output_format\": \"md\"}";
    separator = ",";
  }
  std::ostringstream text;
  // Rounded to whole seconds: 12.5 is written as 13.
  text << "{\"score\": " << score << ", \"execution_time\": " << std::llround(judging.seconds)
       << ", \"output\": " << json_string(faults_text(judging)) << ", \"output_format\": \"md\"";
  if (!judging.visibility.empty()) text << ", \"visibility\": " << json_string(judging.visibility);
  text << ", \"tests\": [" << tests.str() << "\n  ]}\n";
  return text.str();
}

}  // namespace pascals::judge
