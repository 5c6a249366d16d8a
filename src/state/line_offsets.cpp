/*
 * Maps a line's positions to source offsets through segments kept in ascending order of start.
 * start_line_offsets must succeed first, because adding and lookup both rely on an existing
 * segment. The array is reused from line to line.
 */
#include "state/line_offsets.h"

#include <algorithm>

namespace pascals {

namespace {
bool push_segment(LineOffsets& map, OffsetSegment segment) {
  if (map.count == map.capacity) {
    const std::size_t capacity = std::max<std::size_t>(8, map.capacity * 2);
    void* const grown = std::realloc(map.segments, capacity * sizeof(OffsetSegment));
    // A failed realloc leaves the old array intact and still owned by the map.
    if (grown == nullptr) return false;
    map.segments = static_cast<OffsetSegment*>(grown);
    map.capacity = capacity;
  }
  map.segments[map.count++] = segment;
  return true;
}

}  // namespace

bool start_line_offsets(LineOffsets& map, std::int64_t offset) {
  map.count = 0;
  map.line_start = offset;
  return push_segment(map, {1, true, offset});
}

bool offsets_detail::add_segment(LineOffsets& map, std::int32_t position, bool linear,
                                 std::int64_t offset) {
  OffsetSegment& last = map.segments[map.count - 1];
  if (last.position == position) {
    last = {position, linear, offset};
    return true;
  }
  return push_segment(map, {position, linear, offset});
}

std::int64_t offset_in_segments(const LineOffsets& map, std::int32_t position) {
  const OffsetSegment* const first = map.segments;
  const OffsetSegment* const after = std::upper_bound(
      first, first + map.count, position,
      [](std::int32_t p, const OffsetSegment& segment) { return p < segment.position; });
  // The segment before the first one starting beyond position covers it: with starts 1, 5 and 9,
  // position 7 uses 5.
  return offset_in(after[-1], position);
}

}  // namespace pascals
