#pragma once

#include <array>
#include <atomic>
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
// or to the end, or to the first line after `abandoned` is set. Lines are counted from 0 at
// `start`; offsets are the whole source's.
PartEnd scan_part(std::string_view source, std::int64_t start, std::int64_t stop,
                  const RecordHandlers& handlers, const std::atomic<bool>* abandoned = nullptr);

inline constexpr std::size_t most_parts = 8;

// A stretch of the source to be scanned in parts at once: starts[0] to starts[count - 1] begin
// lines, in order; the last part runs to `stop`, where the next wave begins.
struct Wave {
  std::array<std::int64_t, most_parts> starts{};
  std::size_t count = 1;
  std::int64_t stop = INT64_MAX;  // INT64_MAX: the source's end

  std::span<const std::int64_t> part_starts() const { return {starts.data(), count}; }
};

// The wave from `from`, a line start: a part for each of `processors` at most (one for fewer
// than three), none of less than a megabyte nor of more than two, the first twice as long as the
// others. The records of parts scanned ahead are kept until they are handed over, so a wave's
// length bounds the memory they take.
Wave plan_wave(std::string_view source, std::int64_t from, int processors);

// Scans `source` in parts (1 to most_parts of them) from `starts[0]`, each part from its start,
// which must begin a line, up to the next part's start, the last up to `stop`. The parts after the
// first are scanned ahead on threads of their own while this thread scans the first; their records
// are then handed over in order, on this thread, as if one scan had found them. A part that turns
// out to begin inside a comment or string is scanned again, here, from where the scan before it
// really stopped. `first_line` is the number of the line at starts[0]; on return, of the line the
// scan stopped at. Returns where the last part's scan ended.
PartEnd scan_parts(std::string_view source, std::span<const std::int64_t> starts, std::int64_t stop,
                   std::int32_t& first_line, const RecordHandlers& handlers);

// scan_text with no listing: wave after wave, as plan_wave gives them for the processors the
// process may use.
ScanStatus scan_in_parts(std::string_view source, const RecordHandlers& handlers);

}  // namespace pascals
