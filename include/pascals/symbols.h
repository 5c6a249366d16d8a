#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "pascals/language.h"

namespace pascals {

// Every symbol kind, in ordinal order (intcon is 0, thensy 50), with the characters it stands for:
// the listing's name of each is its enumerator's name, and the enumeration, the names and the
// spellings are all made from this one list. A literal or an identifier has no fixed spelling;
// three symbols have a second one.
// clang-format off
#define PASCALS_SYMBOLS(X) \
  X(intcon, "", "") X(realcon, "", "") X(charcon, "", "") X(stringt, "", "") \
  X(notsy, "not", "") X(plus, "+", "") X(minus, "-", "") X(times, "*", "") \
  X(idiv, "div", "") X(rdiv, "/", "") X(imod, "mod", "") X(andsy, "and", "&") \
  X(orsy, "or", "") X(egl, "=", "") X(neg, "<>", "#") X(gtr, ">", "") \
  X(geg, ">=", "") X(lss, "<", "") X(leg, "<=", "") X(lparent, "(", "") \
  X(rparent, ")", "") X(lbrack, "[", "") X(rbrack, "]", "") X(comma, ",", "") \
  X(semicolon, ";", "") X(period, ".", "") X(colon, ":", "..") X(becomes, ":=", "") \
  X(constsy, "const", "") X(typesy, "type", "") X(varsy, "var", "") \
  X(functionsy, "function", "") X(procedursy, "procedure", "") X(arraysy, "array", "") \
  X(recordsy, "record", "") X(programsy, "program", "") X(ident, "", "") \
  X(beginsy, "begin", "") X(ifsy, "if", "") X(casesy, "case", "") X(repeatsy, "repeat", "") \
  X(whilesy, "while", "") X(forsy, "for", "") X(endsy, "end", "") X(elsesy, "else", "") \
  X(untilsy, "until", "") X(ofsy, "of", "") X(dosy, "do", "") X(tosy, "to", "") \
  X(downtosy, "downto", "") X(thensy, "then", "")
// clang-format on

enum class Symbol : std::uint8_t {
#define PASCALS_ENUMERATOR(name, spelling, other) name,
  PASCALS_SYMBOLS(PASCALS_ENUMERATOR)
#undef PASCALS_ENUMERATOR
};

inline constexpr std::string_view symbol_name_texts[] = {
#define PASCALS_NAME(name, spelling, other) #name,
    PASCALS_SYMBOLS(PASCALS_NAME)
#undef PASCALS_NAME
};

inline constexpr int symbol_count = static_cast<int>(std::size(symbol_name_texts));
static_assert(static_cast<int>(Symbol::thensy) == symbol_count - 1, "one name per symbol");

// The name the listing prints for a symbol, such as "ident" or "becomes".
constexpr std::string_view symbol_name_text(Symbol symbol) {
  return symbol_name_texts[static_cast<std::size_t>(symbol)];
}

namespace symbols_detail {
struct Spellings {
  std::string_view usual;
  std::string_view other;
};
inline constexpr Spellings spellings[] = {
#define PASCALS_SPELLINGS(name, spelling, other) {spelling, other},
    PASCALS_SYMBOLS(PASCALS_SPELLINGS)
#undef PASCALS_SPELLINGS
};
}  // namespace symbols_detail

// The characters a fixed symbol stands for, as written in lower case ("becomes" is ":="); empty
// for a literal and for ident, which stand for what the source holds.
constexpr std::string_view symbol_spelling(Symbol symbol) {
  return symbols_detail::spellings[static_cast<std::size_t>(symbol)].usual;
}

// The other characters a symbol stands for: "&" for andsy, "#" for neg, ".." for colon; empty
// for every other symbol.
constexpr std::string_view symbol_other_spelling(Symbol symbol) {
  return symbols_detail::spellings[static_cast<std::size_t>(symbol)].other;
}

// The lexical errors the listing marks: each one's name, number and meaning, in one list.
// clang-format off
#define PASCALS_MARKS(X) \
  X(number_out_of_range, 21, "number literal out of range") \
  X(illegal_character, 24, "character that begins no symbol") \
  X(empty_string, 38, "empty string literal")
// clang-format on

enum MarkNumber : int {
#define PASCALS_MARK_NUMBER(name, number, text) name = number,
  PASCALS_MARKS(PASCALS_MARK_NUMBER)
#undef PASCALS_MARK_NUMBER
};

namespace symbols_detail {
struct MarkMeaning {
  int number;
  std::string_view name;
  std::string_view text;
};
inline constexpr MarkMeaning mark_meanings[] = {
#define PASCALS_MARK_MEANING(name, number, text) {number, #name, text},
    PASCALS_MARKS(PASCALS_MARK_MEANING)
#undef PASCALS_MARK_MEANING
};

constexpr const MarkMeaning* mark_meaning(int number) {
  for (const MarkMeaning& meaning : mark_meanings) {
    if (meaning.number == number) return &meaning;
  }
  return nullptr;
}
}  // namespace symbols_detail

// The short name of a mark's number ("number_out_of_range"), or empty for a number that is none.
constexpr std::string_view mark_name(int number) {
  const auto* meaning = symbols_detail::mark_meaning(number);
  return meaning != nullptr ? meaning->name : std::string_view();
}

// What a mark's number means, as a phrase ("number literal out of range"), or empty for a number
// that is none.
constexpr std::string_view mark_text(int number) {
  const auto* meaning = symbols_detail::mark_meaning(number);
  return meaning != nullptr ? meaning->text : std::string_view();
}

}  // namespace pascals
