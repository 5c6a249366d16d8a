/*
 * Writes a judging as JSON Lines, the faults first and then the cases, each object ended by a line
 * end. A fault's line is filled from the one difference chosen as its clearest instance; a case's
 * line repeats its first difference in flat fields and then lists them all through
 * write_difference. Values that do not apply become null rather than being left out, so each kind
 * of line keeps the same keys.
 */
#include <sstream>
#include <string>

#include "judge/escape.h"
#include "judge/reports.h"
#include "judge/run_program.h"

namespace pascals::judge {

using comparison::Difference;
using comparison::verdict_name;
namespace {

// The caller decides presence, since the fields differ in where they start: an output_line of 0 is
// written as null, while a listing_line or an offset of 0 is a real position and only a negative
// one is null.
std::string number_or_null(long long value, bool present) {
  return present ? std::to_string(value) : "null";
}

// Null means there is no text at all; a text that is there but empty is still written, as an empty
// JSON string.
std::string json_or_null(const std::string* text) {
  return text != nullptr ? json_string(*text) : "null";
}

void write_difference(std::ostringstream& text, const Difference& difference) {
  text << "{\"fault\":" << json_string(comparison::fault_name(difference.fault))
       << ",\"kind\":" << json_string(comparison::line_kind_name(difference.kind))
       << ",\"output_line\":" << number_or_null(difference.output_line, difference.output_line > 0)
       << ",\"listing_line\":"
       << number_or_null(difference.listing_line, difference.listing_line >= 0)
       << ",\"expected\":" << json_string(difference.expected)
       << ",\"received\":" << json_string(difference.received)
       << ",\"explanation\":" << json_string(difference.explanation) << ",\"first_offset\":"
       << number_or_null(difference.first_offset, difference.first_offset >= 0)
       << ",\"end_offset\":" << number_or_null(difference.end_offset, difference.end_offset >= 0)
       << "}";
}

}  // namespace

// A reader can tell the two kinds of line apart by "verdict", which only a case's line has; "case"
// is in both.
std::string json_lines_report(const Judging& judging) {
  std::ostringstream text;
  // "shrunk" stays null when the fault has only a case's unshrunk source, even though found.source
  // may then hold it.
  for (const FaultFound& found : judging.faults) {
    const CaseResult& result = judging.results[found.case_index];
    const Difference& instance = result.comparison.differences[found.difference_index];
    text << "{\"fault\":" << json_string(comparison::fault_name(found.fault))
         << ",\"rule\":" << json_string(comparison::fault_rule(found.fault))
         << ",\"cases\":" << found.cases << ",\"case\":" << json_string(result.name)
         << ",\"output_line\":" << number_or_null(instance.output_line, instance.output_line > 0)
         << ",\"listing_line\":"
         << number_or_null(instance.listing_line, instance.listing_line >= 0)
         << ",\"expected\":" << json_string(instance.expected)
         << ",\"received\":" << json_string(instance.received)
         << ",\"explanation\":" << json_string(instance.explanation)
         << ",\"characters\":" << json_string(found.characters)
         << ",\"shrunk\":" << json_or_null(found.shrunk ? &found.source : nullptr) << "}\n";
  }
  for (const CaseResult& result : judging.results) {
    const auto& differences = result.comparison.differences;
    const bool found = !differences.empty();
    // A case may have no difference, and front() on an empty list is undefined, so a default one
    // is used then. What it holds must not pass for a finding: the fields below test `found` where
    // the value alone would not tell.
    const Difference first = found ? differences.front() : Difference{};
    // A negative status and a signal of 0 both mean there is none, and are written as null. The
    // sandbox and the bounds are the same on each case's line, so that one line can be read by
    // itself.
    text << "{\"case\":" << json_string(result.name)
         << ",\"verdict\":" << json_string(verdict_name(result.verdict))
         << ",\"expected_status\":" << result.expected_status
         << ",\"status\":" << number_or_null(result.status, result.status >= 0) << ",\"signal\":"
         << (result.signal != 0 ? json_string(signal_name(result.signal)) : "null")
         << ",\"seconds\":" << result.seconds
         << ",\"output_line\":" << number_or_null(first.output_line, first.output_line > 0)
         << ",\"listing_line\":"
         << number_or_null(first.listing_line, found && first.listing_line >= 0)
         << ",\"expected\":" << (found ? json_string(first.expected) : "null")
         << ",\"received\":" << (found ? json_string(first.received) : "null")
         << ",\"explanation\":" << json_string(result.explanation)
         << ",\"shrunk\":" << json_or_null(shrunk_for(judging, result))
         << ",\"sandbox\":" << json_string(judging.sandbox)
         << ",\"bounds\":" << json_string(judging.bounds) << ",\"faults\":[";
    const char* separator = "";
    for (const comparison::Fault fault : result.faults) {
      text << separator << json_string(comparison::fault_name(fault));
      separator = ",";
    }
    text << "],\"differences\":[";
    // Back to empty, or the second list would open with a comma whenever the case has faults.
    separator = "";
    for (const Difference& difference : differences) {
      text << separator;
      write_difference(text, difference);
      separator = ",";
    }
    text << "]}\n";
  }
  return text.str();
}

}  // namespace pascals::judge
