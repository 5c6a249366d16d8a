/*
 * Finds a line of the source by number and the source byte behind a column of that line.
 * source_line scans from the start at each call and gives offsets without the line end;
 * column_source takes that range and counts columns as it goes, tabs widened by tab_end.
 */
#include "comparison/source_lines.h"

#include <cstddef>

#include "pascals/listing_form.h"

namespace pascals::comparison {

namespace {
constexpr char ctrl_z = 26;

bool line_end(char byte) {
  return byte == '\r' || byte == '\n';
}

// Where the line after the one that ends at `end` begins.
std::size_t after_line_end(std::string_view source, std::size_t end) {
  if (end >= source.size()) return source.size();
  if (source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n') return end + 2;
  return end + 1;
}
}  // namespace

SourceLine source_line(std::string_view source, int number) {
  std::size_t start = 0;
  for (int line = 0;; ++line) {
    // Lines count from 0. A Ctrl-Z ends the source only where a line would begin, and a line end
    // at the very end of the source starts no further line.
    if (start >= source.size() || source[start] == ctrl_z) return {};
    std::size_t end = start;
    while (end < source.size() && !line_end(source[end])) ++end;
    if (line == number) {
      return {true, static_cast<std::int64_t>(start), static_cast<std::int64_t>(end)};
    }
    start = after_line_end(source, end);
  }
}

int tab_end(int columns) {
  // A tab makes at least one column and ends at the next column that is one more than a multiple
  // of tab_stop.
  int end = columns + 1;
  while (end % tab_stop != 1) ++end;
  return end;
}

ColumnSource column_source(std::string_view source, const SourceLine& line, int column) {
  ColumnSource found;
  int columns = 0;  // the columns made so far
  for (std::int64_t at = line.first_offset; at < line.end_offset; ++at) {
    // Unsigned, so that bytes from 128 up count as one column each instead of comparing below a
    // blank.
    const auto byte = static_cast<unsigned char>(source[static_cast<std::size_t>(at)]);
    int last = columns;
    if (byte == '\t') {
      last = tab_end(columns);
    } else if (byte >= ' ') {
      last = columns + 1;
    } else {
      // Control bytes other than a tab make no column. The latest one is remembered, and forgotten
      // again when a byte before the wanted column makes one, so it remains only if it stands
      // directly before the byte found.
      if (!found.found) found.dropped_offset = at;
      continue;
    }
    if (!found.found && column > columns && column <= last) {
      found.found = true;
      found.offset = at;
      found.tab = byte == '\t';
      found.tab_first = columns + 1;
      found.tab_last = last;
    }
    if (!found.found) found.dropped_offset = -1;
    columns = last;
  }
  // The loop runs on after the column is found so that this is the line's full width.
  found.last_column = columns;
  if (!found.found) found.dropped_offset = -1;
  return found;
}

}  // namespace pascals::comparison
