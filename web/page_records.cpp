// The page's records: the JSON Lines of a source in the in-memory file system, made by the same
// scanner as its listing, for the page to link names and marks to the characters they came from.
#include <emscripten/emscripten.h>

#include <string>

#include "pascals/scan.h"
#include "json_lines/json_lines.h"

namespace {
std::string lines;  // the last answer, kept until the next call
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* pascals_page_records(const char* path) {
  lines.clear();
  auto on_symbol = [](const pascals::SymbolRecord& record) {
    pascals::append_symbol_line(lines, record);
  };
  auto on_mark = [](const pascals::MarkRecord& record) {
    pascals::append_mark_line(lines, record);
  };
  pascals::scan_file(path, on_symbol, on_mark);
  return lines.c_str();
}
