#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pascals/records.h"

namespace pascals {

// The records of a part of a source scanned ahead of its turn, kept until the parts before it
// have been handed over: compact, since first touching fresh memory would otherwise cost much
// of the time the parts save, in blocks that are allocated as they fill. Its lines are counted
// from the part's first line.
struct RecordLog {
  struct Block;
  Block* first = nullptr;
  Block* last = nullptr;
  std::size_t blocks = 0;
  std::size_t most_blocks = SIZE_MAX;  // beyond them it is incomplete instead
  // A block could not be had, or would be one too many: records are missing, and `incomplete`
  // is set as well, if given, so that the scan that fills the log can stop.
  bool complete = true;
  std::atomic<bool>* incomplete = nullptr;
  Place previous;           // the last symbol's first place, which the next is told from
  std::string_view source;  // the whole source, which holds most symbols' texts as they are

  RecordLog() = default;
  RecordLog(const RecordLog&) = delete;
  RecordLog& operator=(const RecordLog&) = delete;
  ~RecordLog();
};

// Frees the log's blocks: it is empty again.
void release(RecordLog& log);

// The blocks a log may take for about `bytes` of records.
std::size_t log_blocks_for(std::int64_t bytes);

// Handlers that append every record to `log`.
RecordHandlers logging_handlers(RecordLog& log);

// Line `line` of a part's scan, whose lines are counted from its first line, as the whole source
// numbers it when the part begins on line `first_line`; lines stop at the largest number, as the
// listing's do.
inline std::int32_t line_in_source(std::int32_t first_line, std::int32_t line) {
  const std::int64_t counted = std::int64_t{first_line} + line;
  return static_cast<std::int32_t>(counted < INT32_MAX ? counted : INT32_MAX);
}

// The place of a part's scan in the whole source, as line_in_source numbers its line.
inline Place place_in_source(Place place, std::int32_t first_line) {
  place.line = line_in_source(first_line, place.line);
  return place;
}

// Hands the logged records to `handlers` in order, their lines counted on from `first_line`.
void hand_over_log(const RecordLog& log, std::int32_t first_line, const RecordHandlers& handlers);

}  // namespace pascals
