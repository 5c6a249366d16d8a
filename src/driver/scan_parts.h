#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pascals/scan.h"

namespace pascals {

// Where the scan of a part of a source ended.
struct PartEnd {
  ScanStatus status = 0;
  bool reached_stop = false;    // it stopped at a line start, short of the source's end
  std::int64_t end_offset = 0;  // that line's start
  std::int32_t lines = 0;       // the lines it listed
};

// Scans `source` from `start`, where a line begins, as if the source began there, with nothing
// written: up to the first line that begins at or after `stop` outside a comment or a string,
// or to the end. Lines are counted from 0 at `start`; offsets are the whole source's.
PartEnd scan_part(std::string_view source, std::int64_t start, std::int64_t stop,
                  const RecordHandlers& handlers);

inline constexpr std::size_t most_parts = 8;
using PartStarts = std::array<std::int64_t, most_parts>;

// Cuts `source` into parts for scan_parts, at most one for each of `processors` (and one for
// fewer than three) and none of less than a megabyte, the first twice as long as the others:
// their starts, from 0, and their count.
std::size_t plan_parts(std::string_view source, int processors, PartStarts& starts);

// Scans `source` in parts, the first from `starts[0]`, 0, each of the others from its start,
// which must begin a line, up to the next part's. The parts after the first are scanned ahead on
// threads of their own while this thread scans the first; their records are then handed over
// in order, on this thread, as if one scan had found them. A part that turns out to begin inside
// a comment or string is scanned again, here, from where the scan before it really stopped.
ScanStatus scan_parts(std::string_view source, std::span<const std::int64_t> starts,
                      const RecordHandlers& handlers);

// scan_text with no listing: in the parts plan_parts gives for the processors the process may
// use.
ScanStatus scan_in_parts(std::string_view source, const RecordHandlers& handlers);

}  // namespace pascals
