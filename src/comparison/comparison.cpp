// What a run should give, and the first line where a received output parts from it.
#include "comparison/comparison.h"

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
#include "comparison/output_lines.h"
#include "comparison/report_form.h"
#include "pascals/scan.h"

namespace pascals::comparison {

namespace {

void explain_text(const DifferingLine& line, Difference& difference) {
  switch (line.role.kind) {
    case LineKind::dialogue:
      explain_dialogue(line, difference);
      return;
    case LineKind::listed:
      explain_listed(line, difference);
      return;
    case LineKind::names:
      explain_names(line, difference);
      return;
    case LineKind::closing:
      explain_closing(line, difference);
      return;
    case LineKind::none:
    case LineKind::report:
    case LineKind::past_end:
      append_byte_difference(difference.explanation, line.expected, line.received);
      return;
  }
}

Difference past_end(int output_line, LineCursor rest) {
  Difference difference;
  difference.kind = LineKind::past_end;
  difference.output_line = output_line;
  const std::string_view remainder = rest.rest;
  const OutputLine first = rest.next();
  difference.received = std::string(first.text);
  int lines = 1;
  while (!rest.at_end()) {
    rest.next();
    ++lines;
  }
  std::string& out = difference.explanation;
  out = "the output goes on after \" Source completed\", which ends the listing: ";
  append_count(out, lines, "more line");
  out += " (";
  append_count(out, static_cast<long long>(remainder.size()), "byte");
  out += "), from ";
  append_shape(out, first.text);
  return difference;
}

// The line where the outputs part, whose received copy ends with `end`: an output that stops
// inside it, then a line end other than CR LF, then the text.
void explain_differing(const DifferingLine& line, LineEnd end, std::string_view received,
                       Difference& difference) {
  const int output_line = line.walk.output_line;
  if (end == LineEnd::none && line.expected.starts_with(line.received)) {
    explain_stop(line.previous, line.role, output_line, line.expected, line.received, difference);
    if (line.role.kind == LineKind::listed) {
      point_at_line(line.source, line.role.listing_line, difference);
    }
    return;
  }
  if (end == LineEnd::cr_lf || end == LineEnd::none) {
    explain_text(line, difference);
    return;
  }
  explain_line_end(received, end, output_line, difference);
  if (line.received == line.expected) return;
  Difference text;
  explain_text(line, text);
  difference.explanation += "\n";
  difference.explanation += text.explanation;
  difference.first_offset = text.first_offset;
  difference.end_offset = text.end_offset;
}

Difference listing_difference(std::string_view source, std::string_view reference,
                              std::string_view received) {
  LineCursor expected_lines{reference};
  LineCursor received_lines{received};
  RoleWalk walk;
  LineRole previous;
  for (;;) {
    if (expected_lines.at_end()) {
      if (received_lines.at_end()) return {};
      return past_end(walk.output_line + 1, received_lines);
    }
    const OutputLine expected = expected_lines.next();
    const LineRole role = next_role(walk, expected.text, expected_lines.at_end());
    Difference difference;
    difference.kind = role.kind;
    difference.output_line = walk.output_line;
    difference.listing_line = role.listing_line;
    difference.expected = std::string(expected.text);
    if (received_lines.at_end()) {
      explain_stop(previous, role, walk.output_line, expected.text, {}, difference);
      if (role.kind == LineKind::listed) point_at_line(source, role.listing_line, difference);
      return difference;
    }
    const OutputLine got = received_lines.next();
    if (got.text == expected.text && got.end == expected.end) {
      previous = role;
      continue;
    }
    difference.received = std::string(got.text);
    explain_differing({source, role, previous, walk, expected.text, got.text}, got.end, received,
                      difference);
    return difference;
  }
}

}  // namespace

Expectation expect_listing(std::string_view source) {
  Expectation expectation;
  expectation.output = greeting;
  std::string listing;
  Scanner scanner(source, &listing);
  while (!std::holds_alternative<EndRecord>(scanner.next())) {
  }
  expectation.output += listing;
  return expectation;
}

Expectation expect_report(int number) {
  Expectation expectation;
  expectation.form = ExpectedForm::report;
  expectation.output = greeting;
  expectation.output += report_start;
  append_number(expectation.output, number);
  expectation.output += " at 0x";
  expectation.status = number;
  return expectation;
}

Difference first_difference(std::string_view source, const Expectation& expected,
                            std::string_view received) {
  if (expected.form == ExpectedForm::report) return report_difference(expected, received);
  return listing_difference(source, expected.output, received);
}

// For now the first difference alone.
Comparison compare(std::string_view source, const Expectation& expected,
                   std::string_view received) {
  Comparison comparison;
  Difference difference = first_difference(source, expected, received);
  if (difference.found()) comparison.differences.push_back(std::move(difference));
  return comparison;
}

std::string_view line_kind_name(LineKind kind) {
  switch (kind) {
    case LineKind::none:
      return "none";
    case LineKind::dialogue:
      return "dialogue";
    case LineKind::listed:
      return "listed";
    case LineKind::names:
      return "names";
    case LineKind::closing:
      return "closing";
    case LineKind::report:
      return "report";
    case LineKind::past_end:
      return "past-end";
  }
  return "none";
}

std::string_view verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::accepted:
      return "accepted";
    case Verdict::wrong_answer:
      return "wrong-answer";
    case Verdict::wrong_status:
      return "wrong-status";
    case Verdict::time_limit:
      return "time-limit";
    case Verdict::run_error:
      return "run-error";
    case Verdict::output_limit:
      return "output-limit";
    case Verdict::skipped:
      return "skipped";
  }
  return "wrong-answer";
}

}  // namespace pascals::comparison
