#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comparison/comparison.h"

// An output taken line by line, and what each line of the reference's output is.
namespace pascals::comparison {

enum class LineEnd : std::uint8_t { cr_lf, lf, cr, none };

// One output line: its bytes without the line end, and the line end it has.
struct OutputLine {
  std::string_view text;
  LineEnd end = LineEnd::none;
};

// An output read from its start, one line at a time. A line ends at CR LF, a lone LF or a lone
// CR; the last one may have no line end.
struct LineCursor {
  std::string_view rest;

  bool at_end() const { return rest.empty(); }
  OutputLine next();
};

// What one line of the reference's output is.
struct LineRole {
  LineKind kind = LineKind::dialogue;
  int listing_line = -1;
  bool gap = false;  // the empty line after a names line that holds a mark
};

// The reference's listing walked line by line: the three lines of the dialogue, then for every
// source line its listed line, the line of its names and marks and, when that holds a mark, an
// empty line; the last line is the closing one.
struct RoleWalk {
  int output_line = 0;
  int listing_line = -1;
  LineKind previous = LineKind::dialogue;
  bool marks_written = false;  // the names line just walked holds a mark
};

// The role of the next line of the reference, whose text is `text`; `last` when no line follows.
LineRole next_role(RoleWalk& walk, std::string_view text, bool last);

// The role for people: "the dialogue", "the listed source line 4", "the names under source line
// 4", " Source completed".
void append_role(std::string& out, const LineRole& role);

// The number of listed source lines' prefix: the number right-justified in width 5, and two
// blanks.
std::size_t listed_prefix_length(int listing_line);

}  // namespace pascals::comparison
