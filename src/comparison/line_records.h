#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pascals/records.h"
#include "pascals/scan.h"

// The records whose names and marks one names line of the listing shows.
namespace pascals::comparison {

// A record kept past the scan: a symbol's kept characters are in `text` (the record's own view
// and its spelling are cleared, since they die with the scan).
struct KeptRecord {
  Record record;
  std::string text;
};

// The records of source line `line`, in the order the listing writes them: each symbol whose
// last character lies on that line (its name is written under it) and each mark that stands
// under it, shown or dropped.
std::vector<KeptRecord> line_records(std::string_view source, int line);

// The records of a source scanned once, handed out line by line: for a comparison that asks for
// lines in increasing order, so that the source is scanned once however many lines differ.
struct RecordsByLine {
  std::string_view source;
  Scanner scanner{source};
  std::optional<KeptRecord> pending{};  // the first record of a line not yet asked for
  int asked = -1;                       // the last line asked for
  std::vector<KeptRecord> last{};       // its records, for a line asked for again
};

// As line_records(records.source, line), kept in `records` until another line is asked for; a
// line before the last one asked for scans again.
const std::vector<KeptRecord>& records_of_line(RecordsByLine& records, int line);

}  // namespace pascals::comparison
