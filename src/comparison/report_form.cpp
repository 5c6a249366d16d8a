// An expected run-time error report: the greeting, then on the prompt's line the report's first
// line, whose 8 digits may be any; what follows it is not judged.
#include "comparison/report_form.h"

#include <optional>

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
#include "comparison/fault_explanations.h"
#include "comparison/output_lines.h"
#include "pascals/scan.h"

namespace pascals::comparison {

namespace {

// Counted from 1, like output_line in report_difference.
constexpr int report_line = 3;  // the prompt's line
constexpr std::size_t place_digits = 8;

bool upper_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
bool lower_hex(char c) {
  return c >= 'a' && c <= 'f';
}

// The 8 digits the expected report line ends with: any will do, so the received ones when they
// are 8 uppercase hexadecimal digits, else a stand-in for them.
std::string_view report_digits(std::string_view line) {
  const std::size_t at = line.find(" at 0x");
  if (at != std::string_view::npos) {
    const std::string_view digits = line.substr(at + 6);
    if (digits.size() == place_digits &&
        digits.find_first_not_of("0123456789ABCDEF") == std::string_view::npos) {
      return digits;
    }
  }
  return "XXXXXXXX";
}

// The number a received report gives, or -1.
int received_number(std::string_view after_start) {
  // Reading stops once the number has reached 100000, so it is at most 999999 and cannot overflow
  // an int. Without a digit at the very start the result is -1, which keeps apart "no number" and
  // a written 0.
  int number = 0;
  std::size_t at = 0;
  while (at < after_start.size() && after_start[at] >= '0' && after_start[at] <= '9' &&
         number < 100000) {
    number = number * 10 + (after_start[at] - '0');
    ++at;
  }
  return at == 0 ? -1 : number;
}

// What follows the prompt on its line: the report's first line and its line end. False when
// they are as expected.
bool explain_report_line(const Expectation& expected, std::string_view after_prompt, LineEnd end,
                         std::string_view received, Difference& difference) {
  // The expected output must begin with the greeting; what is left is the report's line up to
  // where its digits start.
  const std::string_view head = std::string_view(expected.output).substr(greeting.size());
  // Nothing stands after the prompt. The received output is read again from its start, past the
  // prompt's line, to show what came on the next line instead; `next` stays empty when the output
  // ends there.
  if (after_prompt.empty()) {
    std::optional<std::string_view> next;
    LineCursor rest{received};
    for (int line = 0; line < report_line && !rest.at_end(); ++line) rest.next();
    if (!rest.at_end()) next = rest.next().text;
    explain_report_missing(head, expected.status, end != LineEnd::none, next, difference);
    return true;
  }
  if (!after_prompt.starts_with(head)) {
    if (after_prompt.starts_with(report_start)) {
      const int number = received_number(after_prompt.substr(report_start.size()));
      // Only a number that is there and differs is explained as a wrong number. With the right
      // number, or none, the fault lies in the wording around it and is explained as text.
      if (number >= 0 && number != expected.status) {
        explain_report_number(expected.status, number, difference);
        return true;
      }
    }
    explain_report_text(head, after_prompt, difference);
    return true;
  }
  const std::string_view place = after_prompt.substr(head.size());
  std::size_t digits = 0;
  while (digits < place.size() && upper_hex(place[digits])) ++digits;
  // Tested before the count, since a lowercase digit also ends the run of uppercase ones:
  // `00ab12cd` would otherwise be told as having 2 digits rather than as written in lowercase.
  if (digits < place.size() && lower_hex(place[digits])) {
    explain_report_lowercase(static_cast<unsigned char>(place[digits]), difference);
    return true;
  }
  // Exactly 8 digits and nothing behind them: 7 digits, 9 digits or 8 and a blank all end here.
  if (digits != place_digits || digits != place.size()) {
    explain_report_digits(place, difference);
    return true;
  }
  // The digits are right by now, so only the line end can still differ. No line end at all means
  // the output stops here, which is told apart from a lone LF or CR.
  if (end == LineEnd::cr_lf) return false;
  if (end == LineEnd::none) {
    explain_report_without_line_end(difference);
    return true;
  }
  explain_line_end(received, end, report_line, difference);
  return true;
}

}  // namespace

// Walks the expected and received lines side by side and returns at the first that differs. The
// loop ends with the prompt's line, so nothing after it is looked at.
Difference report_difference(const Expectation& expected, std::string_view received) {
  LineCursor expected_lines{expected.output};
  LineCursor received_lines{received};
  RoleWalk walk;
  LineRole previous;
  for (int output_line = 1; output_line <= report_line; ++output_line) {
    const OutputLine want = expected_lines.next();
    const LineRole role = next_role(walk, want.text, false);
    Difference difference;
    difference.kind = LineKind::dialogue;
    difference.output_line = output_line;
    difference.expected = std::string(want.text);
    // The received output has run out before this line; `previous` is the role of the last line
    // that matched.
    if (received_lines.at_end()) {
      explain_stop(previous, role, output_line, want.text, {}, difference);
      return difference;
    }
    const OutputLine got = received_lines.next();
    difference.received = std::string(got.text);
    if (output_line == report_line) {
      // Only the prompt is compared here, as the rest of the line holds digits that may vary and
      // is judged by explain_report_line.
      if (!got.text.starts_with(prompt)) {
        explain_dialogue({{}, role, previous, walk, prompt, got.text}, difference);
        return difference;
      }
      difference.kind = LineKind::report;
      // Completes the expected line with the received digits when they are well formed, so that
      // the two lines shown do not differ in digits that are free.
      difference.expected += report_digits(got.text);
      const bool differs = explain_report_line(expected, got.text.substr(prompt.size()), got.end,
                                               received, difference);
      // A default Difference stands for no difference; the fields filled in above are dropped with
      // it.
      return differs ? difference : Difference{};
    }
    if (got.text == want.text && got.end == want.end) {
      previous = role;
      continue;
    }
    // A wrong line end is explained first, even when the text differs too. A line with no line end
    // is where the output was cut off, so it is explained by its text instead.
    if (got.end != want.end && got.end != LineEnd::none) {
      explain_line_end(received, got.end, output_line, difference);
    } else {
      explain_dialogue({{}, role, previous, walk, want.text, got.text}, difference);
    }
    return difference;
  }
  return {};
}

}  // namespace pascals::comparison
