#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <span>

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
bool take_if(Cursor& cursor, std::uint8_t expected) {
  if (cursor.current_char != expected) return false;
  next_char(cursor);
  return true;
}

// The reserved word's symbol, or ident: a binary search of keyword_table, with both tests made
// in every round, over the positions whose words begin with the word's letter (as the order of
// the table puts them together). Each round waits for the one before, so the few rounds this
// leaves make the search cheap.
Symbol keyword_or_ident(const WordKey& key, std::uint8_t initial) {
  const KeywordRange range = keyword_ranges[static_cast<std::size_t>(initial - 'a')];
  int low = range.first;
  int high = range.last;
  int mid = 0;
  if (low > high) return Symbol::ident;
  do {
    mid = (low + high) / 2;
    const int order = compare_keys(key, keyword_keys[static_cast<std::size_t>(mid - 1)]);
    high = order <= 0 ? mid - 1 : high;
    low = order >= 0 ? mid + 1 : low;
  } while (low <= high);
  return low - 1 > high ? keyword_symbols[static_cast<std::size_t>(mid - 1)] : Symbol::ident;
}

// The bytes of a key that a word of each length 0..10 keeps.
constexpr std::array<WordKey, word_length + 1> kept_bytes = [] {
  std::array<WordKey, word_length + 1> masks{};
  for (std::size_t kept = 0; kept < masks.size(); ++kept) {
    Word10 word{};
    for (std::size_t i = 0; i < kept; ++i) word[i] = '\xFF';
    masks[kept] = word_key(word);
  }
  return masks;
}();

// The key of the word that keeps the first `kept` (1..10) of the characters at `first`, folded to
// lower case and blank padded. All ten are read: the line buffer has room after its last position.
// A letter or digit and its lower-case form differ at most in bit 0x20, which a blank has too, so
// setting that bit in every byte folds the kept characters and, once the rest are cleared, pads.
WordKey folded_key(const std::uint8_t* first, std::size_t kept) {
  assert(kept >= 1 && kept <= word_length);
  WordKey key = key_at(first);
  key.head = (key.head & kept_bytes[kept].head) | 0x2020'2020'2020'2020;
  key.tail = static_cast<std::uint16_t>((key.tail & kept_bytes[kept].tail) | 0x2020);
  return key;
}

// A letter is current. The word keeps its first 10 characters, folded to lower case and blank
// padded, formed as its key for the keyword search.
void scan_word(Cursor& cursor) {
  ScanState& state = cursor.state;
  const std::span<const std::uint8_t> characters =
      take_run(cursor, [](std::uint8_t c) { return is_identifier_char(c); });
  const std::size_t kept = std::min(characters.size(), std::size_t{word_length});
  const WordKey key = folded_key(characters.data(), kept);
  state.word = key_word(key);
  state.symbol = keyword_or_ident(key, static_cast<std::uint8_t>(state.word[0]));
  state.record.text = {state.word.data(), kept};
  state.record.reserved = state.symbol != Symbol::ident;
}

