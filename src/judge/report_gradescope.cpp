#include <sstream>
#include <string>

#include "judge/escape.h"
#include "judge/reports.h"

namespace pascals::judge {

using comparison::Verdict;
using comparison::verdict_name;

std::string gradescope_report(const Judging& judging) {
  int score = 0;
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
          << ", \"output\": " << json_string(output) << "}";
    separator = ",";
  }
  std::ostringstream text;
  text << "{\"score\": " << score << ", \"output\": "
       << json_string("sandbox: " + judging.sandbox + "\nbounds: " + judging.bounds)
       << ", \"tests\": [" << tests.str() << "\n  ]}\n";
  return text.str();
}

}  // namespace pascals::judge
