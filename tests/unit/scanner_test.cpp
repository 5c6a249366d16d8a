/*
 * Checks how source text turns into symbols: which symbol a spelling gives, what value or word is
 * stored with it, which marks are drawn and which character is left current. The table tests pass
 * a source either to found_symbols, which returns the whole scan as one string, or to a MemoryRun,
 * whose scan() moves on by one symbol and leaves the outcome in run.state. That state describes
 * the latest symbol, so it has to be read before the next scan().
 */
#include "scanner/scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner/vocabulary.h"
#include "support/case_name.h"
#include "support/memory_run.h"

namespace pascals {
namespace {

using testing::found_symbols;
using testing::MemoryRun;

// In names a space parts the symbols, ^24 is mark 24, and a bar is a line end passed on the way to
// a later symbol; an unclosed comment or literal leaves no bar.
struct NamesCase {
  const char* source;
  const char* names;  // what found_symbols gives
};

class ScannedNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(ScannedNames, AreFoundOnTheirLines) {
  EXPECT_EQ(found_symbols(GetParam().source), GetParam().names) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Words, ScannedNames,
    ::testing::Values(NamesCase{"BEGIN Begin begin Beginning", "beginsy beginsy beginsy ident"},
                      NamesCase{"program test;", "programsy ident semicolon"},
                      NamesCase{"abcdefghijklmno;", "ident semicolon"},
                      NamesCase{"procedure1 procedures procedure", "ident ident procedursy"},
                      NamesCase{"a1b2 function FUNCTION", "ident functionsy functionsy"},
                      NamesCase{"do downto to type then", "dosy downtosy tosy typesy thensy"},
                      NamesCase{"and array div mod not of or",
                                "andsy arraysy idiv imod notsy ofsy orsy"}),
    testing::NameFrom<&NamesCase::source>());

// A blank splits a compound, so ": =" is colon then egl, and =< is not a compound at all. Two dots
// read as a colon: 1..5 gives intcon colon intcon, and the ..= in 1..=2 gives becomes.
INSTANTIATE_TEST_SUITE_P(
    Operators, ScannedNames,
    ::testing::Values(
        NamesCase{"x:=y", "ident becomes ident"}, NamesCase{": =", "colon egl"},
        NamesCase{"<> # <= >= =< < >", "neg neg leg geg egl lss lss gtr"},
        NamesCase{"& + - * / , ; [ ] ( )",
                  "andsy plus minus times rdiv comma semicolon lbrack rbrack lparent rparent"},
        NamesCase{"a..b", "ident colon ident"}, NamesCase{"end.", "endsy period"},
        NamesCase{"(x)", "lparent ident rparent"}, NamesCase{"<\r\n=", "lss|egl"},
        NamesCase{"1..5", "intcon colon intcon"}, NamesCase{"1..=2", "intcon becomes intcon"}),
    testing::NameFrom<&NamesCase::source>());

// Comments do not nest: the first *) ends (* a (* b *) c *), which leaves c, * and ) as symbols.
// In (*) the star cannot also close the comment. Marks can be fewer than errors: eight bad
// characters in a row give two, and the second of two neighbouring '' draws no 38 though it still
// gives charcon.
INSTANTIATE_TEST_SUITE_P(
    CommentsAndErrors, ScannedNames,
    ::testing::Values(NamesCase{"(* note *) x", "ident"}, NamesCase{"(*) x *) y", "ident"},
                      NamesCase{"(**) z", "ident"},
                      NamesCase{"(* a (* b *) c *)", "ident times rparent"},
                      NamesCase{"(* one\r\ntwo\r\n*) x", "||ident"},
                      NamesCase{"a \r\n\r\n  \x01 \r\n\t b", "ident|||ident"},
                      NamesCase{"(* never closed\r\nx", ""}, NamesCase{"'never closed\r\nx", ""},
                      NamesCase{"$", "^24"}, NamesCase{"a!b", "ident ^24 ident"},
                      NamesCase{"\"%@\\^{}~", "^24 ^24"}, NamesCase{"?_`|\x7f\xc8\xff", "^24 ^24"},
                      NamesCase{"''", "^38 charcon"},
                      NamesCase{"x := '' '';", "ident becomes ^38 charcon charcon semicolon"}),
    testing::NameFrom<&NamesCase::source>());

// The meaning of int_value depends on the symbol: the character's code for charcon, 0 when the
// literal is empty, and the stored length for stringt.
struct LiteralCase {
  std::string source;
  Symbol symbol;
  std::int32_t int_value;
  std::string string_text;  // the stored characters, for stringt
};

class QuotedLiteral : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(QuotedLiteral, SetsSymbolAndAttributes) {
  const LiteralCase& c = GetParam();
  MemoryRun run(c.source);
  ASSERT_TRUE(run.scan());
  EXPECT_EQ(run.state.symbol, c.symbol);
  EXPECT_EQ(run.state.int_value, c.int_value);
  if (c.symbol == Symbol::stringt) {
    // The length comes from the case and not from the run, so a wrong int_value fails above
    // without steering this read.
    EXPECT_EQ(std::string(run.state.string_text.data(), static_cast<std::size_t>(c.int_value)),
              c.string_text);
  }
}

// Stored text stops at 79 characters: after 78 q's the first doubled quote supplies the 79th, and
// the second pair and the x are dropped. A CR LF inside a literal is stored as one newline, so a,
// line end, b has length 3.
INSTANTIATE_TEST_SUITE_P(Literals, QuotedLiteral,
                         ::testing::Values(LiteralCase{"'x'", Symbol::charcon, 120, ""},
                                           LiteralCase{"''''", Symbol::charcon, 39, ""},
                                           LiteralCase{"'\xe9'", Symbol::charcon, 233, ""},
                                           LiteralCase{"''", Symbol::charcon, 0, ""},
                                           LiteralCase{"'it''s'", Symbol::stringt, 4, "it's"},
                                           LiteralCase{"'a\r\nb'", Symbol::stringt, 3, "a\nb"},
                                           LiteralCase{"'" + std::string(100, 'q') + "'",
                                                       Symbol::stringt, 79, std::string(79, 'q')},
                                           LiteralCase{"'" + std::string(78, 'q') + "''''x'",
                                                       Symbol::stringt, 79,
                                                       std::string(78, 'q') + "'"}),
                         testing::NameFrom<&LiteralCase::source>());

struct WordCase {
  std::string source;
  std::string word;  // as stored: ten characters
  Symbol symbol;
  std::uint8_t next;  // current_char after the word
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in WordCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const WordCase& c, std::ostream* out) {
  *out << c.source;
}

class Word : public ::testing::TestWithParam<WordCase> {};

TEST_P(Word, KeepsTenFoldedCharactersAndConsumesTheRest) {
  const WordCase& c = GetParam();
  MemoryRun run(c.source);
  ASSERT_TRUE(run.scan());
  EXPECT_EQ(std::string(run.state.word.begin(), run.state.word.end()), c.word);
  EXPECT_EQ(run.state.symbol, c.symbol);
  EXPECT_EQ(run.state.current_char, c.next);
}

// Characters past the tenth are read but not stored, so after abcdefghijK the current character is
// the semicolon. At the end of the source it is 26, a CR LF arrives as one newline, and a tab as a
// blank.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Word,
    ::testing::Values(WordCase{"a", "a         ", Symbol::ident, 26},
                      WordCase{"Z9\r\n", "z9        ", Symbol::ident, '\n'},
                      WordCase{"ABCDEFGH;", "abcdefgh  ", Symbol::ident, ';'},
                      WordCase{"abcdefghI;", "abcdefghi ", Symbol::ident, ';'},
                      WordCase{"ABCDEFGHIJ;", "abcdefghij", Symbol::ident, ';'},
                      WordCase{"abcdefghijK;", "abcdefghij", Symbol::ident, ';'},
                      WordCase{"ABCdefghijKLMNO;", "abcdefghij", Symbol::ident, ';'},
                      WordCase{"x0123456789y ", "x012345678", Symbol::ident, ' '},
                      WordCase{"PROCEDURE(", "procedure ", Symbol::procedursy, '('},
                      WordCase{"Begin\tx", "begin     ", Symbol::beginsy, ' '}),
    testing::NameFrom<&WordCase::source>());

// Every reserved word in any case is found, and no word next to one is.
TEST(Scanner, FindsEveryReservedWordAndNoOtherWord) {
  // Takes the expected symbol from the keyword table, because a near miss can itself be reserved:
  // with "for" in the table, dropping its first letter leaves "or".
  const auto reserved = [](const std::string& text) {
    for (const auto& keyword : vocabulary_detail::keywords) {
      if (keyword.text == text) return keyword.symbol;
    }
    return Symbol::ident;
  };
  const auto scanned = [](const std::string& text) {
    MemoryRun run(text);
    EXPECT_TRUE(run.scan()) << text;
    return run.state.symbol;
  };
  for (const auto& keyword : vocabulary_detail::keywords) {
    const std::string text(keyword.text);
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(scanned(text), keyword.symbol) << text;
    EXPECT_EQ(scanned(upper), keyword.symbol) << upper;
    for (const std::string& near : {text + "a", text + "z", text + "0", text.substr(1),
                                    text.substr(0, text.size() - 1), "a" + text}) {
      // An identifier or reserved word is expected only of text that starts with a letter, so a
      // remainder that is empty or starts otherwise is passed over.
      if (near.empty() || near[0] < 'a') continue;
      EXPECT_EQ(scanned(near), reserved(near)) << near;
    }
  }
}

TEST(Scanner, LeavesTheCharacterAfterTheSymbolCurrent) {
  // The scanner must look at b to tell < from <= and <>, and that character then stays current for
  // the next scan.
  MemoryRun run("a<b");
  ASSERT_TRUE(run.scan());
  EXPECT_EQ(run.state.current_char, '<');
  ASSERT_TRUE(run.scan());
  EXPECT_EQ(run.state.symbol, Symbol::lss);
  EXPECT_EQ(run.state.current_char, 'b');
}

// The open literal gives no symbol: only ident and becomes are listed for the line, and the run
// still completes and returns 0.
TEST(Scanner, UnterminatedLiteralEndsTheRunNormally) {
  MemoryRun run("x := 'abc");
  EXPECT_EQ(run.scan_to_end(), 0);
  const std::string output = run.output();
  EXPECT_TRUE(output.ends_with("\r\n    0  x := 'abc\r\nident becomes \r\n Source completed\r\n"))
      << output;
}

}  // namespace
}  // namespace pascals
