#pragma once

#include <algorithm>
#include <array>
#include <bit>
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

// A word read as a big-endian number: its first 8 characters, then its last 2. Keys order as
// the words do, character by character by unsigned code.
struct WordKey {
  std::uint64_t head;
  std::uint16_t tail;
};

constexpr WordKey word_key(const Word10& word) {
  std::uint64_t head = 0;
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < 8; ++i) head = head << 8 | static_cast<unsigned char>(word[i]);
  } else {
    std::memcpy(&head, word.data(), sizeof head);
    head = __builtin_bswap64(head);
  }
  const auto tail = static_cast<std::uint16_t>(static_cast<unsigned char>(word[8]) << 8 |
                                               static_cast<unsigned char>(word[9]));
  return {head, tail};
}

// Compares whole words character by character by unsigned code: <0, 0 or >0.
constexpr int compare_words(const Word10& a, const Word10& b) {
  const WordKey x = word_key(a);
  const WordKey y = word_key(b);
  if (x.head != y.head) return x.head < y.head ? -1 : 1;
  return x.tail == y.tail ? 0 : (x.tail < y.tail ? -1 : 1);
}

// The keys of keyword_table, position for position.
inline constexpr std::array<WordKey, keyword_count> keyword_keys = [] {
  std::array<WordKey, keyword_count> keys{};
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = word_key(keyword_table[k]);
  return keys;
}();

// The keyword search relies on the keys being distinct in their first 8 characters already.
static_assert([] {
  for (std::size_t k = 1; k < keyword_keys.size(); ++k) {
    if (keyword_keys[k - 1].head >= keyword_keys[k].head) return false;
  }
  return true;
}());

// keyword_table is in strictly ascending order of whole words; keyword_keys follow it.
static_assert([] {
  for (std::size_t k = 1; k < keyword_table.size(); ++k) {
    if (compare_words(keyword_table[k - 1], keyword_table[k]) >= 0) return false;
  }
  return true;
}());

inline const SymbolName& symbol_name(Symbol symbol) {
  return symbol_names[static_cast<std::size_t>(symbol)];
}

// What the scanner writes for a symbol as one statement: its name and a blank.
struct SymbolText {
  std::array<char, word_length + 1> characters;
  std::uint8_t size;
};

inline constexpr std::array<SymbolText, symbol_count> symbol_texts = [] {
  std::array<SymbolText, symbol_count> texts{};
  for (std::size_t s = 0; s < texts.size(); ++s) {
    const std::string_view name = name_text(symbol_names[s]);
    std::copy(name.begin(), name.end(), texts[s].characters.begin());
    texts[s].characters[name.size()] = ' ';
    texts[s].size = static_cast<std::uint8_t>(name.size() + 1);
  }
  return texts;
}();

inline std::string_view symbol_text(Symbol symbol) {
  const SymbolText& text = symbol_texts[static_cast<std::size_t>(symbol)];
  return {text.characters.data(), text.size};
}

// The tables are constant data; this gives the line reader and the marks their starting state.
void init_vocabulary(ScanState& state);

}  // namespace pascals
