// The page's records: the symbols and marks of a source in the in-memory file system, made by the
// same scanner as its listing, kept as a table of columns that the page's worker copies straight
// out of the module's memory.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pascals/scan.h"

namespace {

constexpr std::uint8_t mark_kind = 255;  // a mark's kind; a symbol's is its ordinal

// One entry per record in each column; a record's text is text[text_start[i], text_start[i + 1]).
struct Columns {
  std::vector<std::uint8_t> kind;
  std::vector<std::int32_t> offset, end, line, column, end_line, end_column;
  std::vector<std::int32_t> value;  // a symbol's int_value, a mark's number
  std::vector<double> real;         // realcon's value
  std::vector<std::uint8_t> flag;   // a mark shown, a reserved word
  std::vector<std::int32_t> text_start;
  std::string text;
};

Columns columns;  // the last answer, kept until the next call

// What the worker reads: the record count, the text's length, the scan's status, then the address
// of each column in the order of Columns.
std::uintptr_t table[15];

std::int32_t int32(std::int64_t value) {
  return static_cast<std::int32_t>(value);
}

void add_record(std::uint8_t kind, const pascals::Place& first, const pascals::Place& last,
                std::int64_t end, std::int32_t value, double real, bool flag) {
  columns.kind.push_back(kind);
  columns.offset.push_back(int32(first.offset));
  columns.end.push_back(int32(end));
  columns.line.push_back(first.line);
  columns.column.push_back(first.column);
  columns.end_line.push_back(last.line);
  columns.end_column.push_back(last.column);
  columns.value.push_back(value);
  columns.real.push_back(real);
  columns.flag.push_back(flag ? 1 : 0);
  columns.text_start.push_back(static_cast<std::int32_t>(columns.text.size()));
}

template <typename T>
std::uintptr_t address(const std::vector<T>& column) {
  return reinterpret_cast<std::uintptr_t>(column.data());
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const std::uintptr_t* pascals_page_records(const char* path) {
  columns = Columns{};
  auto on_symbol = [](const pascals::SymbolRecord& record) {
    add_record(static_cast<std::uint8_t>(record.symbol), record.first, record.last,
               record.end_offset, record.int_value, record.real_value, record.reserved);
    columns.text += record.text;
  };
  auto on_mark = [](const pascals::MarkRecord& record) {
    add_record(mark_kind, record.place, record.place, record.place.offset, record.number, 0.0,
               record.shown);
  };
  const pascals::ScanStatus status = pascals::scan_file(path, on_symbol, on_mark);
  columns.text_start.push_back(static_cast<std::int32_t>(columns.text.size()));
  table[0] = columns.kind.size();
  table[1] = columns.text.size();
  table[2] = static_cast<std::uintptr_t>(status.number);
  table[3] = address(columns.kind);
  table[4] = address(columns.offset);
  table[5] = address(columns.end);
  table[6] = address(columns.line);
  table[7] = address(columns.column);
  table[8] = address(columns.end_line);
  table[9] = address(columns.end_column);
  table[10] = address(columns.value);
  table[11] = address(columns.real);
  table[12] = address(columns.flag);
  table[13] = address(columns.text_start);
  table[14] = reinterpret_cast<std::uintptr_t>(columns.text.data());
  return table;
}
