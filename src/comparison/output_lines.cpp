/*
 * Cuts an output into lines and says what part each line of the reference's output plays.
 * LineCursor::next takes one line off the front of its remaining text. next_role must be given the
 * reference's lines in order, one call each: it keeps its place in the RoleWalk and decides from
 * the line count and the line before, not from a line's wording. append_role then puts the role
 * into words for the explanations.
 */
#include "comparison/output_lines.h"

#include <string>

#include "comparison/byte_text.h"

namespace pascals::comparison {

namespace {
constexpr int dialogue_lines = 3;
}  // namespace

OutputLine LineCursor::next() {
  const std::size_t end = rest.find_first_of("\r\n");
  OutputLine line{rest.substr(0, end), LineEnd::none};
  // A last line without a line end takes all that is left, so at_end() holds afterwards. A call at
  // the end comes here too and gives an empty line.
  if (end == std::string_view::npos) {
    rest = {};
    return line;
  }
  std::size_t taken = 1;
  if (rest[end] == '\n') {
    line.end = LineEnd::lf;
  } else if (end + 1 < rest.size() && rest[end + 1] == '\n') {
    line.end = LineEnd::cr_lf;
    taken = 2;
  } else {
    line.end = LineEnd::cr;
  }
  rest.remove_prefix(end + taken);
  return line;
}

LineRole next_role(RoleWalk& walk, std::string_view text, bool last) {
  ++walk.output_line;
  LineRole role;
  if (walk.output_line <= dialogue_lines) {
    role = {LineKind::dialogue};
  } else if (last) {
    role = {LineKind::closing};
  } else if (walk.previous == LineKind::listed) {
    // Checked before the names case, so a names line follows its listed line even when it is
    // empty.
    role = {LineKind::names, walk.listing_line};
    // Only a mark writes asterisks on a names line.
    walk.marks_written = text.find('*') != std::string_view::npos;
  } else if (walk.previous == LineKind::names && walk.marks_written) {
    role = {LineKind::names, walk.listing_line, true};
    // The gap is itself of kind names; without clearing the flag, the line after it would be taken
    // for another gap instead of the next listed line.
    walk.marks_written = false;
  } else {
    role = {LineKind::listed, ++walk.listing_line};
  }
  walk.previous = role.kind;
  return role;
}

void append_role(std::string& out, const LineRole& role) {
  switch (role.kind) {
    case LineKind::dialogue:
      out += "the dialogue";
      return;
    case LineKind::listed:
      out += "the listed source line ";
      break;
    case LineKind::names:
      out += "the names under source line ";
      break;
    case LineKind::closing:
      out += "\" Source completed\"";
      return;
    case LineKind::report:
      out += "the run-time error report";
      return;
    case LineKind::none:
    case LineKind::past_end:
      out += "the end of the listing";
      return;
  }
  append_number(out, role.listing_line);
}

std::size_t listed_prefix_length(int listing_line) {
  std::size_t digits = 1;
  // A number of up to 5 digits gives 5 + 2 = 7; 123456 gives 6 + 2 = 8.
  for (int rest = listing_line; rest >= 10; rest /= 10) ++digits;
  return (digits < 5 ? 5 : digits) + 2;
}

}  // namespace pascals::comparison
