#pragma once

#include <string>

#include "io/platform.h"
#include "pascals/scan.h"

namespace pascals {

// Scans the source already open on `handle` (a file, a pipe or standard input), read as it comes
// in; a failed read gives its error number as in scan_file. The handle stays open.
ScanStatus scan_handle(platform::Handle handle, const RecordHandlers& handlers,
                       std::string* listing = nullptr);

}  // namespace pascals
