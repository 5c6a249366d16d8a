#include "comparison/line_records.h"

#include <utility>

#include "pascals/scan.h"

namespace pascals::comparison {

namespace {
int line_of(const Record& record) {
  if (const auto* symbol = std::get_if<SymbolRecord>(&record)) return symbol->last.line;
  return std::get<MarkRecord>(record).place.line;
}
}  // namespace

std::vector<KeptRecord> line_records(std::string_view source, int line) {
  std::vector<KeptRecord> kept;
  Scanner scanner(source);
  for (;;) {
    const Record& record = scanner.next();
    if (std::holds_alternative<EndRecord>(record) || line_of(record) > line) return kept;
    if (line_of(record) < line) continue;
    KeptRecord copy{record, {}};
    if (auto* symbol = std::get_if<SymbolRecord>(&copy.record)) {
      copy.text = std::string(symbol->text);
      symbol->text = {};
    }
    kept.push_back(std::move(copy));
  }
}

}  // namespace pascals::comparison
