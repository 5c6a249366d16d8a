/*
 * Groups a scan's records by source line. Each request reads on until a record lies past the line
 * asked for, and holds that record for a later request. This relies on the scanner giving records
 * in line order.
 */
#include "comparison/line_records.h"

#include <utility>

namespace pascals::comparison {

namespace {
int line_of(const Record& record) {
  if (const auto* symbol = std::get_if<SymbolRecord>(&record)) return symbol->last.line;
  return std::get<MarkRecord>(record).place.line;
}

KeptRecord kept(const Record& record) {
  KeptRecord copy{record, {}};
  if (auto* symbol = std::get_if<SymbolRecord>(&copy.record)) {
    // The characters are copied out before the views are cleared, so the kept record owns its
    // text.
    copy.text = std::string(symbol->text);
    symbol->text = {};
    symbol->spelling = {};
  }
  return copy;
}
}  // namespace

std::vector<KeptRecord> line_records(std::string_view source, int line) {
  RecordsByLine records{.source = source};
  return records_of_line(records, line);
}

const std::vector<KeptRecord>& records_of_line(RecordsByLine& records, int line) {
  if (line == records.asked) return records.last;
  if (line < records.asked) {
    records.scanner = Scanner(records.source);
    records.pending.reset();
  }
  records.asked = line;
  std::vector<KeptRecord>& found = records.last;
  found.clear();
  if (records.pending) {
    const int at = line_of(records.pending->record);
    if (at > line) return found;
    if (at == line) found.push_back(std::move(*records.pending));
    records.pending.reset();
  }
  for (;;) {
    const Record& record = records.scanner.next();
    if (std::holds_alternative<EndRecord>(record)) return found;
    const int at = line_of(record);
    if (at < line) continue;
    if (at > line) {
      // The scanner has already moved past this record, so dropping it here would lose it from its
      // own line.
      records.pending = kept(record);
      return found;
    }
    found.push_back(kept(record));
  }
}

}  // namespace pascals::comparison
