#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace pascals {

// Every symbol kind, in ordinal order (intcon is 0, thensy 50). A symbol's printed name is its
// enumerator's name: the enumeration and the names are both made from this one list.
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

inline constexpr std::string_view symbol_name_texts[] = {
#define PASCALS_NAME(name) #name,
    PASCALS_SYMBOLS(PASCALS_NAME)
#undef PASCALS_NAME
};

inline constexpr int symbol_count = static_cast<int>(std::size(symbol_name_texts));
static_assert(static_cast<int>(Symbol::thensy) == symbol_count - 1, "one name per symbol");

// The name the listing prints for a symbol, such as "ident" or "becomes".
constexpr std::string_view symbol_name_text(Symbol symbol) {
  return symbol_name_texts[static_cast<std::size_t>(symbol)];
}

}  // namespace pascals
