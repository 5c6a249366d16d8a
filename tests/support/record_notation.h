#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pascals/records.h"

// The one way the tests and the fuzz target write records down, so that runs compare whole.
namespace pascals::testing {

// "ident 0:1-0:1 @0-1" for a symbol (its name, its first and last places as line:column, its
// first offset and end offset), "^24 0:3 @2" for a mark, in parentheses when the listing drops
// it, and "end 0:2 @3" for the end, with "comment" or "string" after it when one was left open
// and "status N" when the scan failed.
std::string record_text(const Record& record);

// The records of a scan of `source` in memory, each as record_text writes it, the end's last.
std::vector<std::string> record_texts(std::string_view source);

}  // namespace pascals::testing
