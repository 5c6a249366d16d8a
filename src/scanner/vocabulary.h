#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "state/scan_state.h"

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

// The reserved words, in ascending order of their padded 10-character form.
inline constexpr Keyword keywords[keyword_count] = {
    {"and", Symbol::andsy},         {"array", Symbol::arraysy},   {"begin", Symbol::beginsy},
    {"case", Symbol::casesy},       {"const", Symbol::constsy},   {"div", Symbol::idiv},
    {"do", Symbol::dosy},           {"downto", Symbol::downtosy}, {"else", Symbol::elsesy},
    {"end", Symbol::endsy},         {"for", Symbol::forsy},       {"function", Symbol::functionsy},
    {"if", Symbol::ifsy},           {"mod", Symbol::imod},        {"not", Symbol::notsy},
    {"of", Symbol::ofsy},           {"or", Symbol::orsy},         {"procedure", Symbol::procedursy},
    {"program", Symbol::programsy}, {"record", Symbol::recordsy}, {"repeat", Symbol::repeatsy},
    {"then", Symbol::thensy},       {"to", Symbol::tosy},         {"type", Symbol::typesy},
    {"until", Symbol::untilsy},     {"var", Symbol::varsy},       {"while", Symbol::whilesy},
};

// The characters that are one-character symbols on their own. '(' may also open a comment, so
// the scanner decides it by a rule of its own.
inline constexpr std::pair<char, Symbol> special_characters[] = {
    {'#', Symbol::neg},    {'&', Symbol::andsy},     {'(', Symbol::lparent}, {')', Symbol::rparent},
    {'*', Symbol::times},  {'+', Symbol::plus},      {',', Symbol::comma},   {'-', Symbol::minus},
    {'/', Symbol::rdiv},   {';', Symbol::semicolon}, {'=', Symbol::egl},     {'[', Symbol::lbrack},
    {']', Symbol::rbrack},
};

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

// The symbol of each one-character symbol; every other entry is intcon and never consulted.
inline constexpr std::array<Symbol, 256> special_symbols = [] {
  std::array<Symbol, 256> table{};
  for (const auto& [character, symbol] : vocabulary_detail::special_characters) {
    table[static_cast<unsigned char>(character)] = symbol;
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
