// An expected run-time error report: the greeting, then on the prompt's line the report's first
// line, whose 8 digits may be any; what follows it is not judged.
#include "comparison/report_form.h"

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
#include "comparison/output_lines.h"
#include "pascals/scan.h"

namespace pascals::comparison {

namespace {

constexpr int report_line = 3;  // the prompt's line
constexpr std::size_t place_digits = 8;

bool upper_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
bool lower_hex(char c) {
  return c >= 'a' && c <= 'f';
}

void append_report_number(std::string& out, int number) {
  append_number(out, number);
  out += " (";
  out += status_text(number);
  out += ')';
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
  std::string& out = difference.explanation;
  difference.fault = Fault::report;
  const std::string_view head = std::string_view(expected.output).substr(greeting.size());
  if (after_prompt.empty() && end == LineEnd::none) {
    out = "the output stops after the prompt; the report ";
    append_quoted(out, head);
    out += " and 8 hexadecimal digits follow it on its line: error ";
    append_report_number(out, expected.status);
    return true;
  }
  if (after_prompt.empty()) {
    out =
        "the run should end right after the prompt, before anything is listed, with the "
        "report ";
    append_quoted(out, head);
    out += " and 8 hexadecimal digits: error ";
    append_report_number(out, expected.status);
    out += "; received the prompt's line ended";
    LineCursor rest{received};
    for (int line = 0; line < report_line && !rest.at_end(); ++line) rest.next();
    if (!rest.at_end()) {
      const OutputLine next = rest.next();
      out += ", then ";
      append_shape(out, next.text);
      if (shape_of(next.text).shape == Shape::listed) out += ": a listing where a report is due";
    }
    return true;
  }
  if (!after_prompt.starts_with(head)) {
    if (after_prompt.starts_with(report_start)) {
      const int number = received_number(after_prompt.substr(report_start.size()));
      if (number >= 0 && number != expected.status) {
        out = "the report's number is ";
        append_report_number(out, expected.status);
        out += "; received ";
        append_report_number(out, number);
        return true;
      }
    }
    out = "the prompt is followed by the report ";
    append_quoted(out, head);
    out += " and 8 hexadecimal digits";
    append_received_line(out, head, after_prompt, ReceivedAs::bytes);
    return true;
  }
  const std::string_view place = after_prompt.substr(head.size());
  std::size_t digits = 0;
  while (digits < place.size() && upper_hex(place[digits])) ++digits;
  if (digits < place.size() && lower_hex(place[digits])) {
    out = "the 8 digits after 0x are uppercase hexadecimal; received ";
    append_byte_name(out, static_cast<unsigned char>(place[digits]));
    return true;
  }
  if (digits != place_digits || digits != place.size()) {
    out = "\"0x\" is followed by 8 uppercase hexadecimal digits and the line's end; received ";
    append_quoted(out, place);
    return true;
  }
  if (end == LineEnd::cr_lf) return false;
  if (end == LineEnd::none) {
    out =
        "the report's first line has no line end: the output stops there; its lines end in CR "
        "LF";
    return true;
  }
  explain_line_end(received, end, report_line, difference);
  return true;
}

}  // namespace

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
    if (received_lines.at_end()) {
      explain_stop(previous, role, output_line, want.text, {}, difference);
      return difference;
    }
    const OutputLine got = received_lines.next();
    difference.received = std::string(got.text);
    if (output_line == report_line) {
      if (!got.text.starts_with(prompt)) {
        explain_dialogue({{}, role, previous, walk, prompt, got.text}, difference);
        return difference;
      }
      difference.kind = LineKind::report;
      difference.expected += report_digits(got.text);
      const bool differs = explain_report_line(expected, got.text.substr(prompt.size()), got.end,
                                               received, difference);
      return differs ? difference : Difference{};
    }
    if (got.text == want.text && got.end == want.end) {
      previous = role;
      continue;
    }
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
