#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace pascals::testing {

// A run-time error report: "Runtime error N at 0xPLACE", the place again as the first call line,
// the enclosing calls and an empty line, every line ending with CR LF.
struct ErrorReport {
  int number = 0;
  std::string place;               // eight hexadecimal digits
  std::vector<std::string> calls;  // the call lines after the place's, innermost first
};

// The report that `text` is, whole, or nothing when it is not one. The program writes at most
// 257 calls, and always one at least.
inline std::optional<ErrorReport> parse_error_report(std::string_view text) {
  static const std::regex shape(
      "Runtime error ([0-9]+) at 0x([0-9A-F]{8})\r\n  0x\\2\r\n((  0x[0-9A-F]{8}\r\n){1,257})\r\n");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(text.begin(), text.end(), match, shape)) return std::nullopt;
  ErrorReport report;
  report.number = std::stoi(match[1].str());
  report.place = match[2].str();
  const std::string lines = match[3].str();
  for (std::size_t at = 0; at < lines.size(); at += 14)
    report.calls.push_back(lines.substr(at + 4, 8));
  return report;
}

}  // namespace pascals::testing
