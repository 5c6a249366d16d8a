// Which explanation the lines around the source's (the dialogue, the closing line) and an output
// that stops early call for; what a received line looks like.
#include <algorithm>

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
#include "comparison/fault_explanations.h"
#include "comparison/names_tokens.h"
#include "comparison/source_lines.h"

namespace pascals::comparison {

namespace {

// Bounds what shape_of reads, so that a long run of digits cannot overflow an int: nine digits fit
// in 32 bits, ten may not.
constexpr int largest_line_number = 999999999;
constexpr char ctrl_z = 26;

// A line that is names and marks only, such as the scanner writes under a listed line.
bool names_only(std::string_view line) {
  // Marks pass whatever they hold; a name passes only if symbol_name knows it, so one unknown word
  // makes the line something else.
  const ReceivedTokens received = received_tokens(line);
  // Needed because all_of is true for an empty range: a line without tokens would count as names.
  if (received.tokens.empty()) return false;
  return std::all_of(received.tokens.begin(), received.tokens.end(), [](const NameToken& token) {
    return token.kind != TokenKind::name || symbol_name(token.text);
  });
}

// What follows the prompt on its line, or the prompt itself, differs.
void explain_prompt_line(std::string_view expected, std::string_view received,
                         Difference& difference) {
  if (!received.starts_with(prompt)) {
    explain_prompt(expected, received, difference);
    return;
  }
  const std::string_view after = received.substr(prompt.size());
  // A report directly behind an intact prompt means that the run failed where the listing should
  // start, which is a different fault from stray text there.
  if (after.starts_with(report_start)) {
    explain_report_for_listing(after, difference);
  } else {
    explain_prompt_followed(after, difference);
  }
}

// A listed line received after the source's last one, where a Ctrl-Z at the start of the next
// line ended the source before more bytes.
bool ctrl_z_ended(const DifferingLine& line, int received_number, Difference& difference) {
  // A negative number means that no source line was listed yet; the search then starts at offset
  // 0, the start of the source.
  const int last_line = line.walk.listing_line;
  std::int64_t end = 0;
  if (last_line >= 0) {
    const SourceLine last = source_line(line.source, last_line);
    if (!last.found) return false;
    end = last.end_offset;
  }
  auto at = static_cast<std::size_t>(end);
  if (last_line >= 0 && at < line.source.size()) {
    at += line.source.compare(at, 2, "\r\n") == 0 ? std::size_t{2} : std::size_t{1};
  }
  // The size test comes first, as it guards the indexing. A Ctrl-Z that is the source's very last
  // byte is turned down too: it hides nothing, so it cannot account for a further listed line.
  if (at >= line.source.size() || line.source[at] != ctrl_z || at + 1 == line.source.size()) {
    return false;
  }
  explain_ctrl_z_ends_source(received_number, last_line, static_cast<std::int64_t>(at),
                             static_cast<std::int64_t>(line.source.size() - at - 1), difference);
  difference.first_offset = static_cast<std::int64_t>(at);
  difference.end_offset = difference.first_offset + 1;
  return true;
}

}  // namespace

// Tries the fixed texts first, then a leading number, then names, and the first match wins. The
// number's field width is not checked, so a line with a badly aligned number still counts as
// listed.
ReceivedShape shape_of(std::string_view line) {
  if (line.empty()) return {Shape::empty};
  if (line == closing_line) return {Shape::closing};
  if (line.starts_with(report_start) ||
      (line.starts_with(prompt) && line.substr(prompt.size()).starts_with(report_start))) {
    return {Shape::report};
  }
  // Blanks, the number, and a blank or the line's end.
  std::size_t at = line.find_first_not_of(' ');
  if (at != std::string_view::npos && line[at] >= '0' && line[at] <= '9') {
    int number = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
      // Once the number has nine significant digits, further ones are skipped but still consumed:
      // 1234567890 gives 123456789.
      if (number <= largest_line_number / 10) number = number * 10 + (line[at] - '0');
      ++at;
    }
    if (at == line.size() || line[at] == ' ') return {Shape::listed, number};
  }
  if (names_only(line)) return {Shape::names};
  return {Shape::other};
}

void append_shape(std::string& out, std::string_view line) {
  const ReceivedShape shape = shape_of(line);
  switch (shape.shape) {
    case Shape::empty:
      out += "an empty line";
      return;
    case Shape::listed:
      out += "the listed source line ";
      append_number(out, shape.listing_line);
      out += ' ';
      break;
    case Shape::names:
      out += "a line of names ";
      break;
    case Shape::closing:
      out += "the closing line ";
      break;
    case Shape::report:
      out += "a run-time error report ";
      break;
    case Shape::other:
      break;
  }
  append_quoted(out, line);
}

