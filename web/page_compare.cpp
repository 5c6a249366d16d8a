// The page's comparison: an output received from another scanner, judged against what the
// console program gives for the editor's source by the judge's own comparison, handed to the
// page's worker as one JSON object.
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

#include "comparison/comparison.h"
#include "page_json.h"

namespace {

using pascals::comparison::Comparison;
using pascals::comparison::Difference;
using pascals::comparison::Verdict;
using pascals::page::append_bytes;
using pascals::page::append_key;
using pascals::page::append_number;

// One difference's fields, after `{` or a comma.
void append_difference(std::string& out, const Difference& difference) {
  append_key(out, "fault");
  append_bytes(out, pascals::comparison::fault_name(difference.fault));
  append_key(out, "rule");
  append_bytes(out, pascals::comparison::fault_rule(difference.fault));
  append_key(out, "kind");
  append_bytes(out, pascals::comparison::line_kind_name(difference.kind));
  append_key(out, "output_line");
  append_number(out, difference.output_line);
  append_key(out, "received_line");
  append_number(out, difference.received_line);
  append_key(out, "listing_line");
  append_number(out, difference.listing_line);
  append_key(out, "expected");
  append_bytes(out, difference.expected);
  append_key(out, "received");
  append_bytes(out, difference.received);
  append_key(out, "explanation");
  append_bytes(out, difference.explanation);
  append_key(out, "first_offset");
  append_number(out, difference.first_offset);
  append_key(out, "end_offset");
  append_number(out, difference.end_offset);
}

// The verdict, the first difference's fields (kind "none" when there is none) and every
// difference in output order.
std::string comparison_json(const Comparison& comparison) {
  // The page has no exit status to judge: an output is accepted or a wrong answer.
  const Verdict verdict = comparison.found() ? Verdict::wrong_answer : Verdict::accepted;
  std::string out = "{";
  append_key(out, "verdict");
  append_bytes(out, pascals::comparison::verdict_name(verdict));
  append_difference(out, comparison.found() ? comparison.differences.front() : Difference{});
  out += ",\"differences\":[";
  for (const Difference& difference : comparison.differences) {
    if (out.back() == '}') out += ',';
    out += '{';
    append_difference(out, difference);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace

// Every difference between `received` and the console program's output for `source`, or with
// `report` > 0 for a run that ends with that run-time error report before anything is listed, as
// a JSON object ended by a NUL, in memory the caller releases with free().
extern "C" EMSCRIPTEN_KEEPALIVE char* pascals_page_compare(const char* source,
                                                           std::size_t source_length,
                                                           const char* received,
                                                           std::size_t received_length,
                                                           int report) {
  const std::string_view source_bytes(source, source_length);
  const auto expectation = report > 0 ? pascals::comparison::expect_report(report)
                                      : pascals::comparison::expect_listing(source_bytes);
  return pascals::page::released(comparison_json(pascals::comparison::compare(
      source_bytes, expectation, std::string_view(received, received_length))));
}

// Every fault a comparison can name, with its rule, in the list's order: [{fault, rule}, ...],
// ended by a NUL, in memory the caller releases with free().
extern "C" EMSCRIPTEN_KEEPALIVE char* pascals_page_faults() {
  std::string out = "[";
  for (const pascals::comparison::Fault fault : pascals::comparison::all_faults) {
    out += out.size() > 1 ? ",{" : "{";
    append_key(out, "fault");
    append_bytes(out, pascals::comparison::fault_name(fault));
    append_key(out, "rule");
    append_bytes(out, pascals::comparison::fault_rule(fault));
    out += '}';
  }
  out += ']';
  return pascals::page::released(out);
}
