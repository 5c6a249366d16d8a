/*
 * Turns the scanner's records into phrases for explanations, each function appending to the text
 * it is given. Positions come from the record's own lines and columns, while the symbol's spelling
 * is cut from the source by offset through symbol_bytes, so the source must be the one the records
 * were made from. literal_parts stands apart: it works on a literal's characters alone and
 * measures them without converting the number.
 */
#include "comparison/record_descriptions.h"

#include <cmath>

#include "comparison/byte_text.h"
#include "pascals/symbols.h"

namespace pascals::comparison {

namespace {

bool all_zeros(std::string_view digits) {
  return digits.find_first_not_of('0') == std::string_view::npos;
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr long long largest_integer = 2147483647;
// The bound is tested before a digit is added, so an exponent can reach 9999999999 and still fits
// a long long.
constexpr long long exponent_bound = 1000000000;  // past it an exponent saturates

}  // namespace

// For `12.50e3` the integer part gives 2 digits and scale 2, the fraction takes off 2 and the
// exponent adds 3, so scale ends at 3. Parts that are absent add nothing, and reading stops at the
// first character that does not fit.
LiteralParts literal_parts(std::string_view literal) {
  LiteralParts parts;
  std::size_t at = 0;
  long long value = 0;
  for (; at < literal.size() && digit(literal[at]); ++at) {
    ++parts.integer_digits;
    // Growth stops once the value is past the largest integer. That is enough for the comparison
    // below and keeps a long run of digits from overflowing; the digits are still counted.
    if (value <= largest_integer) value = value * 10 + (literal[at] - '0');
  }
  // Either limit is enough: sixteen zeros pass by their count though their value is 0, and
  // 2147483648 passes by its value with only 10 digits.
  parts.integer_passes = parts.integer_digits > max_integer_digits || value > largest_integer;
  parts.scale = parts.integer_passes ? 0 : parts.integer_digits;
  if (at < literal.size() && literal[at] == '.') {
    for (++at; at < literal.size() && digit(literal[at]); ++at) --parts.scale;
  }
  if (at < literal.size() && literal[at] == 'e') {
    ++at;
    long long sign = 1;
    if (at < literal.size() && (literal[at] == '+' || literal[at] == '-')) {
      sign = literal[at] == '-' ? -1 : 1;
      ++at;
    }
    long long exponent = 0;
    for (; at < literal.size() && digit(literal[at]); ++at) {
      if (exponent < exponent_bound) exponent = exponent * 10 + (literal[at] - '0');
    }
    parts.scale += sign * exponent;
  }
  return parts;
}

std::string_view symbol_bytes(std::string_view source, const SymbolRecord& symbol) {
  const auto first = static_cast<std::size_t>(symbol.first.offset);
  const auto end = static_cast<std::size_t>(symbol.end_offset);
  // A negative offset becomes a huge number in the cast and is caught as lying past the source.
  // substr would throw on such a start, but it cuts an end that is too far back to the source's
  // length.
  if (first > source.size() || end < first) return {};
  return source.substr(first, end - first);
}

void append_symbol_place(std::string& out, std::string_view source, const SymbolRecord& symbol) {
  if (symbol.first.line == symbol.last.line) {
    out += "line ";
    append_number(out, symbol.first.line);
    // Columns are inclusive, so a symbol one column wide has the same first and last column and is
    // written without a range.
    if (symbol.first.column == symbol.last.column) {
      out += ", column ";
      append_number(out, symbol.first.column);
    } else {
      out += ", columns ";
      append_number(out, symbol.first.column);
      out += '-';
      append_number(out, symbol.last.column);
    }
  } else {
    out += "lines ";
    append_number(out, symbol.first.line);
    out += '-';
    append_number(out, symbol.last.line);
    out += ", from column ";
    append_number(out, symbol.first.column);
    out += " to column ";
    append_number(out, symbol.last.column);
  }
  out += ", ";
  append_source_text(out, symbol_bytes(source, symbol));
}

void append_symbol_value(std::string& out, std::string_view source, const KeptRecord& kept) {
  // The record must hold a symbol; std::get throws when it holds a mark.
  const auto& symbol = std::get<SymbolRecord>(kept.record);
  switch (symbol.symbol) {
    case Symbol::intcon:
      out += ", value ";
      append_number(out, symbol.int_value);
      // A kept value of 0 is ambiguous, so the spelling decides: `000` really is zero, while a 0
      // kept for `99999999999` gets the note.
      if (symbol.int_value == 0 && !all_zeros(symbol_bytes(source, symbol))) {
        out += " (the number is out of range)";
      }
      return;
    // The literal's characters, shown beside it, are its value. A double is not formatted
    // again: that alone would bring printf into the page's scanner, past the page's budget.
    case Symbol::realcon:
      out += ", integer part ";
      append_number(out, symbol.int_value);
      if (std::isinf(symbol.real_value)) out += " (too large for a double)";
      return;
    case Symbol::charcon:
      out += ", character code ";
      append_number(out, symbol.int_value);
      return;
    case Symbol::stringt:
      out += ", ";
      append_count(out, symbol.int_value, "character");
      out += " kept: ";
      append_source_text(out, kept.text);
      return;
    default:
      break;
  }
  // Reached only by symbols without a value of their own. An identifier is described further only
  // when the text kept differs from its source bytes.
  if (symbol.reserved) {
    out += ", a reserved word";
  } else if (symbol.symbol == Symbol::ident && kept.text != symbol_bytes(source, symbol)) {
    out += ", kept as ";
    append_source_text(out, kept.text);
  }
}

void append_mark_number(std::string& out, int number) {
  out += '^';
  append_number(out, number);
  const std::string_view meaning = mark_text(number);
  if (!meaning.empty()) {
    out += " (";
    out += meaning;
    out += ')';
  }
}

void append_mark(std::string& out, const MarkRecord& mark) {
  out += "a mark ";
  append_mark_number(out, mark.number);
  out += " for column ";
  append_number(out, mark.place.column);
}

}  // namespace pascals::comparison