// Compares up to the end of the shorter line and counts bytes from 1: for "ab" and "abc" the lines
// part at byte 3, where the expected line ends.
void append_byte_difference(std::string& out, std::string_view expected,
                            std::string_view received) {
  const auto parted =
      std::mismatch(expected.begin(), expected.end(), received.begin(), received.end());
  const auto at = static_cast<std::size_t>(parted.first - expected.begin());
  if (at == expected.size() && at == received.size()) {
    out += "the lines' bytes agree";
    return;
  }
  out += "the lines part at byte ";
  append_number(out, static_cast<long long>(at) + 1);
  if (at == received.size()) {
    out += ", where the received line ends; the expected one goes on with ";
    append_quoted(out, expected.substr(at));
  } else if (at == expected.size()) {
    out += ", where the expected line ends; the received one goes on with ";
    append_quoted(out, received.substr(at));
  } else {
    out += ": expected ";
    // Without the cast, bytes from 128 up would be negative wherever char is signed.
    append_byte_name(out, static_cast<unsigned char>(expected[at]));
    out += ", received ";
    append_byte_name(out, static_cast<unsigned char>(received[at]));
  }
}

void append_received_line(std::string& out, std::string_view expected, std::string_view received,
                          ReceivedAs as) {
  out += "; received ";
  if (as == ReceivedAs::shape) {
    append_shape(out, received);
  } else {
    append_quoted(out, received);
  }
  // Lines that part at their first byte have nothing in common to point past.
  if (!expected.empty() && !received.empty() && expected[0] == received[0]) {
    out += '\n';
    append_byte_difference(out, expected, received);
  }
}

void point_at_line(std::string_view source, int listing_line, Difference& difference) {
  const SourceLine line = source_line(source, listing_line);
  if (!line.found) return;
  difference.first_offset = line.first_offset;
  difference.end_offset = line.end_offset;
}

// Expects received_part to be the beginning of expected and no longer than it, as substr would
// throw otherwise. For " Source completed", all 17 bytes mean that only the line end is lacking,
// while 7 bytes leave " completed" as the rest.
void explain_stop(const LineRole& previous, const LineRole& role, int output_line,
                  std::string_view expected, std::string_view received_part,
                  Difference& difference) {
  // The second test matters when the expected line is itself empty, like the first one: both sizes
  // are then 0 though nothing arrived, and the case belongs to the branches for no output.
  if (received_part.size() == expected.size() && !received_part.empty()) {
    explain_no_last_line_end(role, output_line, difference);
  } else if (!received_part.empty()) {
    explain_stops_inside(role, output_line, expected.substr(received_part.size()),
                         received_part.size(), difference);
  } else if (output_line == 1) {
    explain_output_empty(difference);
  } else {
    explain_stops_after(previous, role, output_line, expected, difference);
  }
}

void explain_line(const DifferingLine& line, Difference& difference) {
  switch (line.role.kind) {
    case LineKind::dialogue:
      explain_dialogue(line, difference);
      return;
    case LineKind::listed:
      explain_listed(line, difference);
      return;
    case LineKind::names:
      explain_names(line, difference);
      return;
    case LineKind::closing:
      explain_closing(line, difference);
      return;
    // These kinds get no explanation of their own here: only the byte comparison is added, and the
    // difference's fault stays as the caller left it.
    case LineKind::none:
    case LineKind::report:
    case LineKind::past_end:
      append_byte_difference(difference.explanation, line.expected, line.received);
      return;
  }
}

// Needs at least one line left in the cursor, which is taken by value, so the caller's own does
// not move.
Difference past_end_difference(int output_line, LineCursor rest) {
  Difference difference;
  difference.kind = LineKind::past_end;
  difference.output_line = output_line;
  // Taken before next() moves the cursor, so that the byte count covers the first line and the
  // line ends too: "a" and "b", each with CR LF, give 2 lines and 6 bytes.
  const std::string_view remainder = rest.rest;
  const OutputLine first = rest.next();
  difference.received = std::string(first.text);
  int lines = 1;
  while (!rest.at_end()) {
    rest.next();
    ++lines;
  }
  explain_past_end(lines, remainder.size(), first.text, difference);
  return difference;
}

void explain_dialogue(const DifferingLine& line, Difference& difference) {
  switch (line.walk.output_line) {
    case 1:
      explain_first_line(line.received, difference);
      return;
    case 2:
      explain_banner(line.received, difference);
      return;
    default:
      explain_prompt_line(line.expected, line.received, difference);
      return;
  }
}

void explain_closing(const DifferingLine& line, Difference& difference) {
  const int last_line = line.walk.listing_line;
  const ReceivedShape shape = shape_of(line.received);
  if (shape.shape == Shape::listed) {
    // Tried first because it names the cause; it fills the difference only when it returns true,
    // so the general explanation can still follow.
    if (ctrl_z_ended(line, shape.listing_line, difference)) return;
    explain_listed_after_end(
        shape.listing_line, last_line,
        line.received.find_first_not_of(" 0123456789") == std::string_view::npos, difference);
  } else if (shape.shape == Shape::empty) {
    explain_empty_line_before_closing(last_line, line.walk.marks_written, difference);
  } else {
    explain_closing_text(line.expected, line.received, difference);
  }
}

}  // namespace pascals::comparison
