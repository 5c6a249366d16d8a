#include "driver/run_end.h"
#include "io/console_output.h"
#include "listing/listing.h"
#include "scanner/char_classes.h"
#include "scanner/scanner.h"
#include "scanner/vocabulary.h"

namespace pascals {

namespace {

constexpr int illegal_character = 24;
constexpr int empty_string = 38;
constexpr std::uint8_t quote = '\'';

// Steps past current_char if it is `expected`.
bool take_if(ScanState& state, TextStreams& io, std::uint8_t expected) {
  if (state.current_char != expected) return false;
  next_char(state, io);
  return true;
}

Symbol keyword_or_ident(const Word10& word) {
  int low = 1;
  int high = keyword_count;
  int mid = 0;
  do {
    mid = (low + high) / 2;
    const int order = compare_words(word, keyword_table[static_cast<std::size_t>(mid - 1)]);
    if (order <= 0) high = mid - 1;
    if (order >= 0) low = mid + 1;
  } while (low <= high);
  // Only a round that found the word equal moves both bounds past mid.
  return low - 1 > high ? keyword_symbols[static_cast<std::size_t>(mid - 1)] : Symbol::ident;
}

// A letter is current. The word keeps its first 10 characters, folded to lower case.
void scan_word(ScanState& state, TextStreams& io) {
  state.word.fill(' ');
  int count = 0;
  do {
    if (count < word_length) {
      const std::uint8_t c = state.current_char;
      state.word[static_cast<std::size_t>(count++)] =
          static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    next_char(state, io);
  } while (is_identifier_char(state.current_char));
  state.symbol = keyword_or_ident(state.word);
}

// The opening quote is current. A doubled quote stands for one quote; everything else, line ends
// included, is taken as it comes, and characters past the 79th are dropped.
void scan_quoted_literal(ScanState& state, TextStreams& io) {
  int count = 0;
  auto keep = [&](std::uint8_t c) {
    if (count < max_string_length) {
      state.string_text[static_cast<std::size_t>(count++)] = static_cast<char>(c);
    }
  };
  for (;;) {
    next_char(state, io);  // past the opening quote, or past the second quote of a doubled one
    while (state.current_char != quote) {
      keep(state.current_char);
      next_char(state, io);
    }
    next_char(state, io);
    if (state.current_char != quote) break;
    keep(quote);
  }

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
  for (;;) {
    if (state.current_char == '*') {
      next_char(state, io);
      if (state.current_char == ')') break;
    } else {
      next_char(state, io);
    }
  }
  next_char(state, io);
}

// Classifies current_char and scans what it begins. False when it began no symbol: a comment or
// an illegal character was passed over.
bool scan_one(ScanState& state, TextStreams& io) {
  switch (char_class(state.current_char)) {
    case CharClass::letter:
      scan_word(state, io);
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
      scan_quoted_literal(state, io);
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

}  // namespace

void scan_symbol(ScanState& state, TextStreams& io) {
  do {
    while (char_class(state.current_char) == CharClass::skipped) next_char(state, io);
  } while (!scan_one(state, io));
  write_symbol_name(io, symbol_name(state.symbol));
  write_char(io, ' ');
  end_checked_statement(io);
}

}  // namespace pascals
