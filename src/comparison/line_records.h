#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pascals/records.h"

// The records whose names and marks one names line of the listing shows.
namespace pascals::comparison {

// A record kept past the scan: a symbol's kept characters are in `text` (the record's own view
// is cleared, since it dies with the scan).
struct KeptRecord {
  Record record;
  std::string text;
};

// The records of source line `line`, in the order the listing writes them: each symbol whose
// last character lies on that line (its name is written under it) and each mark that stands
// under it, shown or dropped.
std::vector<KeptRecord> line_records(std::string_view source, int line);

}  // namespace pascals::comparison
