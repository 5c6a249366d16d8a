#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
  constexpr std::array<std::string_view, symbol_count> names{
#define PASCALS_NAME(name) #name,
      PASCALS_SYMBOLS(PASCALS_NAME)
#undef PASCALS_NAME
  };
  std::array<SymbolName, symbol_count> table{};
  for (std::size_t s = 0; s < names.size(); ++s) {
    std::copy(names[s].begin(), names[s].end(), table[s].begin());  // the rest stays NUL
  }
  return table;
}

constexpr std::array<Symbol, 256> make_special_symbols() {
  std::array<Symbol, 256> table{};  // every other entry is intcon and never consulted
  constexpr std::pair<char, Symbol> specials[] = {
      {'#', Symbol::neg},       {'&', Symbol::andsy}, {'(', Symbol::lparent},
      {')', Symbol::rparent},   {'*', Symbol::times}, {'+', Symbol::plus},
      {',', Symbol::comma},     {'-', Symbol::minus}, {'/', Symbol::rdiv},
      {';', Symbol::semicolon}, {'=', Symbol::egl},   {'[', Symbol::lbrack},
      {']', Symbol::rbrack},
  };
  for (const auto& [character, symbol] : specials) {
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

// Compares whole words character by character by unsigned code: <0, 0 or >0.
constexpr int compare_words(const Word10& a, const Word10& b) {
  if (!std::is_constant_evaluated()) {
    // The same order, read as big-endian integers: the first 8 characters, then the last 2.
    std::uint64_t a_head = 0;
    std::uint64_t b_head = 0;
    std::memcpy(&a_head, a.data(), 8);
    std::memcpy(&b_head, b.data(), 8);
    a_head = __builtin_bswap64(a_head);
    b_head = __builtin_bswap64(b_head);
    if (a_head != b_head) return a_head < b_head ? -1 : 1;
    const auto a_tail = static_cast<unsigned>(static_cast<unsigned char>(a[8]) << 8 |
                                              static_cast<unsigned char>(a[9]));
    const auto b_tail = static_cast<unsigned>(static_cast<unsigned char>(b[8]) << 8 |
                                              static_cast<unsigned char>(b[9]));
    return a_tail == b_tail ? 0 : (a_tail < b_tail ? -1 : 1);
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The binary search over keyword_table relies on this order.
static_assert([] {
  for (std::size_t k = 1; k < keyword_table.size(); ++k) {
    if (compare_words(keyword_table[k - 1], keyword_table[k]) >= 0) return false;
  }
  return true;
}());

inline const SymbolName& symbol_name(Symbol symbol) {
  return symbol_names[static_cast<std::size_t>(symbol)];
}

// The tables are constant data; this gives the line reader and the marks their starting state.
void init_vocabulary(ScanState& state);

}  // namespace pascals
