#include <sstream>
#include <string>

#include "judge/escape.h"
#include "judge/reports.h"
#include "judge/run_program.h"

namespace pascals::judge {

using comparison::Difference;
using comparison::verdict_name;

std::string json_lines_report(const Judging& judging) {
  std::ostringstream text;
  for (const CaseResult& result : judging.results) {
    const Difference& difference = result.difference;
    const bool found = difference.found();
    text << "{\"case\":" << json_string(result.name)
         << ",\"verdict\":" << json_string(verdict_name(result.verdict))
         << ",\"expected_status\":" << result.expected_status
         << ",\"status\":" << (result.status >= 0 ? std::to_string(result.status) : "null")
         << ",\"signal\":"
         << (result.signal != 0 ? json_string(signal_name(result.signal)) : "null")
         << ",\"seconds\":" << result.seconds
         << ",\"output_line\":" << (found ? std::to_string(difference.output_line) : "null")
         << ",\"listing_line\":"
         << (found && difference.listing_line >= 0 ? std::to_string(difference.listing_line)
                                                   : "null")
         << ",\"expected\":" << (found ? json_string(difference.expected) : "null")
         << ",\"received\":" << (found ? json_string(difference.received) : "null")
         << ",\"explanation\":" << json_string(result.explanation)
         << ",\"shrunk\":" << (result.shrunk ? json_string(*result.shrunk) : "null")
         << ",\"sandbox\":" << json_string(judging.sandbox)
         << ",\"bounds\":" << json_string(judging.bounds) << "}\n";
  }
  return text.str();
}

}  // namespace pascals::judge
