// The explanations of the lines around the source's (the dialogue, the closing line), of line
// ends and of an output that stops early; and what a received line looks like.
#include <algorithm>

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
#include "comparison/names_tokens.h"
#include "comparison/source_lines.h"

namespace pascals::comparison {

namespace {

constexpr int largest_line_number = 999999999;
constexpr char ctrl_z = 26;

void append_line_end(std::string& out, LineEnd end) {
  switch (end) {
    case LineEnd::cr_lf:
      out += "CR LF";
      return;
    case LineEnd::lf:
      out += "LF";
      return;
    case LineEnd::cr:
      out += "a lone CR";
      return;
    case LineEnd::none:
      out += "no line end";
      return;
  }
}

// An output whose every line end is a lone LF.
bool lf_only(std::string_view output) {
  return output.find('\n') != std::string_view::npos && output.find('\r') == std::string_view::npos;
}

void append_reference_line(std::string& out, const LineRole& role, int output_line,
                           std::string_view text) {
  out += "output line ";
  append_number(out, output_line);
  out += ", ";
  append_role(out, role);
  out += ": ";
  append_quoted(out, text);
}

// A line that is names and marks only, such as the scanner writes under a listed line.
bool names_only(std::string_view line) {
  const ReceivedTokens received = received_tokens(line);
  if (received.tokens.empty()) return false;
  return std::all_of(received.tokens.begin(), received.tokens.end(), [](const NameToken& token) {
    return token.kind != TokenKind::name || symbol_name(token.text);
  });
}

void explain_banner(std::string_view received, std::string& out) {
  out = "the second line is the banner ";
  append_quoted(out, banner);
  append_received_line(out, banner, received, ReceivedAs::bytes);
}

void explain_prompt(std::string_view expected, std::string_view received, Difference& difference) {
  std::string& out = difference.explanation;
  if (received.starts_with(prompt)) {
    const std::string_view after = received.substr(prompt.size());
    if (after.starts_with(report_start)) {
      difference.fault = Fault::typed_name;
      out =
          "the run ended with a run-time error report after the prompt where the source should "
          "be listed: ";
      append_quoted(out, after);
      return;
    }
    out = "the prompt ";
    append_quoted(out, prompt);
    out +=
        " ends in a blank, and nothing follows it on its line (the line end written before "
        "the first listed line ends it); received more after it: ";
    append_quoted(out, after);
    return;
  }
  out = "the third line is the prompt ";
  append_quoted(out, prompt);
  out += ", which ends in a blank";
  append_received_line(out, expected, received, ReceivedAs::bytes);
}

// A listed line received after the source's last one, where a Ctrl-Z at the start of the next
// line ended the source before more bytes.
bool explain_ctrl_z(const DifferingLine& line, int received_number, Difference& difference) {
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
  if (at >= line.source.size() || line.source[at] != ctrl_z || at + 1 == line.source.size()) {
    return false;
  }
  std::string& out = difference.explanation;
  difference.fault = Fault::ctrl_z;
  out = "received the listed source line ";
  append_number(out, received_number);
  out += ", but ";
  if (last_line < 0) {
    out += "the source begins with a Ctrl-Z (byte 26)";
  } else {
    out += "the line after source line ";
    append_number(out, last_line);
    out += " begins with a Ctrl-Z (byte 26)";
  }
  out += ", which ends the source at its byte ";
  append_number(out, static_cast<long long>(at));
  out += ": nothing after it is listed (";
  append_count(out, static_cast<long long>(line.source.size() - at - 1), "more byte");
  out += ", unread); the listing ends with ";
  append_quoted(out, closing_line);
  difference.first_offset = static_cast<std::int64_t>(at);
  difference.end_offset = difference.first_offset + 1;
  return true;
}

}  // namespace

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

void explain_line_end(std::string_view received, LineEnd end, int output_line,
                      Difference& difference) {
  std::string& out = difference.explanation;
  difference.fault = Fault::line_end;
  if (end == LineEnd::lf && lf_only(received)) {
    out = "the output's lines end in LF; the listing's end in CR LF";
    return;
  }
  out = "output line ";
  append_number(out, output_line);
  out += " ends in ";
  append_line_end(out, end);
  out += "; the listing's lines end in CR LF";
}

void explain_stop(const LineRole& previous, const LineRole& role, int output_line,
                  std::string_view expected, std::string_view received_part,
                  Difference& difference) {
  std::string& out = difference.explanation;
  difference.fault = Fault::closing;
  if (received_part.size() == expected.size() && !received_part.empty()) {
    difference.fault = Fault::line_end;
    out = "output line ";
    append_number(out, output_line);
    out += ", ";
    append_role(out, role);
    out += ", has no line end: the output stops there; the listing's lines end in CR LF";
    return;
  }
  if (!received_part.empty()) {
    out = "the output stops inside output line ";
    append_number(out, output_line);
    out += ", ";
    append_role(out, role);
    out += ", after ";
    append_count(out, static_cast<long long>(received_part.size()), "byte");
    out += "; the line goes on with ";
    append_quoted(out, expected.substr(received_part.size()));
    return;
  }
  if (output_line == 1) {
    difference.fault = Fault::dialogue;
    out = "the output is empty; it begins with an empty line, then the banner ";
    append_quoted(out, banner);
    return;
  }
  out = "the output stops after output line ";
  append_number(out, output_line - 1);
  out += ", in ";
  append_role(out, previous);
  out += "; the reference goes on with ";
  append_reference_line(out, role, output_line, expected);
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
    case LineKind::none:
    case LineKind::report:
    case LineKind::past_end:
      append_byte_difference(difference.explanation, line.expected, line.received);
      return;
  }
}

