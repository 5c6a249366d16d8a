#include "scanner/vocabulary.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_run.h"

namespace pascals {
namespace {

using testing::found_symbols;

std::string name_of(Symbol symbol) {
  return std::string(symbol_name_text(symbol));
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

// The vocabulary as the documents count it (docs/library.md, docs/page.md): a symbol added to
// the list fails here first, so that its counts are seen to and told.
TEST(Vocabulary, CountsAndOrderAreThoseTheDocumentsGive) {
  EXPECT_EQ(symbol_count, 51);
  EXPECT_EQ(name_of(Symbol::intcon), "intcon");
  EXPECT_EQ(static_cast<int>(Symbol::thensy), 50);
  std::string words;
  for (const Word10& word : keyword_table) words += word_of(word) + " ";
  EXPECT_EQ(keyword_count, 27);
  EXPECT_EQ(words,
            "and array begin case const div do downto else end for function if mod not of or "
            "procedure program record repeat then to type until var while ");
  std::string characters;
  for (const auto& [character, symbol] : vocabulary_detail::special_characters) {
    characters += std::string(character) + name_of(symbol) + " ";
  }
  EXPECT_EQ(characters,
            "+plus -minus *times /rdiv &andsy =egl #neg (lparent )rparent [lbrack ]rbrack "
            ",comma ;semicolon ");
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

// Every character alone scans to what the symbol list spells with it: a letter to ident, a
// digit to intcon, a blank or control character to nothing, a character that is a symbol's
// spelling to that symbol, and anything else to mark 24.
TEST(Vocabulary, EveryCharacterAloneScansToWhatTheSymbolListSpells) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<char>(code);
    if (c == '\'') continue;  // a literal that never closes: the scanner tests' cases
    std::string expected = code <= ' ' ? "" : "^24";
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) expected = "ident";
    if (c >= '0' && c <= '9') expected = "intcon";
    for (int s = 0; s < symbol_count; ++s) {
      const auto symbol = static_cast<Symbol>(s);
      if (symbol_spelling(symbol) == std::string_view(&c, 1) ||
          symbol_other_spelling(symbol) == std::string_view(&c, 1)) {
        expected = name_of(symbol);
      }
    }
    EXPECT_EQ(found_symbols(std::string(1, c)), expected) << code;
  }
}

}  // namespace
}  // namespace pascals
