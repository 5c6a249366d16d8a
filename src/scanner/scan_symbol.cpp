#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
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
bool take_if(ScanState& state, TextStreams& io, std::uint8_t expected) {
  if (state.current_char != expected) return false;
  next_char(state, io);
  return true;
}

// The reserved word's symbol, or ident: a binary search for the last key whose head is at most
// the word's, without branches, then one comparison of the whole key.
Symbol keyword_or_ident(const Word10& word) {
  const WordKey key = word_key(word);
  std::size_t found = 0;
  for (std::size_t step = 16; step != 0; step /= 2) {
    const std::size_t probe = found + step;
    if (probe < keyword_keys.size() && keyword_keys[probe].head <= key.head) found = probe;
  }
  const WordKey& candidate = keyword_keys[found];
  return candidate.head == key.head && candidate.tail == key.tail ? keyword_symbols[found]
                                                                  : Symbol::ident;
}

// The bytes of an 8-byte block that come first in memory, `count` of them, as a mask.
constexpr std::uint64_t first_bytes(std::size_t count) {
  constexpr std::uint64_t all = ~std::uint64_t{0};
  if (count >= 8) return all;
  return std::endian::native == std::endian::little ? (std::uint64_t{1} << (8 * count)) - 1
                                                    : ~(all >> (8 * count));
}

// The first 10 characters of a run of letters and digits in line_buffer, folded to lower case and
// blank padded. The run is read as two 8-byte blocks, which the buffer's slack allows. Setting bit
// 5 (0x20) folds exactly: it lowers a capital letter and leaves small letters and digits alone.
// The padding blank is 0x20 too, so the word is just its kept bytes with that bit set everywhere.
Word10 folded_word(std::span<const std::uint8_t> characters) {
  static_assert(line_buffer_slack >= 16);
  constexpr std::uint64_t blanks = 0x2020202020202020;
  const std::size_t kept = std::min<std::size_t>(characters.size(), word_length);
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::memcpy(&head, characters.data(), sizeof head);
  std::memcpy(&tail, characters.data() + 8, sizeof tail);
  head = (head & first_bytes(kept)) | blanks;
  tail = (tail & first_bytes(kept > 8 ? kept - 8 : 0)) | blanks;
  Word10 word;
  std::memcpy(word.data(), &head, 8);
  std::memcpy(word.data() + 8, &tail, word_length - 8);
  return word;
}

// A letter is current. The word keeps its first 10 characters, folded to lower case.
void scan_word(ScanState& state) {
  state.word = folded_word(take_run(state, [](std::uint8_t c) { return is_identifier_char(c); }));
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
  do {
    next_char_while(state, io, [](std::uint8_t c) { return c != '*'; });
    next_char(state, io);
  } while (state.current_char != ')');
  next_char(state, io);
}

// Classifies current_char and scans what it begins. False when it began no symbol: a comment or
// an illegal character was passed over.
bool scan_one(ScanState& state, TextStreams& io) {
  switch (char_class(state.current_char)) {
    case CharClass::letter:
      scan_word(state);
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
    next_char_while(state, io, [](std::uint8_t c) { return char_class(c) == CharClass::skipped; });
  } while (!scan_one(state, io));
  write_statement(io, symbol_text(state.symbol));
  check_io(io);
}

}  // namespace pascals
