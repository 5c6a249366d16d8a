// A listed line that differs: its number, or the first column that differs and the source byte
// that makes it.
#include <algorithm>
#include <string>

#include "comparison/explanations.h"
#include "comparison/fault_explanations.h"
#include "comparison/source_lines.h"

namespace pascals::comparison {

namespace {

bool control(unsigned char byte) {
  return byte < ' ' || byte == 127;
}

constexpr char ctrl_z = 26;

// Points the difference at the source byte at `offset`.
void point_at_byte(std::int64_t offset, Difference& difference) {
  difference.first_offset = offset;
  difference.end_offset = offset + 1;
}

// Source line `number` ends in a lone CR, which another byte follows: the line end a scanner
// most often misses (a file of LF line ends is common, and read as one of CR LF).
bool ends_alone(std::string_view source, int number) {
  const SourceLine line = source_line(source, number);
  if (!line.found) return false;
  const auto end = static_cast<std::size_t>(line.end_offset);
  return end + 1 < source.size() && source[end] == '\r' && source[end + 1] != '\n';
}

// A received line that goes on with `more`, the next source line's bytes, past its source line's
// end: the line end it should have ended at.
void explain_line_ending(std::string_view source, const SourceLine& line, std::string_view more,
                         Difference& difference) {
  const auto end = static_cast<std::size_t>(line.end_offset);
  if (end + 1 >= source.size() || more.empty() || more[0] != source[end + 1]) return;
  const bool lone_cr = source[end] == '\r' && source[end + 1] != '\n';
  if (!lone_cr && source[end] != '\n') return;
  note_lone_line_end(source[end], difference);
  point_at_byte(line.end_offset, difference);
}

// The expected line's text under another number, in the listed lines' form.
bool renumbered(const DifferingLine& line, int received_number) {
  std::string prefix = std::to_string(received_number);
  prefix.insert(0, listed_prefix_length(received_number) - 2 - prefix.size(), ' ');
  prefix += "  ";
  return line.received.starts_with(prefix) &&
         line.received.substr(prefix.size()) ==
             line.expected.substr(listed_prefix_length(line.role.listing_line));
}

// Another line where this one is listed: a listed line of another number, or none.
void explain_misplaced(const DifferingLine& line, const ReceivedShape& shape,
                       Difference& difference) {
  const int number = line.role.listing_line;
  const bool before_ends_alone = number > 0 && ends_alone(line.source, number - 1);
  if (shape.shape == Shape::listed && renumbered(line, shape.listing_line)) {
    explain_renumbered(shape.listing_line, number, difference);
  } else if (shape.shape == Shape::listed && number == 0 && shape.listing_line == 1) {
    explain_first_numbered(difference);
  } else if (shape.shape == Shape::listed) {
    explain_other_listed(shape.listing_line, number, difference);
    if (shape.listing_line > number && before_ends_alone) {
      note_line_before_ends_alone(number - 1, difference);
    }
  } else {
    explain_in_place_of_listed(number, line.expected, line.received, difference);
    if (before_ends_alone) {
      note_line_before_ends_alone(number - 1, difference);
    } else if (shape.shape == Shape::empty && line.previous.kind == LineKind::dialogue) {
      note_first_listed_after_prompt(difference);
    } else if (shape.shape == Shape::empty && line.previous.kind == LineKind::names &&
               !line.previous.gap) {
      note_empty_line_without_marks(line.previous.listing_line, difference);
    }
  }
}

// The tab whose blanks make `column` or stand just before it.
ColumnSource tab_at(std::string_view source, const SourceLine& line, int column) {
  const ColumnSource here = column_source(source, line, column);
  if (here.tab || column <= 1) return here;
  return column_source(source, line, column - 1);
}

void explain_columns(const DifferingLine& line, const SourceLine& source_line_bytes,
                     std::size_t prefix, Difference& difference) {
  const std::string_view expected = line.expected.substr(prefix);
  const std::string_view received = line.received.substr(prefix);
  const auto parted =
      std::mismatch(expected.begin(), expected.end(), received.begin(), received.end());
  const auto at = static_cast<std::size_t>(parted.first - expected.begin());
  const int column = static_cast<int>(at) + 1;
  const ColumnSource made = column_source(line.source, source_line_bytes, column);
  const int number = line.role.listing_line;
  if (at == expected.size()) {
    explain_more(number, made.last_column, received.substr(at), difference);
    point_at_line(line.source, number, difference);
    explain_line_ending(line.source, source_line_bytes, received.substr(at), difference);
    return;
  }
  if (at == received.size()) {
    explain_cut_short(number, column - 1, expected.substr(at), difference);
    if (made.found) {
      difference.first_offset = made.offset;
      difference.end_offset = source_line_bytes.end_offset;
    }
    if (made.dropped_offset >= 0 &&
        line.source[static_cast<std::size_t>(made.dropped_offset)] == ctrl_z) {
      note_ctrl_z_within_line(difference);
      point_at_byte(made.dropped_offset, difference);
      return;
    }
  } else {
    explain_column(number, column, static_cast<unsigned char>(expected[at]),
                   static_cast<unsigned char>(received[at]), difference);
    if (made.found) point_at_byte(made.offset, difference);
  }

  const ColumnSource tab = tab_at(line.source, source_line_bytes, column);
  const bool received_control =
      at < received.size() && control(static_cast<unsigned char>(received[at]));
  if (tab.tab) {
    note_tab(tab, difference);
    point_at_byte(tab.offset, difference);
  } else if (received_control && made.dropped_offset >= 0) {
    note_control_dropped(
        static_cast<unsigned char>(line.source[static_cast<std::size_t>(made.dropped_offset)]),
        difference);
    point_at_byte(made.dropped_offset, difference);
  } else if (received_control) {
    note_control_listed(difference);
  } else if (static_cast<unsigned char>(expected[at]) >= 128) {
    note_high_bytes(difference);
  }
}

}  // namespace

void explain_listed(const DifferingLine& line, Difference& difference) {
  const ReceivedShape shape = shape_of(line.received);
  const int number = line.role.listing_line;
  point_at_line(line.source, number, difference);
  if (shape.shape != Shape::listed || shape.listing_line != number) {
    explain_misplaced(line, shape, difference);
    return;
  }
  const std::size_t prefix = listed_prefix_length(number);
  if (line.received.substr(0, prefix) != line.expected.substr(0, prefix)) {
    const std::size_t digits_end = line.received.find_first_not_of(" 0123456789");
    const std::size_t text_start = line.received.find_first_not_of(' ', digits_end);
    explain_number_field(line.expected.substr(0, prefix),
                         line.received.substr(0, std::min(text_start, line.received.size())),
                         difference);
    return;
  }
  explain_columns(line, source_line(line.source, number), prefix, difference);
}

}  // namespace pascals::comparison