// The opening quote is current. A doubled quote stands for one quote; everything else, line ends
// included, is taken as it comes, and characters past the 79th are dropped.
void scan_quoted_literal(Cursor& cursor) {
  ScanState& state = cursor.state;
  const TextStreams& io = cursor.io;
  int count = 0;
  auto keep = [&](std::uint8_t c) {
    if (count < max_string_length) {
      state.string_text[static_cast<std::size_t>(count++)] = static_cast<char>(c);
    }
  };
  state.comment_or_string_open = true;
  for (;;) {
    next_char(cursor);  // past the opening quote, or past the second quote of a doubled one
    while (cursor.current_char != quote && !io.run_ended) {
      keep(cursor.current_char);
      next_char(cursor);
    }
    next_char(cursor);
    if (cursor.current_char != quote || io.run_ended) break;
    keep(quote);
  }
  state.comment_or_string_open = false;
  if (io.run_ended) return;  // cut off by the end of the source

  state.record.text = {state.string_text.data(), static_cast<std::size_t>(count)};
  if (count == 0) {
    mark_error(cursor, empty_string);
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
void skip_comment(Cursor& cursor) {
  cursor.state.comment_or_string_open = true;
  next_char(cursor);
  do {
    next_char_while(cursor, [](std::uint8_t c) { return c != '*'; });
    next_char(cursor);
  } while (cursor.current_char != ')' && !cursor.io.run_ended);
  cursor.state.comment_or_string_open = false;
  next_char(cursor);
}

// The number scanner is reached through the state, so that the cursor stays this file's own:
// saved for it, and loaded after.
void scan_number(Cursor& cursor) {
  save(cursor);
  scan_number(cursor.state, cursor.io);
  load(cursor);
}

// Classifies current_char and scans what it begins. False when it began no symbol: a comment or
// an illegal character was passed over.
bool scan_one(Cursor& cursor) {
  ScanState& state = cursor.state;
  switch (char_class(cursor.current_char)) {
    case CharClass::letter:
      scan_word(cursor);
      return true;
    case CharClass::digit:
      scan_number(cursor);
      return true;
    case CharClass::colon:
      next_char(cursor);
      state.symbol = take_if(cursor, '=') ? Symbol::becomes : Symbol::colon;
      return true;
    case CharClass::less:
      next_char(cursor);
      state.symbol = take_if(cursor, '=')   ? Symbol::leg
                     : take_if(cursor, '>') ? Symbol::neg
                                            : Symbol::lss;
      return true;
    case CharClass::greater:
      next_char(cursor);
      state.symbol = take_if(cursor, '=') ? Symbol::geg : Symbol::gtr;
      return true;
    case CharClass::period:
      next_char(cursor);
      state.symbol = take_if(cursor, '.') ? Symbol::colon : Symbol::period;
      return true;
    case CharClass::quote:
      scan_quoted_literal(cursor);
      return true;
    case CharClass::left_paren:
      next_char(cursor);
      if (cursor.current_char == '*') {
        skip_comment(cursor);
        return false;
      }
      state.symbol = Symbol::lparent;
      return true;
    case CharClass::special:
      state.symbol = special_symbols[cursor.current_char];
      next_char(cursor);
      return true;
    case CharClass::illegal:
    case CharClass::skipped:  // never here: skipped before the call
      break;
  }
  mark_error(cursor, illegal_character);
  next_char(cursor);
  return false;
}

// Skips blanks, line ends and control characters.
void skip_blanks(Cursor& cursor) {
  next_char_while(cursor, [](std::uint8_t c) { return char_class(c) == CharClass::skipped; });
}

// Finds the next symbol and its places; false when the run ended first.
bool find_symbol(Cursor& cursor) {
  ScanState& state = cursor.state;
  std::int32_t first_column = 0;
  do {
    skip_blanks(cursor);
    if (cursor.io.run_ended) return false;
    // The ':' that stands for the second period of ".." begins at the first.
    first_column = state.range_follows ? cursor.column - 1 : cursor.column;
    state.range_follows = false;
    state.record.first = place_of(state, first_column);
    state.record.text = {};
    state.record.reserved = false;
  } while (!scan_one(cursor));
  if (cursor.io.run_ended) return false;
  // current_char is the first after the symbol, on its last character's line; after a number
  // followed by "..", the first period lies between them.
  state.record.last = place_of(state, cursor.column - (state.range_follows ? 2 : 1));
  return true;
}

// Completes the record of the symbol just scanned, whose places and kept text are filled. Only
// a literal has values: the state keeps the last literal's, which another symbol's record would
// carry without meaning.
const SymbolRecord& completed_record(ScanState& state) {
  SymbolRecord& record = state.record;
  const Symbol symbol = state.symbol;
  const bool literal = symbol == Symbol::intcon || symbol == Symbol::realcon ||
                       symbol == Symbol::charcon || symbol == Symbol::stringt;
  record.symbol = symbol;
  record.end_offset = record.last.offset + 1;
  record.int_value = literal ? state.int_value : 0;
  record.real_value = symbol == Symbol::realcon ? state.real_value : 0.0;
  return record;
}

// scan_symbol on the cursor.
bool scan_symbol(Cursor& cursor) {
  ScanState& state = cursor.state;
  TextStreams& io = cursor.io;
  if (!find_symbol(cursor)) return false;
  write_statement(io, listed_names[static_cast<std::size_t>(state.symbol)]);
  if (!checked(io)) return false;
  if (state.records.symbol != nullptr) {
    state.records.symbol(state.records.context, completed_record(state));
  }
  return true;
}

}  // namespace

bool scan_symbol(ScanState& state, TextStreams& io) {
  Cursor cursor = cursor_of(state, io);
  const bool scanned = scan_symbol(cursor);
  save(cursor);
  return scanned;
}

void scan_source(ScanState& state, TextStreams& io) {
  init_vocabulary(state);
  Cursor cursor = cursor_of(state, io);
  while (scan_symbol(cursor)) {
  }
  save(cursor);
}

}  // namespace pascals
