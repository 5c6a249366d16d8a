/*
 * Writes scan records as compact text, one string for each record. record_texts pulls records from
 * a Scanner and passes each to record_text, which picks the layout by the record's type. The end
 * record is written like the others and then stops the loop.
 */
#include "support/record_notation.h"

#include "pascals/scan.h"

namespace pascals::testing {

namespace {
std::string place_text(const Place& place) {
  return std::to_string(place.line) + ":" + std::to_string(place.column);
}
}  // namespace

std::string record_text(const Record& record) {
  if (const auto* symbol = std::get_if<SymbolRecord>(&record)) {
    return std::string(symbol_name_text(symbol->symbol)) + " " + place_text(symbol->first) + "-" +
           place_text(symbol->last) + " @" + std::to_string(symbol->first.offset) + "-" +
           std::to_string(symbol->end_offset);
  }
  if (const auto* mark = std::get_if<MarkRecord>(&record)) {
    const std::string text = "^" + std::to_string(mark->number) + " " + place_text(mark->place) +
                             " @" + std::to_string(mark->place.offset);
    return mark->shown ? text : "(" + text + ")";
  }
  // What is neither a symbol nor a mark must be an end here: std::get throws on another
  // alternative, so a new record type needs its own branch above.
  const EndRecord& end = std::get<EndRecord>(record);
  std::string text = "end " + place_text(end.place) + " @" + std::to_string(end.place.offset);
  if (end.left_open == LeftOpen::comment) text += " comment";
  if (end.left_open == LeftOpen::string) text += " string";
  if (!end.status.ok()) text += " status " + std::to_string(end.status.number);
  return text;
}

std::vector<std::string> record_texts(std::string_view source) {
  Scanner scanner(source);
  std::vector<std::string> texts;
  for (;;) {
    const Record& record = scanner.next();
    texts.push_back(record_text(record));
    if (std::holds_alternative<EndRecord>(record)) return texts;
  }
}

}  // namespace pascals::testing
