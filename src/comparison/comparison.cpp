// What a run should give, and every line where a received output parts from it.
#include "comparison/comparison.h"

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
#include "comparison/listing_comparison.h"
#include "comparison/report_form.h"
#include "pascals/scan.h"

namespace pascals::comparison {

// The scanner is given `listing` to write into, so the records themselves are thrown away and the
// loop runs only to drive it to its EndRecord. `listing` is read after that, when it is whole;
// status and form keep their defaults.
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

// The text stops at "0x" because the digits after it have no fixed value to expect: for number 2
// it is the greeting and "Runtime error 2 at 0x".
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

Comparison compare(std::string_view source, const Expectation& expected,
                   std::string_view received) {
  // Only a listing is compared against the source and can give many differences; a report gives
  // one at most, and an agreeing one leaves the list empty.
  if (expected.form == ExpectedForm::listing) {
    return compare_listing(source, expected.output, received);
  }
  Comparison comparison;
  Difference difference = report_difference(expected, received);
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
  // Reached only by a value that is no enumerator; with no default label, a compiler can warn when
  // a new kind has no name.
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
  // A value that is no enumerator is told as a failure, so it can never pass for accepted.
  return "wrong-answer";
}

}  // namespace pascals::comparison