Difference past_end_difference(int output_line, LineCursor rest) {
  Difference difference;
  difference.kind = LineKind::past_end;
  difference.fault = Fault::output_end;
  difference.output_line = output_line;
  const std::string_view remainder = rest.rest;
  const OutputLine first = rest.next();
  difference.received = std::string(first.text);
  int lines = 1;
  while (!rest.at_end()) {
    rest.next();
    ++lines;
  }
  std::string& out = difference.explanation;
  out = "the output goes on after \" Source completed\", which ends the listing: ";
  append_count(out, lines, "more line");
  out += " (";
  append_count(out, static_cast<long long>(remainder.size()), "byte");
  out += "), from ";
  append_shape(out, first.text);
  return difference;
}

void explain_dialogue(const DifferingLine& line, Difference& difference) {
  std::string& out = difference.explanation;
  difference.fault = Fault::dialogue;
  switch (line.walk.output_line) {
    case 1:
      if (line.received == banner) {
        out = "the empty line before the banner is missing: the output begins with CR LF";
        return;
      }
      out = "the output begins with an empty line; received ";
      append_shape(out, line.received);
      return;
    case 2:
      explain_banner(line.received, out);
      return;
    default:
      explain_prompt(line.expected, line.received, difference);
      return;
  }
}

void explain_closing(const DifferingLine& line, Difference& difference) {
  std::string& out = difference.explanation;
  difference.fault = Fault::closing;
  const int last_line = line.walk.listing_line;
  const ReceivedShape shape = shape_of(line.received);
  if (shape.shape == Shape::listed) {
    if (explain_ctrl_z(line, shape.listing_line, difference)) return;
    difference.fault = Fault::source_line_end;
    out = "received the listed source line ";
    append_number(out, shape.listing_line);
    if (last_line < 0) {
      out += ", but the source has no line";
    } else {
      out += ", but the source ends after line ";
      append_number(out, last_line);
    }
    if (shape.listing_line == last_line + 1 &&
        line.received.find_first_not_of(" 0123456789") == std::string_view::npos) {
      out += ": a line end at the end of the source begins no further line";
    }
    out += "; the listing ends with ";
    append_quoted(out, closing_line);
    return;
  }
  if (shape.shape == Shape::empty) {
    out = "received an empty line where the listing ends with ";
    append_quoted(out, closing_line);
    out += last_line < 0 ? ", right after the prompt's line"
                         : ", right after the names of the source's last line";
    if (line.walk.marks_written) {
      difference.fault = Fault::mark_line;
      out += " (no empty line follows the marks under the last line)";
    }
    return;
  }
  if (line.received == closing_line.substr(1)) {
    out = "the closing line begins with a blank: ";
    append_quoted(out, closing_line);
    return;
  }
  out = "the listing ends with ";
  append_quoted(out, closing_line);
  out += " (a blank first)";
  append_received_line(out, line.expected, line.received, ReceivedAs::shape);
}

}  // namespace pascals::comparison
