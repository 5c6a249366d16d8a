// A listed line that differs: its number, or the first column that differs and the source byte
// that makes it.
#include <algorithm>
#include <string>

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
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

// Source line `number` ends in a lone CR or a lone LF, which another byte follows.
bool ends_alone(std::string_view source, int number) {
  const SourceLine line = source_line(source, number);
  if (!line.found) return false;
  const auto end = static_cast<std::size_t>(line.end_offset);
  if (end + 1 >= source.size()) return false;
  return (source[end] == '\r' && source[end + 1] != '\n') || source[end] == '\n';
}

// A received line that goes on with `more`, the next source line's bytes, past its source line's
// end: the line end it should have ended at.
void explain_line_ending(std::string_view source, const SourceLine& line, std::string_view more,
                         Difference& difference) {
  const auto end = static_cast<std::size_t>(line.end_offset);
  if (end + 1 >= source.size() || more.empty() || more[0] != source[end + 1]) return;
  std::string& out = difference.explanation;
  if (source[end] == '\r' && source[end + 1] != '\n') {
    out += "\nthe source line ends in a lone CR, which ends a line as CR LF and a lone LF do";
  } else if (source[end] == '\n') {
    out += "\nthe source line ends in a lone LF, which ends a line as CR LF and a lone CR do";
  } else {
    return;
  }
  difference.fault = Fault::source_line_end;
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
  std::string& out = difference.explanation;
  const int number = line.role.listing_line;
  difference.fault = Fault::listed_text;
  if (shape.shape == Shape::listed && renumbered(line, shape.listing_line)) {
    difference.fault = Fault::line_number;
    out = "the listed line's number is ";
    append_number(out, shape.listing_line);
    out += "; source line ";
    append_number(out, number);
    out += " is numbered ";
    append_number(out, number);
    out += " (the first listed line is 0)";
    return;
  }
  if (shape.shape == Shape::listed) {
    out = "received the listed source line ";
    append_number(out, shape.listing_line);
    out += " where source line ";
    append_number(out, number);
    out += " is listed: ";
    if (number == 0 && shape.listing_line == 1) difference.fault = Fault::line_number;
    if (shape.listing_line > number && number > 0 && ends_alone(line.source, number - 1)) {
      difference.fault = Fault::source_line_end;
    }
    if (shape.listing_line == number + 1) {
      out += number == 0 ? "the first line is numbered 0" : "a line is missing";
    } else if (shape.listing_line > number) {
      out += "lines are missing";
    } else {
      out += "a line is listed again";
    }
    return;
  }
  out = "source line ";
  append_number(out, number);
  out += " is listed here, ";
  append_quoted(out, line.expected);
  out += "; received ";
  append_shape(out, line.received);
  if (number > 0 && ends_alone(line.source, number - 1)) {
    difference.fault = Fault::source_line_end;
    out += "\nsource line ";
    append_number(out, number - 1);
    out += " ends in a lone CR or LF, which ends a line as CR LF does";
    return;
  }
  if (shape.shape != Shape::empty) return;
  if (line.previous.kind == LineKind::dialogue) {
    difference.fault = Fault::dialogue;
    out += "\nthe first listed line follows the prompt's line directly";
  } else if (line.previous.kind == LineKind::names && !line.previous.gap) {
    difference.fault = Fault::mark_line;
    out +=
        "\nan empty line follows a names line only when it holds a mark; the names under "
        "source line ";
    append_number(out, line.previous.listing_line);
    out += " hold none";
  }
}

// The tab whose blanks make `column` or stand just before it.
ColumnSource tab_at(std::string_view source, const SourceLine& line, int column) {
  const ColumnSource here = column_source(source, line, column);
  if (here.tab || column <= 1) return here;
  return column_source(source, line, column - 1);
}

void explain_tab(const ColumnSource& tab, std::string& out) {
  out += "\nthe tab at column ";
  append_number(out, tab.tab_first);
  out += " gives ";
  append_count(out, tab.tab_last - tab.tab_first + 1, "blank");
  if (tab.tab_last > tab.tab_first) {
    out += ", columns ";
    append_number(out, tab.tab_first);
    out += '-';
    append_number(out, tab.tab_last);
  }
  out +=
      ": a tab gives blanks up to the next stop, so that the character after it stands at "
      "column 2, 10, 18, ... (a tab at the start of a line gives one blank)";
}

