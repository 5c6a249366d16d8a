#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "state/scan_state.h"
#include "state/symbol.h"

// The fixed vocabulary of the scanner, held as constant data.
namespace pascals {

inline constexpr int keyword_count = 27;

namespace vocabulary_detail {

constexpr Word10 padded_word(std::string_view text) {
  Word10 word{};
  word.fill(' ');
  std::copy(text.begin(), text.end(), word.begin());
  return word;
}

struct Keyword {
  std::string_view text;
  Symbol symbol;
};

// The reserved words in ascending order of their padded 10-character form.
inline constexpr std::array<Keyword, keyword_count> keywords{{
    {"and", Symbol::andsy},         {"array", Symbol::arraysy},   {"begin", Symbol::beginsy},
    {"case", Symbol::casesy},       {"const", Symbol::constsy},   {"div", Symbol::idiv},
    {"do", Symbol::dosy},           {"downto", Symbol::downtosy}, {"else", Symbol::elsesy},
    {"end", Symbol::endsy},         {"for", Symbol::forsy},       {"function", Symbol::functionsy},
    {"if", Symbol::ifsy},           {"mod", Symbol::imod},        {"not", Symbol::notsy},
    {"of", Symbol::ofsy},           {"or", Symbol::orsy},         {"procedure", Symbol::procedursy},
    {"program", Symbol::programsy}, {"record", Symbol::recordsy}, {"repeat", Symbol::repeatsy},
    {"then", Symbol::thensy},       {"to", Symbol::tosy},         {"type", Symbol::typesy},
    {"until", Symbol::untilsy},     {"var", Symbol::varsy},       {"while", Symbol::whilesy},
}};

constexpr std::array<SymbolName, symbol_count> make_symbol_names() {
  std::array<SymbolName, symbol_count> table{};
  for (std::size_t s = 0; s < table.size(); ++s) {
    const std::string_view name = symbol_name_texts[s];
    std::copy(name.begin(), name.end(), table[s].begin());  // the rest stays NUL
  }
  return table;
}

// The characters that are one-character symbols on their own. '(' may also open a comment, so
// the scanner decides it by a rule of its own.
inline constexpr std::pair<char, Symbol> special_characters[] = {
    {'#', Symbol::neg},    {'&', Symbol::andsy},     {'(', Symbol::lparent}, {')', Symbol::rparent},
    {'*', Symbol::times},  {'+', Symbol::plus},      {',', Symbol::comma},   {'-', Symbol::minus},
    {'/', Symbol::rdiv},   {';', Symbol::semicolon}, {'=', Symbol::egl},     {'[', Symbol::lbrack},
    {']', Symbol::rbrack},
};

constexpr std::array<Symbol, 256> make_special_symbols() {
  std::array<Symbol, 256> table{};  // every other entry is intcon and never consulted
  for (const auto& [character, symbol] : special_characters) {
    table[static_cast<unsigned char>(character)] = symbol;
  }
  return table;
}

}  // namespace vocabulary_detail

// Position k (1..27) of the two keyword tables is element k - 1.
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

inline constexpr std::array<Symbol, 256> special_symbols =
    vocabulary_detail::make_special_symbols();

inline constexpr std::array<SymbolName, symbol_count> symbol_names =
    vocabulary_detail::make_symbol_names();

// A word as two numbers that order as the word does, character by character by unsigned code:
// its first 8 characters read big-endian, then its last 2.
struct WordKey {
  std::uint64_t head;
  std::uint16_t tail;
};

// The key of the ten bytes at `bytes`. Written out, the head is one load the compiler sees.
template <typename Byte>
constexpr WordKey key_at(const Byte* bytes) {
  const auto at = [bytes](std::size_t i, int shift) {
    return std::uint64_t{static_cast<unsigned char>(bytes[i])} << shift;
  };
  const std::uint64_t head =
      at(0, 56) | at(1, 48) | at(2, 40) | at(3, 32) | at(4, 24) | at(5, 16) | at(6, 8) | at(7, 0);
  return {head, static_cast<std::uint16_t>(at(8, 8) | at(9, 0))};
}

constexpr WordKey word_key(const Word10& word) {
  return key_at(word.data());
}

// The word whose key `key` is.
constexpr Word10 key_word(const WordKey& key) {
  Word10 word{};
  for (std::size_t i = 0; i < 8; ++i) word[i] = static_cast<char>(key.head >> (56 - 8 * i));
  word[8] = static_cast<char>(key.tail >> 8);
  word[9] = static_cast<char>(key.tail);
  return word;
}

// Without branches: which way the search goes differs from word to word.
constexpr int compare_keys(const WordKey& x, const WordKey& y) {
  const int heads = static_cast<int>(x.head > y.head) - static_cast<int>(x.head < y.head);
  const int tails = static_cast<int>(x.tail > y.tail) - static_cast<int>(x.tail < y.tail);
  return heads != 0 ? heads : tails;
}

// Compares whole words character by character by unsigned code: <0, 0 or >0. As two numbers a
// word, each comparison of the keyword search is a few instructions.
constexpr int compare_words(const Word10& a, const Word10& b) {
  return compare_keys(word_key(a), word_key(b));
}

// The keys of keyword_table, position for position.
inline constexpr std::array<WordKey, keyword_count> keyword_keys = [] {
  std::array<WordKey, keyword_count> keys{};
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = word_key(keyword_table[k]);
  return keys;
}();

// The positions of keyword_table (1..27) whose words begin with each lower-case letter, as a
// first and last position (last < first: none), so that the search looks only among them.
struct KeywordRange {
  std::uint8_t first;
  std::uint8_t last;
};

inline constexpr std::array<KeywordRange, 26> keyword_ranges = [] {
  std::array<KeywordRange, 26> ranges{};
  for (std::size_t letter = 0; letter < ranges.size(); ++letter) {
    const char initial = static_cast<char>('a' + letter);
    std::size_t first = 1;
    while (first <= keyword_table.size() && keyword_table[first - 1][0] < initial) ++first;
    std::size_t last = first - 1;
    while (last < keyword_table.size() && keyword_table[last][0] == initial) ++last;
    ranges[letter] = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last)};
  }
  return ranges;
}();

// The keyword search relies on keyword_table being in strictly ascending order of whole words.
static_assert([] {
  for (std::size_t k = 1; k < keyword_table.size(); ++k) {
    if (compare_words(keyword_table[k - 1], keyword_table[k]) >= 0) return false;
  }
  return true;
}());

// What the scanner writes for a symbol as one statement: its name and a blank, made from the one
// list of symbols, so that the statement goes out from where it lies.
inline constexpr std::string_view listed_names[] = {
#define PASCALS_LISTED_NAME(name, spelling, other) #name " ",
    // Each name and its blank are one literal, joined on purpose.
    PASCALS_SYMBOLS(PASCALS_LISTED_NAME)  // NOLINT(bugprone-suspicious-missing-comma)
#undef PASCALS_LISTED_NAME
};
static_assert([] {
  for (std::size_t s = 0; s < std::size(listed_names); ++s) {
    const std::string_view name = name_text(symbol_names[s]);
    if (listed_names[s].substr(0, name.size()) != name ||
        listed_names[s].substr(name.size()) != " ") {
      return false;
    }
  }
  return std::size(listed_names) == symbol_count;
}());

// The tables are constant data; this gives the line reader and the marks their starting state.
void init_vocabulary(ScanState& state);

}  // namespace pascals
