// The practice set: the judge's own generated cases and its error cases, made in the page's
// judging module and handed to the worker as one JSON array.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "cases/cases.h"
#include "cases/generator.h"
#include "page_json.h"

namespace {

using pascals::page::append_bytes;
using pascals::page::append_key;
using pascals::page::append_number;

using pascals::cases::Case;
using pascals::cases::CaseSetup;

// What the judge types for `c` when its program waits at each step, all at once.
std::string typed_input(const Case& c) {
  std::string typed = pascals::cases::typed_at_prompt(c);
  if (!pascals::cases::source_typed(c)) typed += pascals::cases::final_enter;
  return typed;
}

void append_case(std::string& out, const Case& c) {
  out += '{';
  append_key(out, "name");
  append_bytes(out, c.name);
  // The file the typed name opens within the case's folder; empty for an empty name.
  append_key(out, "file");
  append_bytes(out, pascals::cases::case_file_name(c));
  append_key(out, "input");
  append_bytes(out, typed_input(c));
  append_key(out, "source");
  append_bytes(out, c.source);
  // The setups by number: 0 a source file, 1 no file, 2 no folder, 3 a folder of that name.
  append_key(out, "setup");
  append_number(out, static_cast<int>(c.setup));
  append_key(out, "report");
  append_number(out, c.report_number);
  out += '}';
}

}  // namespace

// The error cases, then `count` generated cases of `seed` (as the judge makes them for
// --generate and --seed): [{name, file, input, source, setup, report}, ...], ended by a NUL, in
// memory the caller releases with free().
extern "C" EMSCRIPTEN_KEEPALIVE char* pascals_page_cases(int count, double seed) {
  std::string out = "[";
  auto add = [&out](const auto& cases) {
    for (const auto& c : cases) {
      if (out.size() > 1) out += ',';
      append_case(out, c);
    }
  };
  add(pascals::cases::error_cases());
  add(pascals::cases::generated_cases(count, static_cast<std::uint64_t>(seed)));
  out += ']';
  return pascals::page::released(out);
}
