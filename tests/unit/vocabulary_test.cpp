#include "scanner/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "scanner/char_classes.h"
#include "support/memory_run.h"

namespace pascals {
namespace {

using testing::found_symbols;

std::string name_of(Symbol symbol) {
  return std::string(name_text(symbol_names[static_cast<std::size_t>(symbol)]));
}

std::string word_of(const Word10& word) {
  const std::string text(word.begin(), word.end());
  return text.substr(0, text.find(' '));
}

// The symbol whose printed name is `name`, found by its name alone.
Symbol symbol_named(const std::string& name) {
  for (int s = 0; s < symbol_count; ++s) {
    if (name_of(static_cast<Symbol>(s)) == name) return static_cast<Symbol>(s);
  }
  ADD_FAILURE() << "no symbol is named " << name;
  return Symbol::intcon;
}

bool is_lower_word(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

TEST(Vocabulary, SymbolNamesAreDistinctLowerCaseWordsPaddedWithNul) {
  std::set<std::string> names;
  for (const SymbolName& entry : symbol_names) {
    const std::string name(name_text(entry));
    EXPECT_TRUE(is_lower_word(name)) << name;
    EXPECT_TRUE(std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(name.size()), entry.end(),
                            [](char c) { return c == '\0'; }))
        << name;
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
  }
}

// The keyword search needs the words in strictly ascending order, whole padded words compared by
// unsigned code, so that the blank sorts first ("do" before "downto").
TEST(Vocabulary, ReservedWordsAscendAndEachHasASymbolOfItsOwnNamedAfterIt) {
  std::set<Symbol> symbols;
  for (std::size_t k = 0; k < keyword_table.size(); ++k) {
    const std::string word = word_of(keyword_table[k]);
    EXPECT_TRUE(is_lower_word(word)) << k;
    EXPECT_EQ(std::string(keyword_table[k].begin(), keyword_table[k].end()),
              word + std::string(word_length - word.size(), ' '))
        << word;
    if (k > 0) {
      const auto as_unsigned = [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
      };
      EXPECT_TRUE(std::lexicographical_compare(keyword_table[k - 1].begin(),
                                               keyword_table[k - 1].end(), keyword_table[k].begin(),
                                               keyword_table[k].end(), as_unsigned))
          << word_of(keyword_table[k - 1]) << " before " << word;
    }
    // A symbol's name holds the first eight letters of its word: "idiv", "procedursy".
    const Symbol symbol = keyword_symbols[k];
    EXPECT_NE(name_of(symbol).find(word.substr(0, 8)), std::string::npos) << word;
    EXPECT_NE(symbol, Symbol::ident) << word;
    EXPECT_TRUE(symbols.insert(symbol).second) << word << " shares its symbol";
  }
}

TEST(Vocabulary, EveryReservedWordScansToTheNameOfItsSymbolAndANearMissToIdent) {
  for (std::size_t k = 0; k < keyword_table.size(); ++k) {
    const std::string word = word_of(keyword_table[k]);
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    const std::string names = found_symbols(word + " " + upper + " " + word + "x");
    const std::string name = names.substr(0, names.find(' '));
    EXPECT_EQ(symbol_named(name), keyword_symbols[k]) << word;
    EXPECT_EQ(names, name + " " + name + " ident") << word;
  }
}

// Every character alone scans as its class says; a one-character symbol is the one
// special_symbols holds for it, and only those characters have an entry there.
TEST(Vocabulary, EveryCharacterAloneScansAsItsClassSays) {
  std::set<Symbol> specials;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<char>(code);
    const Symbol special = special_symbols[static_cast<std::size_t>(code)];
    const CharClass cls = char_classes[static_cast<std::size_t>(code)];
    const bool has_entry = cls == CharClass::special || cls == CharClass::left_paren;
    EXPECT_EQ(special != Symbol::intcon, has_entry) << code;
    if (has_entry) {
      EXPECT_TRUE(specials.insert(special).second) << code;
    }
    std::string expected;
    switch (cls) {
      case CharClass::letter:
        expected = "ident";
        break;
      case CharClass::digit:
        expected = "intcon";
        break;
      case CharClass::skipped:
        break;
      case CharClass::colon:
        expected = "colon";
        break;
      case CharClass::less:
        expected = "lss";
        break;
      case CharClass::greater:
        expected = "gtr";
        break;
      case CharClass::period:
        expected = "period";
        break;
      case CharClass::quote:
        continue;  // a literal that never closes: the scanner tests' cases
      case CharClass::left_paren:
      case CharClass::special:
        expected = name_of(special);
        break;
      case CharClass::illegal:
        expected = "^24";
        break;
    }
    EXPECT_EQ(found_symbols(std::string(1, c)), expected) << code;
  }
}

// The run starts from these fields whatever they held, so a run after init_vocabulary lists a
// source as a fresh one does, marks included.
TEST(Vocabulary, InitGivesTheLineReaderItsStart) {
  const std::string source = "a $ b\r\n$ c\r\n";
  testing::MemoryRun fresh(source);
  ASSERT_EQ(fresh.scan_to_end(), 0);
  testing::MemoryRun run(source);
  run.state.line_number = 7;
  run.state.line_length = 3;
  run.state.column = 1;
  run.state.current_char = 'x';
  run.state.error_column = 9;
  run.state.reported_errors.set(21);
  init_vocabulary(run.state);
  EXPECT_TRUE(run.state.reported_errors.none());
  ASSERT_EQ(run.scan_to_end(), 0);
  EXPECT_EQ(run.output(), fresh.output());
}

}  // namespace
}  // namespace pascals
