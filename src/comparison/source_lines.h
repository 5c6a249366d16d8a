#pragma once

#include <cstdint>
#include <string_view>

// The source's lines as the listing shows them: where each lies in the source, and which byte
// makes each column of a listed line.
namespace pascals::comparison {

// One source line's visible bytes, [first_offset, end_offset), its line end not included.
struct SourceLine {
  bool found = false;
  std::int64_t first_offset = -1;
  std::int64_t end_offset = -1;
};

// Source line `number` (from 0): a line ends at CR LF, a lone LF or a lone CR, and a Ctrl-Z at
// the start of a line ends the source.
SourceLine source_line(std::string_view source, int number);

// The byte of a source line that makes one column of its listed line.
struct ColumnSource {
  bool found = false;        // false past the line's last column
  std::int64_t offset = -1;  // the byte's offset in the source
  bool tab = false;          // the column is one of the blanks a tab gives
  int tab_first = 0;         // a tab's blanks, from column tab_first to tab_last
  int tab_last = 0;
  std::int64_t dropped_offset = -1;  // a control byte dropped just before the byte, or -1
  int last_column = 0;               // the line's last column, whether found or not
};

// The byte that makes column `column` (from 1) of `line`: tabs give blanks up to the next stop
// (the next character at column 2, 10, 18, ...), control bytes are dropped, every other byte is
// one column.
ColumnSource column_source(std::string_view source, const SourceLine& line, int column);

// The column a tab that stands after `columns` columns ends at.
int tab_end(int columns);

}  // namespace pascals::comparison
