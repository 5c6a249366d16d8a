// The page's comparison: an output received from another scanner, judged against what the
// console program gives for the editor's source by the judge's own comparison, handed to the
// page's worker as one JSON object.
#include <emscripten/emscripten.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "comparison/comparison.h"
#include "escapes/json_string.h"

namespace {

using pascals::comparison::Comparison;
using pascals::comparison::Difference;
using pascals::comparison::Verdict;

// Bytes as a JSON string of printable ASCII: every other byte as \u00XX, so that the worker,
// which reads the answer as Latin-1, has each byte back as the code unit of the same number.
void append_bytes(std::string& out, std::string_view bytes) {
  pascals::escapes::append_json_string(out, bytes, {.high = pascals::escapes::HighBytes::escaped});
}

void append_number(std::string& out, std::int64_t value) {
  char text[24];
  const auto written = std::to_chars(text, text + sizeof text, value);
  out.append(text, written.ptr);
}

// `"key":` then the value, after a comma unless it is the object's first.
void append_key(std::string& out, std::string_view key) {
  out += out.back() == '{' ? "\"" : ",\"";
  out += key;
  out += "\":";
}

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

// Every difference between `received` and the console program's output for `source`, as a
// JSON object ended by a NUL, in memory the caller releases with free().
extern "C" EMSCRIPTEN_KEEPALIVE char* pascals_page_compare(const char* source,
                                                           std::size_t source_length,
                                                           const char* received,
                                                           std::size_t received_length) {
  const std::string_view source_bytes(source, source_length);
  const auto expectation = pascals::comparison::expect_listing(source_bytes);
  const std::string json = comparison_json(pascals::comparison::compare(
      source_bytes, expectation, std::string_view(received, received_length)));
  auto* answer = static_cast<char*>(std::malloc(json.size() + 1));
  if (answer != nullptr) std::memcpy(answer, json.c_str(), json.size() + 1);
  return answer;
}
