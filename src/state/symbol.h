#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pascals/symbols.h"

namespace pascals {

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
