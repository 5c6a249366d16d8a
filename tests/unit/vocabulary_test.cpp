#include "scanner/vocabulary.h"

#include <gtest/gtest.h>

#include <string>

namespace pascals {
namespace {

std::string printed(const SymbolName& name) {
  return std::string(name.data(), std::find(name.begin(), name.end(), '\0'));
}

TEST(Vocabulary, EverySymbolPrintsItsNameInOrdinalOrder) {
  const char* expected[] = {
      "intcon",    "realcon", "charcon", "stringt",    "notsy",      "plus",     "minus",
      "times",     "idiv",    "rdiv",    "imod",       "andsy",      "orsy",     "egl",
      "neg",       "gtr",     "geg",     "lss",        "leg",        "lparent",  "rparent",
      "lbrack",    "rbrack",  "comma",   "semicolon",  "period",     "colon",    "becomes",
      "constsy",   "typesy",  "varsy",   "functionsy", "procedursy", "arraysy",  "recordsy",
      "programsy", "ident",   "beginsy", "ifsy",       "casesy",     "repeatsy", "whilesy",
      "forsy",     "endsy",   "elsesy",  "untilsy",    "ofsy",       "dosy",     "tosy",
      "downtosy",  "thensy"};
  static_assert(std::size(expected) == symbol_count);
  for (int s = 0; s < symbol_count; ++s) {
    EXPECT_EQ(printed(symbol_name(static_cast<Symbol>(s))), expected[s]) << "ordinal " << s;
  }
  // The ten-letter names fill their entries; the nine-letter ones have one NUL.
  EXPECT_EQ(std::count(symbol_name(Symbol::functionsy).begin(),
                       symbol_name(Symbol::functionsy).end(), '\0'),
            0);
  EXPECT_EQ(symbol_name(Symbol::semicolon)[9], '\0');
}

TEST(Vocabulary, KeywordTableHoldsPaddedWordsAtTheirPositions) {
  auto entry = [](int k) {
    return std::string(keyword_table[k - 1].begin(), keyword_table[k - 1].end());
  };
  EXPECT_EQ(entry(1), "and       ");
  EXPECT_EQ(entry(8), "downto    ");
  EXPECT_EQ(entry(18), "procedure ");
  EXPECT_EQ(entry(27), "while     ");
  EXPECT_EQ(keyword_symbols[18 - 1], Symbol::procedursy);
  EXPECT_EQ(keyword_symbols[6 - 1], Symbol::idiv);
  EXPECT_EQ(keyword_symbols[14 - 1], Symbol::imod);
}

TEST(Vocabulary, SpecialSymbolsHoldThirteenEntries) {
  const std::pair<char, Symbol> set[] = {
      {'#', Symbol::neg},       {'&', Symbol::andsy}, {'(', Symbol::lparent},
      {')', Symbol::rparent},   {'*', Symbol::times}, {'+', Symbol::plus},
      {',', Symbol::comma},     {'-', Symbol::minus}, {'/', Symbol::rdiv},
      {';', Symbol::semicolon}, {'=', Symbol::egl},   {'[', Symbol::lbrack},
      {']', Symbol::rbrack}};
  int others = 0;
  for (int code = 0; code < 256; ++code) {
    const auto it = std::find_if(std::begin(set), std::end(set), [code](const auto& e) {
      return static_cast<unsigned char>(e.first) == code;
    });
    if (it != std::end(set)) {
      EXPECT_EQ(special_symbols[static_cast<std::size_t>(code)], it->second) << code;
    } else {
      EXPECT_EQ(special_symbols[static_cast<std::size_t>(code)], Symbol::intcon) << code;
      ++others;
    }
  }
  EXPECT_EQ(others, 243);
}

TEST(Vocabulary, InitGivesTheLineReaderItsStart) {
  ScanState state;
  state.line_number = 7;
  state.line_length = 3;
  state.column = 2;
  state.current_char = 'x';
  state.error_column = 9;
  state.reported_errors.set(21);
  state.int_value = 5;
  init_vocabulary(state);
  EXPECT_EQ(state.line_number, 0);
  EXPECT_EQ(state.line_length, 0);
  EXPECT_EQ(state.column, 0);
  EXPECT_EQ(state.current_char, ' ');
  EXPECT_EQ(state.error_column, 0);
  EXPECT_TRUE(state.reported_errors.none());
  EXPECT_EQ(state.int_value, 5);  // not one of the six
}

TEST(Vocabulary, CompareWordsOrdersByUnsignedCode) {
  Word10 blank{};
  blank.fill(' ');
  Word10 high = blank;
  high[0] = static_cast<char>(0xE9);
  Word10 letter = blank;
  letter[0] = 'z';
  EXPECT_LT(compare_words(letter, high), 0);
  EXPECT_GT(compare_words(letter, blank), 0);
  EXPECT_EQ(compare_words(letter, letter), 0);
  // The last two characters decide when the first eight are equal.
  const Word10 ninth{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'z'};
  const Word10 tenth{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'j', 'a'};
  EXPECT_LT(compare_words(ninth, tenth), 0);
  EXPECT_GT(compare_words(tenth, ninth), 0);
}

}  // namespace
}  // namespace pascals
