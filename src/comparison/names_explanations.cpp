// A names line that differs: the first name or mark that differs, told by its record.
#include <algorithm>
#include <vector>

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
#include "comparison/line_records.h"
#include "comparison/names_tokens.h"
#include "comparison/record_descriptions.h"
#include "pascals/symbols.h"

namespace pascals::comparison {

namespace {

constexpr std::size_t described_symbols = 3;

// The two lines taken apart, and the records the reference's tokens come from.
struct NamesLines {
  std::string_view source;
  int listing_line;
  std::string_view expected_line;
  std::string_view received_line;
  const std::vector<KeptRecord>& records;
  const std::vector<NameToken>& expected;
  const ReceivedTokens& received;
};

const KeptRecord& record_of(const NamesLines& lines, const NameToken& token) {
  return lines.records[static_cast<std::size_t>(token.record)];
}

const MarkRecord* mark_of(const NamesLines& lines, const NameToken& token) {
  if (token.record < 0) return nullptr;
  return std::get_if<MarkRecord>(&record_of(lines, token).record);
}

// Points the difference at the source bytes of the token's record: a symbol's, or for a mark
// the character current when it was made. None for a token of no record.
void point_at_token(const NamesLines& lines, const NameToken& token, Difference& difference) {
  if (token.record < 0) return;
  const Record& record = record_of(lines, token).record;
  if (const auto* symbol = std::get_if<SymbolRecord>(&record)) {
    difference.first_offset = symbol->first.offset;
    difference.end_offset = symbol->end_offset;
    return;
  }
  // An empty range at the end when the mark was made after the last byte.
  const auto& mark = std::get<MarkRecord>(record);
  const auto size = static_cast<std::int64_t>(lines.source.size());
  difference.first_offset = mark.place.offset;
  difference.end_offset = std::min(mark.place.offset + 1, size);
}

// "line 4, columns 9-10, `:=` is one symbol, becomes".
void append_symbol(std::string& out, const NamesLines& lines, const NameToken& token,
                   bool one_of_several) {
  const KeptRecord& kept = record_of(lines, token);
  const auto& symbol = std::get<SymbolRecord>(kept.record);
  append_symbol_place(out, lines.source, symbol);
  out += one_of_several ? " is one symbol, " : " is ";
  out += symbol_name_text(symbol.symbol);
  append_symbol_value(out, lines.source, kept);
}

// The previous shown mark's column under the same line, or 0 for the first.
int previous_mark_column(const NamesLines& lines, std::size_t token) {
  for (std::size_t at = token; at-- > 0;) {
    if (lines.expected[at].kind != TokenKind::mark) continue;
    if (const MarkRecord* mark = mark_of(lines, lines.expected[at])) return mark->place.column;
  }
  return 0;
}

// "a mark ^21 (number literal out of range) for column 23, after 23 blanks from " ****"".
void append_expected_mark(std::string& out, const NamesLines& lines, std::size_t token) {
  const MarkRecord& mark = *mark_of(lines, lines.expected[token]);
  append_mark(out, mark);
  const int previous = previous_mark_column(lines, token);
  out += ", after ";
  append_count(out, lines.expected[token].blanks_before, "blank");
  if (previous == 0) {
    out += " from \" ****\"";
  } else {
    out += " from the previous mark's number (its caret at column ";
    append_number(out, previous);
    out += ", and ";
    append_number(out, caret_and_number);
    out += " columns for the caret and the number)";
  }
  const auto offset = static_cast<std::size_t>(mark.place.offset);
  if (offset < lines.source.size()) {
    out += ", made at ";
    append_source_text(out, lines.source.substr(offset, 1));
  }
}

// A mark the listing drops between tokens `token` - 1 and `token`: a received mark there may
// be that one.
const MarkRecord* dropped_mark_before(const NamesLines& lines, std::size_t token) {
  const int from = token == 0 ? 0 : lines.expected[token - 1].record + 1;
  const int to = token < lines.expected.size() ? lines.expected[token].record
                                               : static_cast<int>(lines.records.size());
  for (int at = from; at < to; ++at) {
    const auto* mark = std::get_if<MarkRecord>(&lines.records[static_cast<std::size_t>(at)].record);
    if (mark != nullptr && !mark->shown) return mark;
  }
  return nullptr;
}

void explain_dropped(std::string& out, const MarkRecord& mark, int previous_column) {
  out += "\nthe scanner finds error ";
  append_number(out, mark.number);
  out += " at column ";
  append_number(out, mark.place.column);
  out += " too, but the listing drops that mark: it stands within ";
  append_number(out, caret_and_number);
  out += " columns of the previous mark's caret (column ";
  append_number(out, previous_column);
  out += ")";
}

// The same name or mark in both, written differently.
void explain_layout(const NamesLines& lines, std::size_t first, Difference& difference) {
  std::string& out = difference.explanation;
  const NameToken& expected = lines.expected[first];
  const NameToken& received = lines.received.tokens[first];
  point_at_token(lines, expected, difference);
  switch (expected.kind) {
    case TokenKind::name:
      if (expected.blank_after != received.blank_after) {
        out = "every name is followed by one blank: received ";
        append_source_text(out, received.text);
        if (first + 1 < lines.received.tokens.size()) {
          out += " directly followed by ";
          append_token(out, lines.received.tokens[first + 1]);
        } else {
          out += " with no blank after it, at the end of the line";
        }
      } else {
        out = "names follow each other with only the blank each ends with; received ";
        append_count(out, received.blanks_before - expected.blanks_before, "more blank");
        out += " before ";
        append_source_text(out, received.text);
      }
      break;
    case TokenKind::marks_open:
      if (expected.text != received.text) {
        out = "the marks open with four asterisks; received ";
        append_count(out, static_cast<long long>(received.text.size()), "asterisk");
      } else {
        out = "the marks of a line open with \" ****\", a blank and four asterisks";
        out += first == 0 ? " at the line's start" : ", after the blank that ends the name before";
        out += "; received ";
        append_count(out, received.blanks_before, "blank");
        out += " before the asterisks";
      }
      break;
    case TokenKind::mark:
      append_expected_mark(out, lines, first);
      if (expected.digits != received.digits) {
        out += "; received the number written with ";
        append_count(out, received.digits, "digit");
      } else {
        out += "; received the caret after ";
        append_count(out, received.blanks_before, "blank");
      }
      break;
  }
  if (first + 1 < lines.expected.size() && lines.expected[first + 1].kind == TokenKind::mark &&
      expected.kind == TokenKind::marks_open) {
    out += "\nthey open ";
    append_expected_mark(out, lines, first + 1);
  }
}

// The expected tokens of the parted run, told by their records.
void append_parted_expected(std::string& out, const NamesLines& lines, std::size_t first,
                            std::size_t end, std::size_t received_count) {
  std::size_t described = 0;
  for (std::size_t at = first; at < end && described < described_symbols; ++at) {
    const NameToken& token = lines.expected[at];
    if (token.kind == TokenKind::marks_open) {
      if (described++ > 0) out += "; ";
      out += "the marks of source line ";
      append_number(out, lines.listing_line);
      out += " open with \" ****\"";
    } else if (token.kind == TokenKind::mark) {
      if (described++ > 0) out += "; ";
      append_expected_mark(out, lines, at);
    } else {
      if (described++ > 0) out += "; ";
      append_symbol(out, lines, token, end - first == 1 && received_count > 1);
    }
  }
}

// Other names or marks than the reference's.
void explain_parted(const NamesLines& lines, std::size_t first, const Realignment& parted,
                    Difference& difference) {
  std::string& out = difference.explanation;
  const std::vector<NameToken>& received = lines.received.tokens;
  const std::size_t received_count = parted.received_end - first;
  if (first == lines.expected.size()) {
    out = "the names under source line ";
    append_number(out, lines.listing_line);
    if (first == 0) {
      out += " are none";
    } else {
      out += " end with ";
      append_token(out, lines.expected[first - 1]);
    }
    out += "; received more: ";
    append_tokens(out, received, first, received.size());
  } else if (lines.expected[first].kind == TokenKind::marks_open && first < received.size() &&
             received[first].kind == TokenKind::mark) {
    out = "the marks of source line ";
    append_number(out, lines.listing_line);
    out +=
        " open with \" ****\" before the first caret; received the caret without it\nthey "
        "open ";
    append_expected_mark(out, lines, first + 1);
    point_at_token(lines, lines.expected[first], difference);
  } else if (parted.expected_end == first) {
    out = "received ";
    append_tokens(out, received, first, parted.received_end);
    out += " where the listing writes nothing, before ";
    append_parted_expected(out, lines, first, first + 1, 1);
    point_at_token(lines, lines.expected[first], difference);
  } else {
    append_parted_expected(out, lines, first, parted.expected_end, received_count);
    point_at_token(lines, lines.expected[first], difference);
    if (received_count > 0) {
      out += "; received ";
      append_tokens(out, received, first, parted.received_end);
    } else if (first < received.size()) {
      out += "; received nothing in its place: the line goes on with ";
      append_tokens(out, received, first, first + 1);
    } else {
      out += "; the received line ends before it";
    }
  }
  if (first < received.size() && received[first].kind != TokenKind::name) {
    if (const MarkRecord* dropped = dropped_mark_before(lines, first)) {
      explain_dropped(out, *dropped, previous_mark_column(lines, first));
    }
  }
  for (std::size_t at = first; at < parted.received_end; ++at) {
    const NameToken& token = received[at];
    if (token.kind == TokenKind::name && !symbol_name(token.text)) {
      out += "\n";
      append_source_text(out, token.text);
      out += " is no symbol's name";
      break;
    }
  }
}

void explain_tokens(const NamesLines& lines, Difference& difference) {
  const std::vector<NameToken>& expected = lines.expected;
  const std::vector<NameToken>& received = lines.received.tokens;
  std::size_t first = 0;
  while (first < expected.size() && first < received.size() &&
         same_token(expected[first], received[first])) {
    ++first;
  }
  std::string& out = difference.explanation;
  if (first == expected.size() && first == received.size()) {
    out = "every name is followed by one blank, and nothing follows the last; received ";
    append_count(out, lines.received.trailing_blanks, "blank");
    out += " at the end of the line";
    return;
  }
  const bool same_text = first < expected.size() && first < received.size() &&
                         same_item(expected[first], received[first]);
  if (same_text) {
    explain_layout(lines, first, difference);
    out += '\n';
    append_written(out, lines.expected_line, expected, lines.received_line, received, first);
  } else {
    const Realignment parted = realign(expected, received, first);
    explain_parted(lines, first, parted, difference);
    out += '\n';
    append_aligned(out, expected, received, first, parted);
  }
}

void explain_gap(const DifferingLine& line, Difference& difference) {
  std::string& out = difference.explanation;
  out = "the names under source line ";
  append_number(out, line.role.listing_line);
  out += " hold a mark, so an empty line follows them; received ";
  append_shape(out, line.received);
}

}  // namespace

void explain_names(const DifferingLine& line, Difference& difference) {
  if (line.role.gap) {
    explain_gap(line, difference);
    return;
  }
  std::string& out = difference.explanation;
  const ReceivedShape shape = shape_of(line.received);
  if (shape.shape == Shape::listed || shape.shape == Shape::closing) {
    out = "the names under source line ";
    append_number(out, line.role.listing_line);
    out += " are missing: received ";
    append_shape(out, line.received);
    if (line.expected.empty()) {
      out += "\nthe line holds no symbol, so its names line is empty; it is written all the same";
    }
    return;
  }
  const std::vector<KeptRecord> records =
      line.records != nullptr ? records_of_line(*line.records, line.role.listing_line)
                              : line_records(line.source, line.role.listing_line);
  const std::vector<NameToken> expected = expected_tokens(records);
  if (rendered_line(expected) != line.expected) {  // a reference not made from this source
    out = "the names under source line ";
    append_number(out, line.role.listing_line);
    out += " differ\n";
    append_byte_difference(out, line.expected, line.received);
    return;
  }
  const ReceivedTokens received = received_tokens(line.received);
  explain_tokens({line.source, line.role.listing_line, line.expected, line.received, records,
                  expected, received},
                 difference);
}

}  // namespace pascals::comparison
