#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace pascals {

// Where the stored positions of the current line came from in the source. A segment starts at a
// position; each position after it, up to the next segment, lies one byte further on (linear), or
// all of them lie on the segment's one byte (the blanks of a tab).
struct OffsetSegment {
  std::int32_t position;
  bool linear;
  std::int64_t offset;  // of the segment's first position
};

// The segments of the current line, in order of position; released with its record.
struct LineOffsets {
  OffsetSegment* segments = nullptr;
  std::size_t capacity = 0;
  std::size_t count = 0;
  std::int64_t line_start = 0;  // the line's first byte

  LineOffsets() = default;
  LineOffsets(const LineOffsets&) = delete;
  LineOffsets& operator=(const LineOffsets&) = delete;
  ~LineOffsets() { std::free(segments); }
};

// Starts the map of a line whose first position lies at `offset`; false when memory ran out.
bool start_line_offsets(LineOffsets& map, std::int64_t offset);

// Where `position`, at or after the start of `segment`, lies by that segment.
inline std::int64_t offset_in(const OffsetSegment& segment, std::int32_t position) {
  return segment.linear ? segment.offset + (position - segment.position) : segment.offset;
}

namespace offsets_detail {
// Not inlined, so that where it is called a plain line costs only the test before the call.
[[gnu::noinline]] bool add_segment(LineOffsets& map, std::int32_t position, bool linear,
                                   std::int64_t offset);
}  // namespace offsets_detail

// From `position` on, the positions lie at `offset` (and on, when linear). Replaces a segment
// that starts at the same position. False when memory ran out. A linear segment that goes on
// where the last one leads, as a plain line's line end does, changes nothing.
inline bool set_offset_segment(LineOffsets& map, std::int32_t position, bool linear,
                               std::int64_t offset) {
  const OffsetSegment& last = map.segments[map.count - 1];
  if (linear && last.linear && offset_in(last, position) == offset) return true;
  return offsets_detail::add_segment(map, position, linear, offset);
}

// Where `position` lies when the line has more than one segment.
std::int64_t offset_in_segments(const LineOffsets& map, std::int32_t position);

// The source offset of the byte that gave stored position `position` (from 1). Most lines are
// one linear segment.
inline std::int64_t offset_at(const LineOffsets& map, std::int32_t position) {
  if (map.count == 1) [[likely]] {
    return map.segments[0].offset + (position - 1);
  }
  return offset_in_segments(map, position);
}

}  // namespace pascals
