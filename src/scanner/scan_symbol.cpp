#include <cassert>
#include <cstdint>

#include "listing/listing.h"
#include "scanner/char_classes.h"
#include "scanner/scanner.h"
#include "scanner/vocabulary.h"
#include "streams/run_end.h"
#include "streams/text_output.h"

namespace pascals {

namespace {

constexpr std::uint8_t quote = '\'';

// Steps past current_char if it is `expected`.
bool take_if(ScanState& state, TextStreams& io, std::uint8_t expected) {
  if (state.current_char != expected) return false;
  next_char(state, io);
  return true;
}

// The lower-case form of a letter or digit: a capital differs from its small letter only in bit
// 0x20, which the small letters and the digits have set.
char lower_case(std::uint8_t letter_or_digit) {
  return static_cast<char>(letter_or_digit | 0x20);
}

// A letter is current. The word keeps its first 10 characters, folded to lower case and blank
// padded; the rest is read and dropped. A word ends within its line: a line end ends it.
void scan_word(ScanState& state, TextStreams& io, SymbolRecord& record) {
  Word10& word = state.word;
  word.fill(' ');
  std::size_t length = 0;
  do {
    if (length < word.size()) word[length] = lower_case(state.current_char);
    ++length;
    next_char(state, io);
  } while (is_identifier_char(state.current_char));
  state.symbol = keyword_or_ident(word);
  record.text = {word.data(), std::min(length, word.size())};
  record.reserved = state.symbol != Symbol::ident;
}

// The opening quote is current. A doubled quote stands for one quote; everything else, line ends
// included, is taken as it comes, and characters past the 79th are dropped. A literal over
// several lines has its spelling from the lines the line reader carried for it.
void scan_quoted_literal(ScanState& state, TextStreams& io, SymbolRecord& record) {
  if (state.found.wanted) {
    state.carry_from = state.column;
    state.carried_length = 0;
  }
  int count = 0;
  auto keep = [&state, &count](std::uint8_t c) {
    if (count < max_string_length) {
      state.string_text[static_cast<std::size_t>(count++)] = static_cast<char>(c);
    }
  };
  for (;;) {
    next_char(state, io);  // past the opening quote, or past the second quote of a doubled one
    while (state.current_char != quote && !io.run_ended) {
      keep(state.current_char);
      next_char(state, io);
    }
    next_char(state, io);
    if (state.current_char != quote || io.run_ended) break;
    keep(quote);
  }
  state.carry_from = 0;
  if (io.run_ended) {
    state.left_open = LeftOpen::string;
    return;
  }
  if (state.carried_length != 0 && carry_positions(state, io, 1, state.column - 1)) {
    record.spelling = {reinterpret_cast<const char*>(state.carried.elements),
                       static_cast<std::size_t>(state.carried_length)};
  }
  record.text = {state.string_text.data(), static_cast<std::size_t>(count)};
  if (count == 0) {
    mark_error(state, io, empty_string);
    state.symbol = Symbol::charcon;
    state.int_value = 0;
  } else if (count == 1) {
    state.symbol = Symbol::charcon;
    state.int_value = static_cast<unsigned char>(state.string_text[0]);
  } else {
    state.symbol = Symbol::stringt;
    state.int_value = count;
  }
}

// "(*" has been read and the '*' is current; it cannot also close the comment. Ends after "*)".
void skip_comment(ScanState& state, TextStreams& io) {
  next_char(state, io);
  do {
    while (state.current_char != '*' && !io.run_ended) next_char(state, io);
    next_char(state, io);
  } while (state.current_char != ')' && !io.run_ended);
  if (io.run_ended) {
    state.left_open = LeftOpen::comment;
    return;
  }
  next_char(state, io);
}

// Classifies current_char and scans what it begins. False when it began no symbol: a comment or
// an illegal character was passed over.
bool scan_one(ScanState& state, TextStreams& io, SymbolRecord& record) {
  switch (char_class(state.current_char)) {
    case CharClass::letter:
      scan_word(state, io, record);
      return true;
    case CharClass::digit:
      scan_number(state, io);
      return true;
    case CharClass::colon:
      next_char(state, io);
      state.symbol = take_if(state, io, '=') ? Symbol::becomes : Symbol::colon;
      return true;
    case CharClass::less:
      next_char(state, io);
      state.symbol = take_if(state, io, '=')   ? Symbol::leg
                     : take_if(state, io, '>') ? Symbol::neg
                                               : Symbol::lss;
      return true;
    case CharClass::greater:
      next_char(state, io);
      state.symbol = take_if(state, io, '=') ? Symbol::geg : Symbol::gtr;
      return true;
    case CharClass::period:
      next_char(state, io);
      state.symbol = take_if(state, io, '.') ? Symbol::colon : Symbol::period;
      return true;
    case CharClass::quote:
      scan_quoted_literal(state, io, record);
      return true;
    case CharClass::left_paren:
      next_char(state, io);
      if (state.current_char == '*') {
        skip_comment(state, io);
        return false;
      }
      state.symbol = Symbol::lparent;
      return true;
    case CharClass::special:
      state.symbol = special_symbols[state.current_char];
      next_char(state, io);
      return true;
    case CharClass::illegal:
    case CharClass::skipped:  // never here: skipped before the call
      break;
  }
  mark_error(state, io, illegal_character);
  next_char(state, io);
  return false;
}

// Skips blanks, line ends and control characters.
void skip_blanks(ScanState& state, TextStreams& io) {
  while (char_class(state.current_char) == CharClass::skipped && !io.run_ended) {
    next_char(state, io);
  }
}

// Only a literal has values: the state keeps the last literal's, which another symbol's record
// would carry without meaning.
void set_values(const ScanState& state, SymbolRecord& record) {
  const Symbol symbol = state.symbol;
  const bool literal = symbol == Symbol::intcon || symbol == Symbol::realcon ||
                       symbol == Symbol::charcon || symbol == Symbol::stringt;
  record.symbol = symbol;
  record.int_value = literal ? state.int_value : 0;
  record.real_value = symbol == Symbol::realcon ? state.real_value : 0.0;
}

}  // namespace

Step scan_step(ScanState& state, TextStreams& io) {
  clear_found(state.found);
  skip_blanks(state, io);
  if (io.run_ended) return Step::ended;
  // The ':' that stands for the second period of ".." begins at the first.
  const std::int32_t first_column = state.range_follows ? state.column - 1 : state.column;
  state.range_follows = false;
  SymbolRecord& record = symbol_record(state.found);
  record.first = place_of(state, first_column);
  const bool found = scan_one(state, io, record);
  if (io.run_ended) return Step::ended;
  if (!found) return Step::passed_over;

  write_statement(io, listed_names[static_cast<std::size_t>(state.symbol)]);
  if (!checked(io)) return Step::ended;
  if (state.found.wanted) {
    // current_char is the first after the symbol, on its last character's line; after a number
    // followed by "..", the first period lies between them.
    record.last = place_of(state, state.column - (state.range_follows ? 2 : 1));
    record.end_offset = record.last.offset + 1;
    set_values(state, record);
    if (record.spelling.empty()) {
      const std::int32_t length = record.last.column - first_column + 1;
      record.spelling = {
          reinterpret_cast<const char*>(state.line_buffer.elements) + first_column - 1,
          static_cast<std::size_t>(length)};
    }
    // A step's marks are those of its number or its empty literal.
    for (int m = 0; m < state.found.mark_count; ++m) {
      MarkRecord& mark = held<MarkRecord>(state.found.marks[static_cast<std::size_t>(m)]);
      mark.first = record.first;
      mark.last = record.last;
      mark.end_offset = record.end_offset;
      mark.marks_next_symbol = true;
    }
    state.found.has_symbol = true;
  }
  return Step::symbol;
}

void scan_source(ScanState& state, TextStreams& io) {
  start_listing(state);
  run_scan(state, io, [](const FoundRecords& /*found*/) { return true; });
}

}  // namespace pascals
