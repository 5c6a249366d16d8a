// A names line that differs: the first name or mark that differs, told by its record.
#include <algorithm>
#include <optional>
#include <vector>

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
#include "comparison/fault_explanations.h"
#include "comparison/line_records.h"
#include "comparison/names_tokens.h"
#include "comparison/record_descriptions.h"
#include "comparison/source_lines.h"
#include "pascals/symbols.h"

namespace pascals::comparison {

namespace {

constexpr std::size_t described_symbols = 3;
constexpr std::size_t told_runs = 16;  // differences told on one names line at most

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

const MarkRecord* dropped_mark_before(const NamesLines& lines, std::size_t token);

// The number literal a mark 21 is made in: the first symbol after the mark's record.
const SymbolRecord* literal_after(const NamesLines& lines, int record) {
  for (auto at = static_cast<std::size_t>(record) + 1; at < lines.records.size(); ++at) {
    if (const auto* symbol = std::get_if<SymbolRecord>(&lines.records[at].record)) {
      const bool number = symbol->symbol == Symbol::intcon || symbol->symbol == Symbol::realcon;
      return number ? symbol : nullptr;
    }
  }
  return nullptr;
}

// A literal's integer part passes its limits, rather than its scale.
bool integer_part_passes(std::string_view source, const SymbolRecord& literal,
                         const MarkRecord& mark) {
  const std::string_view bytes = symbol_bytes(source, literal);
  const std::size_t digits = std::min(bytes.find_first_not_of("0123456789"), bytes.size());
  return mark.place.offset == literal.first.offset + static_cast<std::int64_t>(digits);
}

// ", for `2147483648`, whose integer part is above 2147483647", or what the literal passes.
void append_limit_passed(std::string& out, std::string_view source, const SymbolRecord& literal,
                         const MarkRecord& mark) {
  const std::string_view bytes = symbol_bytes(source, literal);
  const LiteralParts parts = literal_parts(bytes);
  out += ", for ";
  append_source_text(out, bytes);
  if (parts.integer_passes && integer_part_passes(source, literal, mark)) {
    if (parts.integer_digits > max_integer_digits) {
      out += ", whose integer part has ";
      append_count(out, parts.integer_digits, "digit");
      out += ", more than 15";
    } else {
      out += ", whose integer part is above 2147483647";
    }
    return;
  }
  out += ", whose scale ";
  append_number(out, parts.scale);
  out += " passes 308";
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
  if (mark.number == number_out_of_range) {
    if (const SymbolRecord* literal = literal_after(lines, lines.expected[token].record)) {
      append_limit_passed(out, lines.source, *literal, mark);
      return;
    }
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

// The symbol whose name `name` is, if any.
std::optional<Symbol> named_symbol(std::string_view name) {
  for (int at = 0; at < symbol_count; ++at) {
    if (symbol_name_texts[at] == name) return static_cast<Symbol>(at);
  }
  return std::nullopt;
}

// A reserved word's name: its spelling is a word.
bool reserved_name(std::string_view name) {
  const std::optional<Symbol> symbol = named_symbol(name);
  if (!symbol) return false;
  const std::string_view spelling = symbol_spelling(*symbol);
  return !spelling.empty() && spelling[0] >= 'a' && spelling[0] <= 'z';
}

// The rule a mark of the reference stands for.
Fault mark_fault(const NamesLines& lines, const NameToken& token) {
  const MarkRecord* mark = mark_of(lines, token);
  if (mark == nullptr) return Fault::mark;
  switch (mark->number) {
    case illegal_character:
      return Fault::illegal_character;
    case empty_string:
      return Fault::empty_string;
    case number_out_of_range: {
      const SymbolRecord* literal = literal_after(lines, token.record);
      if (literal == nullptr) return Fault::integer_limit;
      return literal_parts(symbol_bytes(lines.source, *literal)).integer_passes &&
                     integer_part_passes(lines.source, *literal, *mark)
                 ? Fault::integer_limit
                 : Fault::real_limit;
    }
    default:
      return Fault::mark;
  }
}

// The rule a received mark breaks where the listing writes none, before `symbol` (or none).
Fault received_mark_fault(const NameToken& mark, const SymbolRecord* symbol) {
  switch (mark.number) {
    case illegal_character:
      return Fault::illegal_character;
    case empty_string:
      return Fault::empty_string;
    case number_out_of_range:
      return symbol != nullptr && symbol->symbol == Symbol::realcon ? Fault::real_limit
                                                                    : Fault::integer_limit;
    default:
      return Fault::mark;
  }
}

// The rule a symbol's name breaks when `received` stands in its place.
Fault symbol_fault(const NamesLines& lines, const SymbolRecord& symbol,
                   const std::vector<NameToken>& received, std::size_t first, std::size_t end) {
  for (std::size_t at = first; at < end; ++at) {
    if (received[at].kind == TokenKind::mark) return received_mark_fault(received[at], &symbol);
  }
  const bool one_name = end == first + 1 && received[first].kind == TokenKind::name;
  switch (symbol.symbol) {
    case Symbol::intcon:
    case Symbol::realcon:
      return Fault::real_number;
    case Symbol::charcon:
      return symbol_bytes(lines.source, symbol) == "''" ? Fault::empty_string : Fault::string;
    case Symbol::stringt:
      return Fault::string;
    case Symbol::ident:
      return one_name && reserved_name(received[first].text) ? Fault::reserved_word
                                                             : Fault::identifier;
    default:
      break;
  }
  if (symbol.reserved) return Fault::reserved_word;
  return Fault::operator_symbol;
}

// The source bytes around the place of token `first`: from the end of the symbol before it on
// the line (or the line's start) to the start of the token (or the line's end).
std::string_view gap_before(const NamesLines& lines, std::size_t first) {
  const SourceLine line = source_line(lines.source, lines.listing_line);
  if (!line.found) return {};
  std::int64_t from = line.first_offset;
  std::int64_t to = line.end_offset;
  for (std::size_t at = first; at-- > 0;) {
    if (const auto* symbol =
            std::get_if<SymbolRecord>(&record_of(lines, lines.expected[at]).record)) {
      from = std::max(from, symbol->end_offset);
      break;
    }
  }
  if (first < lines.expected.size() && lines.expected[first].record >= 0) {
    if (const auto* symbol =
            std::get_if<SymbolRecord>(&record_of(lines, lines.expected[first]).record)) {
      to = std::min(to, symbol->first.offset);
    }
  }
  if (to <= from) return {};
  return lines.source.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

// Where a comment opened before `offset` is still open there: the offset of its "(*", or -1.
std::int64_t open_comment(std::string_view source, std::int64_t offset) {
  const std::string_view before = source.substr(0, static_cast<std::size_t>(offset));
  const std::size_t opened = before.rfind("(*");
  if (opened == std::string_view::npos) return -1;
  if (before.find("*)", opened + 2) != std::string_view::npos) return -1;
  return static_cast<std::int64_t>(opened);
}

// The rule the parted run of tokens breaks.
Fault parted_fault(const NamesLines& lines, std::size_t first, const Realignment& parted) {
  const std::vector<NameToken>& received = lines.received.tokens;
  const std::string_view gap = gap_before(lines, first);
  const bool comment_near =
      gap.find("(*") != std::string_view::npos || gap.find("*)") != std::string_view::npos;
  for (std::size_t at = first; at < parted.expected_end; ++at) {
    const NameToken& token = lines.expected[at];
    if (token.kind == TokenKind::mark) return mark_fault(lines, token);
    if (token.kind == TokenKind::marks_open) continue;
    if (parted.received_end == first) return comment_near ? Fault::comment : Fault::names;
    const auto& symbol = std::get<SymbolRecord>(record_of(lines, token).record);
    return symbol_fault(lines, symbol, received, first, parted.received_end);
  }
  // Tokens where the listing writes none.
  const SymbolRecord* next = nullptr;
  if (first < lines.expected.size() && lines.expected[first].record >= 0) {
    next = std::get_if<SymbolRecord>(&record_of(lines, lines.expected[first]).record);
  }
  for (std::size_t at = first; at < parted.received_end; ++at) {
    if (received[at].kind != TokenKind::mark) continue;
    if (dropped_mark_before(lines, first) != nullptr) return Fault::dropped_mark;
    return received_mark_fault(received[at], next);
  }
  if (comment_near) return Fault::comment;
  const SourceLine line = source_line(lines.source, lines.listing_line);
  if (line.found && open_comment(lines.source, line.first_offset) >= 0) return Fault::comment;
  for (const char c : gap) {
    if (c == '!' || c == '?' || c == '_' || c == '`' || c == '|' ||
        static_cast<unsigned char>(c) >= 127) {
      return Fault::illegal_character;
    }
  }
  return Fault::names;
}

// The same name or mark in both, written differently.
void explain_layout(const NamesLines& lines, std::size_t first, Difference& difference) {
  std::string& out = difference.explanation;
  const NameToken& expected = lines.expected[first];
  const NameToken& received = lines.received.tokens[first];
  point_at_token(lines, expected, difference);
  difference.fault = expected.kind == TokenKind::name ? Fault::name_separator : Fault::mark;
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

// Where the comment near token `first` begins or ends, as the scanner reads it.
void explain_comment(const NamesLines& lines, std::size_t first, Difference& difference) {
  const std::string_view gap = gap_before(lines, first);
  const auto gap_offset = static_cast<std::int64_t>(gap.data() - lines.source.data());
  const std::size_t closed = gap.find("*)");
  if (!gap.empty() && closed != std::string_view::npos) {
    note_comment_ended(gap_offset + static_cast<std::int64_t>(closed), difference);
    return;
  }
  const SourceLine line = source_line(lines.source, lines.listing_line);
  const std::int64_t from = gap.empty() ? line.first_offset : gap_offset;
  const std::int64_t opened =
      open_comment(lines.source, from + static_cast<std::int64_t>(gap.size()));
  if (opened < 0) return;
  note_comment_open(
      opened,
      lines.source.find("*)", static_cast<std::size_t>(opened) + 2) != std::string_view::npos,
      difference);
}

// A word told by the name of another: a reserved word's, or ident.
void explain_reserved_word(const NamesLines& lines, std::size_t first, Difference& difference) {
  const NameToken& token = lines.expected[first];
  if (token.kind != TokenKind::name || token.record < 0) return;
  const auto& symbol = std::get<SymbolRecord>(record_of(lines, token).record);
  note_reserved_word(symbol_bytes(lines.source, symbol), symbol.reserved, difference);
}

// Other names or marks than the reference's.
void explain_parted(const NamesLines& lines, std::size_t first, const Realignment& parted,
                    Difference& difference) {
  std::string& out = difference.explanation;
  const std::vector<NameToken>& received = lines.received.tokens;
  const std::size_t received_count = parted.received_end - first;
  difference.fault = parted_fault(lines, first, parted);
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
    difference.fault = Fault::mark;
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
      note_dropped_mark(dropped->number, dropped->place.column, previous_mark_column(lines, first),
                        difference);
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
  if (difference.fault == Fault::comment) explain_comment(lines, first, difference);
  if (difference.fault == Fault::reserved_word && first < lines.expected.size()) {
    explain_reserved_word(lines, first, difference);
  }
}

// The first of `tokens` [first, end) that opens marks or is one, or `end`.
std::size_t first_mark(const std::vector<NameToken>& tokens, std::size_t first, std::size_t end) {
  for (std::size_t at = first; at < end; ++at) {
    if (tokens[at].kind != TokenKind::name) return at;
  }
  return end;
}

// A parted run of names and marks on one side and names alone on the other is two: the names
// told against each other, then the marks on their own.
Realignment split_marks(const std::vector<NameToken>& expected,
                        const std::vector<NameToken>& received, std::size_t first,
                        Realignment parted) {
  const std::size_t expected_mark = first_mark(expected, first, parted.expected_end);
  const std::size_t received_mark = first_mark(received, first, parted.received_end);
  const bool names_both = expected_mark > first && received_mark > first;
  if (names_both && expected_mark < parted.expected_end && received_mark == parted.received_end) {
    parted.expected_end = expected_mark;
  } else if (names_both && received_mark < parted.received_end &&
             expected_mark == parted.expected_end) {
    parted.received_end = received_mark;
  }
  return parted;
}

// The first run of tokens that differs told into `difference`: where the sequences agree
// again after it, or none when only blanks at the end of the line differ.
std::optional<Realignment> explain_run(const NamesLines& lines, std::size_t first,
                                       Difference& difference) {
  const std::vector<NameToken>& expected = lines.expected;
  const std::vector<NameToken>& received = lines.received.tokens;
  std::string& out = difference.explanation;
  if (first == expected.size() && first == received.size()) {
    explain_trailing_blanks(lines.received.trailing_blanks, difference);
    return std::nullopt;
  }
  const bool same_text = first < expected.size() && first < received.size() &&
                         same_item(expected[first], received[first]);
  if (same_text) {
    explain_layout(lines, first, difference);
    out += '\n';
    append_written(out, lines.expected_line, expected, lines.received_line, received, first);
    return Realignment{first + 1, first + 1};
  }
  const Realignment parted =
      split_marks(expected, received, first, realign(expected, received, first));
  explain_parted(lines, first, parted, difference);
  out += '\n';
  append_aligned(out, expected, received, first, parted);
  return parted;
}

// The first token at which the sequences differ.
std::size_t first_differing(const std::vector<NameToken>& expected,
                            const std::vector<NameToken>& received) {
  std::size_t first = 0;
  while (first < expected.size() && first < received.size() &&
         same_token(expected[first], received[first])) {
    ++first;
  }
  return first;
}

// Every run of tokens that differs, one difference each: the first into `difference`, the others
// after it into `further` (when given), each told as if the runs before it agreed.
void explain_tokens(const NamesLines& lines, Difference& difference,
                    std::vector<Difference>* further) {
  const Difference base = difference;
  ReceivedTokens received = lines.received;
  for (std::size_t run = 0; run < told_runs; ++run) {
    const std::size_t first = first_differing(lines.expected, received.tokens);
    const bool agree = first == lines.expected.size() && first == received.tokens.size();
    if (run > 0 && agree && received.trailing_blanks == 0) return;
    if (run > 0) {
      Difference next = base;
      further->push_back(std::move(next));
    }
    Difference& into = run == 0 ? difference : further->back();
    const NamesLines now{lines.source,
                         lines.listing_line,
                         lines.expected_line,
                         lines.received_line,
                         lines.records,
                         lines.expected,
                         received};
    const std::optional<Realignment> agreed = explain_run(now, first, into);
    if (!agreed || further == nullptr) return;
    // The run told is taken as agreeing, so that the next is told on its own.
    std::vector<NameToken> tokens;
    for (std::size_t at = 0; at < agreed->expected_end; ++at) tokens.push_back(lines.expected[at]);
    for (std::size_t at = agreed->received_end; at < received.tokens.size(); ++at) {
      tokens.push_back(received.tokens[at]);
    }
    // The blanks after a parted run belong to it: they are told with it.
    const std::size_t next = agreed->expected_end;
    if (next < tokens.size() && next < lines.expected.size() &&
        !(agreed->expected_end == first + 1 && agreed->received_end == first + 1 &&
          same_item(lines.expected[first], received.tokens[first]))) {
      tokens[next].blanks_before = lines.expected[next].blanks_before;
    }
    received.tokens = std::move(tokens);
  }
}

}  // namespace

void explain_names(const DifferingLine& line, Difference& difference) {
  if (line.role.gap) {
    explain_mark_line_missing(line.role.listing_line, line.received, difference);
    return;
  }
  const ReceivedShape shape = shape_of(line.received);
  if (shape.shape == Shape::listed || shape.shape == Shape::closing) {
    explain_names_missing(line.role.listing_line, line.received, line.expected.empty(), difference);
    return;
  }
  RecordsByLine own{.source = line.source};
  const std::vector<KeptRecord>& records =
      records_of_line(line.records != nullptr ? *line.records : own, line.role.listing_line);
  const std::vector<NameToken> expected = expected_tokens(records);
  if (rendered_line(expected) != line.expected) {  // a reference not made from this source
    explain_names_differ(line.role.listing_line, line.expected, line.received, difference);
    return;
  }
  const ReceivedTokens received = received_tokens(line.received);
  explain_tokens({line.source, line.role.listing_line, line.expected, line.received, records,
                  expected, received},
                 difference, line.further);
}

}  // namespace pascals::comparison
