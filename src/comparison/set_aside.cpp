/*
 * Recognises a numbering or a blank spacing that a received output uses throughout, and rewrites
 * its lines in the listing's own form. number_form and name_layout each derive the form from one
 * received line and its expected counterpart; mended_listed, listed_number and mended_names then
 * apply that form to received lines. Both mending functions change only the prefix or the blanks,
 * so other differences in a line survive to be compared.
 */
#include "comparison/set_aside.h"

#include "comparison/byte_text.h"
#include "comparison/names_tokens.h"

namespace pascals::comparison {

namespace {

constexpr int largest_number = 999999999;
constexpr int standard_width = 5;
constexpr int layouts_tried = 3;  // 0, 1 or 2 blanks after a name

std::size_t leading_blanks(std::string_view text) {
  const std::size_t at = text.find_first_not_of(' ');
  return at == std::string_view::npos ? text.size() : at;
}

// A number wider than the form's width is written in full, without blanks before it. For 12 in the
// standard form this gives three blanks, `12` and two blanks.
std::string number_prefix(int number, const NumberForm& form) {
  std::string digits;
  append_number(digits, number);
  std::string prefix;
  if (static_cast<int>(digits.size()) < form.width) {
    prefix.append(static_cast<std::size_t>(form.width) - digits.size(), ' ');
  }
  prefix += digits;
  prefix.append(static_cast<std::size_t>(form.separator), ' ');
  return prefix;
}

// The tokens written again, each name followed by the layout's blanks.
std::string rendered(const std::vector<NameToken>& tokens, const NameLayout& layout) {
  std::string line;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const NameToken& token = tokens[at];
    line.append(static_cast<std::size_t>(token.blanks_before), ' ');
    if (token.kind == TokenKind::mark) line += '^';
    line += token.text;
    if (token.kind == TokenKind::name && token.blank_after) {
      // The name that ends the line has its own count, so blanks dropped only at the end can be
      // told from blanks dropped between names.
      line.append(static_cast<std::size_t>(at + 1 == tokens.size() ? layout.at_end : layout.after),
                  ' ');
    }
  }
  return line;
}

// The blanks `written` of a name's separator in `layout` (`expected` of them), told as the
// listing's one.
int mended_blanks(int written, int expected) {
  // Blanks beyond the separator are kept: 3 written where the layout has 2 become 2, the listing's
  // one and the one extra. In a layout of 0, none written become 1. Fewer than the layout has are
  // left as they are, since such a line is not written in it.
  return written >= expected ? written - expected + 1 : written;
}

}  // namespace

ListedParts listed_parts(std::string_view line) {
  const std::size_t first = leading_blanks(line);
  std::size_t at = first;
  int number = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    // No digit is added past 99999999, so the number has at most 9 digits and fits an int. The
    // digits left out are still stepped over, so `rest` begins after the whole number.
    if (number <= largest_number / 10) number = number * 10 + (line[at] - '0');
    ++at;
  }
  // A number must be followed by a blank or the line's end; `12begin` is not taken for a listed
  // line.
  if (at == first || (at < line.size() && line[at] != ' ')) return {};
  return {true, number, line.substr(at)};
}

std::optional<NumberForm> number_form(std::string_view received, int listing_line,
                                      std::string_view expected_text) {
  const ListedParts parts = listed_parts(received);
  if (!parts.found) return std::nullopt;
  const std::size_t blanks_before = leading_blanks(received);
  const std::size_t digits = received.size() - parts.rest.size() - blanks_before;
  const std::size_t blanks_after = leading_blanks(parts.rest);
  const std::size_t text_blanks = leading_blanks(expected_text);
  // The text's own leading blanks are not part of the separator: with 3 blanks after the number
  // and a text that starts with 2, the separator is 1. Fewer blanks than the text has, or a
  // separator above 8, is no form.
  if (blanks_after < text_blanks || blanks_after - text_blanks > 8) return std::nullopt;
  const std::size_t separator = blanks_after - text_blanks;
  if (parts.rest.substr(separator) != expected_text) return std::nullopt;
  NumberForm form;
  form.offset = parts.number - listing_line;
  // Blanks before the number show the width: three and `12` make 5. Without blanks, a number of 5
  // or more digits looks the same in the standard form, so that is assumed; a shorter one means no
  // justification.
  form.width = blanks_before > 0 ? static_cast<int>(blanks_before + digits)
               : static_cast<int>(digits) >= standard_width ? standard_width
                                                            : 0;
  form.separator = static_cast<int>(separator);
  return form;
}

std::string mended_listed(std::string_view received, const NumberForm& form) {
  const ListedParts parts = listed_parts(received);
  if (!parts.found) return {};
  const std::string prefix = number_prefix(parts.number, form);
  const int number = parts.number - form.offset;
  // The prefix is built anew from the number and must match byte for byte, so a line that strays
  // from the form is not mended. With offset 1 and separator 1, `    4 x` becomes `    3  x`.
  if (!received.starts_with(prefix) || number < 0) return {};
  std::string mended = number_prefix(number, NumberForm{});
  mended += received.substr(prefix.size());
  return mended;
}

int listed_number(std::string_view received, const NumberForm& form) {
  const ListedParts parts = listed_parts(received);
  if (!parts.found) return -1;
  // A line not written in the form keeps its number as it stands; the offset is taken off only
  // where the whole prefix matches.
  if (standard(form) || !received.starts_with(number_prefix(parts.number, form))) {
    return parts.number;
  }
  return parts.number - form.offset;
}

std::optional<NameLayout> name_layout(std::string_view expected, std::string_view received) {
  // The expected line is split and written again in each layout, and the result must equal the
  // received line in full. The first match wins: for a lone name without its blank that is 0 and
  // 0, as `after` plays no part there.
  const ReceivedTokens tokens = received_tokens(expected);
  if (tokens.tokens.empty()) return std::nullopt;
  for (int after = 0; after < layouts_tried; ++after) {
    for (int at_end = 0; at_end < layouts_tried; ++at_end) {
      const NameLayout layout{after, at_end};
      if (after == 1 && at_end == 1) continue;
      if (rendered(tokens.tokens, layout) == received) return layout;
    }
  }
  return std::nullopt;
}

std::string mended_names(std::string_view received, const NameLayout& layout) {
  const ReceivedTokens received_line = received_tokens(received);
  const std::vector<NameToken>& tokens = received_line.tokens;
  std::string line;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const NameToken& token = tokens[at];
    int blanks = token.blanks_before;
    // Only a gap that follows a name is mended; the blanks between marks carry their columns and
    // stay as they are.
    if (at > 0 && tokens[at - 1].kind == TokenKind::name) {
      // blanks_before leaves out the blank that ends the name, so it is added back to count the
      // whole gap. With a layout of 2, a name, 3 blanks and `****` come out with 2 blanks between
      // them.
      if (tokens[at - 1].blank_after) ++blanks;
      blanks = mended_blanks(blanks, layout.after);
    }
    line.append(static_cast<std::size_t>(blanks), ' ');
    if (token.kind == TokenKind::mark) line += '^';
    line += token.text;
  }
  int trailing = received_line.trailing_blanks;
  // The end of the line is treated like a gap but with at_end, and only when a name is the last
  // token.
  if (!tokens.empty() && tokens.back().kind == TokenKind::name) {
    if (tokens.back().blank_after) ++trailing;
    trailing = mended_blanks(trailing, layout.at_end);
  }
  line.append(static_cast<std::size_t>(trailing), ' ');
  return line;
}

}  // namespace pascals::comparison
