#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "state/scan_state.h"

// The fixed vocabulary of the scanner, held as constant data made from the one list of symbols
// (include/pascals/symbols.h): a symbol spelled with letters is a reserved word, and one spelled
// with one character that begins no longer spelling is a one-character symbol.
namespace pascals {

namespace vocabulary_detail {

constexpr bool is_word(std::string_view spelling) {
  return !spelling.empty() && spelling[0] >= 'a' && spelling[0] <= 'z';
}

// Whether `character` alone stands for a symbol that no longer spelling begins with: ':', '<',
// '>' and '.' are decided by rules of their own.
constexpr bool is_one_character_symbol(char character) {
  bool alone = false;
  for (int s = 0; s < symbol_count; ++s) {
    for (const std::string_view spelling :
         {symbol_spelling(static_cast<Symbol>(s)), symbol_other_spelling(static_cast<Symbol>(s))}) {
      if (spelling.size() == 1 && spelling[0] == character) alone = true;
      if (spelling.size() > 1 && spelling[0] == character) return false;
    }
  }
  return alone;
}

// Each of the symbol list's spellings that passes `test`, with its symbol, in the list's order.
struct Spelled {
  std::string_view text;
  Symbol symbol;
};

template <typename Test>
constexpr int count_spelled(Test test) {
  int count = 0;
  for (int s = 0; s < symbol_count; ++s) {
    const auto symbol = static_cast<Symbol>(s);
    count +=
        (test(symbol_spelling(symbol)) ? 1 : 0) + (test(symbol_other_spelling(symbol)) ? 1 : 0);
  }
  return count;
}

template <std::size_t count, typename Test>
constexpr std::array<Spelled, count> all_spelled(Test test) {
  std::array<Spelled, count> found{};
  std::size_t next = 0;
  for (int s = 0; s < symbol_count; ++s) {
    const auto symbol = static_cast<Symbol>(s);
    for (const std::string_view spelling :
         {symbol_spelling(symbol), symbol_other_spelling(symbol)}) {
      if (test(spelling)) found[next++] = {spelling, symbol};
    }
  }
  return found;
}

constexpr bool spells_one_character_symbol(std::string_view spelling) {
  return spelling.size() == 1 && is_one_character_symbol(spelling[0]);
}

}  // namespace vocabulary_detail

inline constexpr int keyword_count = vocabulary_detail::count_spelled(vocabulary_detail::is_word);

namespace vocabulary_detail {

constexpr Word10 padded_word(std::string_view text) {
  Word10 word{};
  word.fill(' ');
  std::copy(text.begin(), text.end(), word.begin());
  return word;
}

// The reserved words, in ascending order of their padded 10-character form (which is their
// order as text: the blank sorts below every letter).
inline constexpr std::array<Spelled, keyword_count> keywords = [] {
  auto words = all_spelled<keyword_count>(is_word);
  std::sort(words.begin(), words.end(),
            [](const Spelled& a, const Spelled& b) { return a.text < b.text; });
  return words;
}();

// The characters that are one-character symbols on their own. '(' may also open a comment, so
// the scanner decides it by a rule of its own.
inline constexpr auto special_characters =
    all_spelled<count_spelled(spells_one_character_symbol)>(spells_one_character_symbol);

}  // namespace vocabulary_detail

// Position k (1..keyword_count) of the two keyword tables is element k - 1.
inline constexpr std::array<Word10, keyword_count> keyword_table = [] {
  std::array<Word10, keyword_count> table{};
  for (std::size_t k = 0; k < table.size(); ++k) {
    table[k] = vocabulary_detail::padded_word(vocabulary_detail::keywords[k].text);
  }
  return table;
}();

inline constexpr std::array<Symbol, keyword_count> keyword_symbols = [] {
  std::array<Symbol, keyword_count> table{};
  for (std::size_t k = 0; k < table.size(); ++k) table[k] = vocabulary_detail::keywords[k].symbol;
  return table;
}();

// The symbol of each one-character symbol; every other entry is intcon and never consulted.
inline constexpr std::array<Symbol, 256> special_symbols = [] {
  std::array<Symbol, 256> table{};
  for (const auto& [character, symbol] : vocabulary_detail::special_characters) {
    table[static_cast<unsigned char>(character[0])] = symbol;
  }
  return table;
}();

// Compares whole words character by character by unsigned code: <0, 0 or >0.
constexpr int compare_words(const Word10& a, const Word10& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// keyword_table is in strictly ascending order of whole words, so that the words of each initial
// stand together.
static_assert([] {
  for (std::size_t k = 1; k < keyword_table.size(); ++k) {
    if (compare_words(keyword_table[k - 1], keyword_table[k]) >= 0) return false;
  }
  return true;
}());

// The reserved word's symbol, or ident for any other word (lower case, blank padded).
Symbol keyword_or_ident(const Word10& word);

// What the scanner writes for a symbol as one statement: its name and a blank, made from the one
// list of symbols, so that the statement goes out from where it lies.
inline constexpr std::string_view listed_names[] = {
#define PASCALS_LISTED_NAME(name, spelling, other) #name " ",
    // Each name and its blank are one literal, joined on purpose.
    PASCALS_SYMBOLS(PASCALS_LISTED_NAME)  // NOLINT(bugprone-suspicious-missing-comma)
#undef PASCALS_LISTED_NAME
};

}  // namespace pascals
