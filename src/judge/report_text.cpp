#include <map>
#include <sstream>
#include <string>

#include "judge/escape.h"
#include "judge/reports.h"

namespace pascals::judge {

using comparison::Verdict;
using comparison::verdict_name;
namespace {

// `text` with every line indented.
std::string indented(const std::string& text, std::string_view indent) {
  std::string lines(indent);
  for (const char c : text) {
    lines += c;
    if (c == '\n') lines += indent;
  }
  return lines;
}

}  // namespace

std::string text_report(const Judging& judging) {
  std::ostringstream text;
  std::map<Verdict, int> counts;
  for (const CaseResult& result : judging.results) {
    ++counts[result.verdict];
    if (result.verdict == Verdict::accepted) continue;
    text << shown(result.name) << ": " << verdict_name(result.verdict) << "\n"
         << indented(shown_lines(result.explanation), "    ") << "\n";
    if (result.shrunk) {
      text << "    smallest source failing the same way (" << result.shrunk->size()
           << " bytes): " << quoted(*result.shrunk) << "\n";
    }
  }
  text << "verdicts: ";
  const char* separator = "";
  for (const auto& [verdict, count] : counts) {
    text << separator << verdict_name(verdict) << " " << count;
    separator = ", ";
  }
  const int passed = counts[Verdict::accepted];
  text << "\nsandbox: " << shown(judging.sandbox) << "\nbounds: " << shown(judging.bounds) << "\n"
       << passed << " passed, " << static_cast<int>(judging.results.size()) - passed << " failed\n";
  return text.str();
}

}  // namespace pascals::judge
