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

void append_case(std::string& out, const pascals::cases::Case& c) {
  out += '{';
  append_key(out, "name");
  append_bytes(out, c.name);
  append_key(out, "typed");
  append_bytes(out, c.typed_name);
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
// --generate and --seed): [{name, typed, source, setup, report}, ...], ended by a NUL, in memory
// the caller releases with free().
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