void explain_column(const DifferingLine& line, const SourceLine& source_line_bytes,
                    std::size_t prefix, Difference& difference) {
  std::string& out = difference.explanation;
  const std::string_view expected = line.expected.substr(prefix);
  const std::string_view received = line.received.substr(prefix);
  const auto parted =
      std::mismatch(expected.begin(), expected.end(), received.begin(), received.end());
  const auto at = static_cast<std::size_t>(parted.first - expected.begin());
  const int column = static_cast<int>(at) + 1;
  const ColumnSource made = column_source(line.source, source_line_bytes, column);

  difference.fault = Fault::listed_text;
  out = "source line ";
  append_number(out, line.role.listing_line);
  if (at == expected.size()) {
    if (made.last_column == 0) {
      out += " is empty";
    } else {
      out += " ends at column ";
      append_number(out, made.last_column);
    }
    out += "; received more after it: ";
    append_quoted(out, received.substr(at));
    point_at_line(line.source, line.role.listing_line, difference);
    explain_line_ending(line.source, source_line_bytes, received.substr(at), difference);
  } else if (at == received.size()) {
    out += " is received only up to column ";
    append_number(out, column - 1);
    out += "; the listed line goes on with ";
    append_quoted(out, expected.substr(at));
    if (made.found) {
      difference.first_offset = made.offset;
      difference.end_offset = source_line_bytes.end_offset;
    }
    if (made.dropped_offset >= 0 &&
        line.source[static_cast<std::size_t>(made.dropped_offset)] == ctrl_z) {
      difference.fault = Fault::ctrl_z;
      out +=
          "\nthe Ctrl-Z before it stands within the line, so it ends nothing: it is dropped as "
          "every control character but the tab, and the rest of the line is listed";
      point_at_byte(made.dropped_offset, difference);
      return;
    }
  } else {
    out += " differs at column ";
    append_number(out, column);
    out += ": expected ";
    append_byte_name(out, static_cast<unsigned char>(expected[at]));
    out += ", received ";
    append_byte_name(out, static_cast<unsigned char>(received[at]));
    if (made.found) point_at_byte(made.offset, difference);
  }
  if (at >= expected.size()) return;

  const ColumnSource tab = tab_at(line.source, source_line_bytes, column);
  const bool received_control =
      at < received.size() && control(static_cast<unsigned char>(received[at]));
  if (tab.tab) {
    difference.fault = Fault::tab_stop;
    explain_tab(tab, out);
    point_at_byte(tab.offset, difference);
  } else if (received_control && made.dropped_offset >= 0) {
    difference.fault = Fault::control_character;
    out += "\nthe source's ";
    append_byte_name(out, static_cast<unsigned char>(
                              line.source[static_cast<std::size_t>(made.dropped_offset)]));
    out += " before it is dropped from the listed line, as every control character but the tab";
    point_at_byte(made.dropped_offset, difference);
  } else if (received_control) {
    difference.fault = Fault::control_character;
    out +=
        "\nthe listed line holds no control character: a tab is listed as blanks, and every "
        "other control character is dropped";
  } else if (static_cast<unsigned char>(expected[at]) >= 128) {
    out += "\nbytes 128 to 255 are listed as they are";
  }
}

}  // namespace

void explain_listed(const DifferingLine& line, Difference& difference) {
  std::string& out = difference.explanation;
  const ReceivedShape shape = shape_of(line.received);
  const int number = line.role.listing_line;
  point_at_line(line.source, number, difference);
  if (shape.shape != Shape::listed || shape.listing_line != number) {
    explain_misplaced(line, shape, difference);
    return;
  }
  const std::size_t prefix = listed_prefix_length(number);
  if (line.received.substr(0, prefix) != line.expected.substr(0, prefix)) {
    difference.fault = Fault::number_field;
    out =
        "a listed line begins with its number (from 0) right-justified in 5 positions and two "
        "blanks: ";
    append_quoted(out, line.expected.substr(0, prefix));
    out += "; received ";
    const std::size_t digits_end = line.received.find_first_not_of(" 0123456789");
    const std::size_t text_start = line.received.find_first_not_of(' ', digits_end);
    append_quoted(out, line.received.substr(0, std::min(text_start, line.received.size())));
    return;
  }
  const SourceLine bytes = source_line(line.source, number);
  explain_column(line, bytes, prefix, difference);
}

}  // namespace pascals::comparison
