#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pascals {

// Every symbol kind, in ordinal order (intcon is 0, thensy 50). The printed name of a symbol is its
// enumerator's name, so the enumeration and the name table are both generated from this one list.
// clang-format off
#define PASCALS_SYMBOLS(X) \
  X(intcon) X(realcon) X(charcon) X(stringt) X(notsy) X(plus) \
  X(minus) X(times) X(idiv) X(rdiv) X(imod) X(andsy) \
  X(orsy) X(egl) X(neg) X(gtr) X(geg) X(lss) \
  X(leg) X(lparent) X(rparent) X(lbrack) X(rbrack) X(comma) \
  X(semicolon) X(period) X(colon) X(becomes) X(constsy) X(typesy) \
  X(varsy) X(functionsy) X(procedursy) X(arraysy) X(recordsy) X(programsy) \
  X(ident) X(beginsy) X(ifsy) X(casesy) X(repeatsy) X(whilesy) \
  X(forsy) X(endsy) X(elsesy) X(untilsy) X(ofsy) X(dosy) \
  X(tosy) X(downtosy) X(thensy)
// clang-format on

enum class Symbol : std::uint8_t {
#define PASCALS_ENUMERATOR(name) name,
  PASCALS_SYMBOLS(PASCALS_ENUMERATOR)
#undef PASCALS_ENUMERATOR
};

#define PASCALS_COUNT(name) +1  // NOLINT(bugprone-macro-parentheses): a term of a sum
inline constexpr int symbol_count = 0 PASCALS_SYMBOLS(PASCALS_COUNT);
#undef PASCALS_COUNT
static_assert(symbol_count == 51);

inline constexpr int word_length = 10;

// The text of an identifier or reserved word: exactly 10 characters, blank padded on the right.
using Word10 = std::array<char, word_length>;

// A printed symbol name: up to 10 characters, NUL padded on the right.
using SymbolName = std::array<char, word_length>;

// The name up to its first NUL, or all ten characters when it has none.
constexpr std::string_view name_text(const SymbolName& name) {
  std::size_t length = 0;
  while (length < name.size() && name[length] != '\0') ++length;
  return {name.data(), length};
}

}  // namespace pascals
