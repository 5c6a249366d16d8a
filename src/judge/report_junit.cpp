/*
 * Writes a judging as JUnit XML in two passes over the results: the first adds up the failures and
 * seconds that the testsuite's opening tag needs, the second writes a testcase for each. A skipped
 * case is not accepted, so it counts as a failure here.
 */
#include <sstream>
#include <string>

#include "judge/escape.h"
#include "judge/reports.h"
#include "judge/verdict.h"

namespace pascals::judge {

using comparison::Verdict;
using comparison::verdict_name;

std::string junit_report(const Judging& judging) {
  // Every case not accepted is a failure; errors, the judge's own, end it before any report.
  int failures = 0;
  // The sum of the cases' own times, not judging.seconds: two cases of 2 seconds run side by side
  // add up to 4.
  double seconds = 0;
  for (const CaseResult& result : judging.results) {
    if (result.verdict != Verdict::accepted) ++failures;
    seconds += result.seconds;
  }
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n"
      << "  <testsuite name=\"" << xml_text(judging.name) << "\" tests=\"" << judging.results.size()
      << "\" failures=\"" << failures << "\" errors=\"0\" time=\"" << seconds << "\">\n"
      << "    <properties><property name=\"sandbox\" value=\"" << xml_text(judging.sandbox)
      << "\"/><property name=\"bounds\" value=\"" << xml_text(judging.bounds)
      << "\"/></properties>\n";
  for (const CaseResult& result : judging.results) {
    const std::string name = xml_text(result.name);
    // "loops/nested" gives "loops"; a name without a slash gives the whole name, as substr takes
    // npos for the rest. Cut from the escaped name, so it is written as it is.
    const std::string folder = name.substr(0, name.find('/'));
    xml << "    <testcase classname=\"" << folder << "\" name=\"" << name << "\" time=\""
        << result.seconds << "\"";
    if (result.verdict == Verdict::accepted) {
      xml << "/>\n";
      continue;
    }
    const std::string verdict(verdict_name(result.verdict));
    const std::string message = result.faults.empty() ? verdict : fault_names(result.faults);
    xml << ">\n      <failure message=\"" << xml_text(message) << "\" type=\"" << verdict << "\">"
        << xml_text(result.explanation) << "</failure>\n";
    // A source here also means the case has faults, as shrunk_for returns null without them;
    // front() below relies on that.
    if (const std::string* shrunk = shrunk_for(judging, result)) {
      xml << "      <system-out>the smallest source showing "
          << comparison::fault_name(result.faults.front()) << ": " << xml_text(shown(*shrunk))
          << "</system-out>\n";
    }
    xml << "    </testcase>\n";
  }
  xml << "  </testsuite>\n</testsuites>\n";
  return xml.str();
}

}  // namespace pascals::judge
