#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "scanner/vocabulary.h"

namespace pascals {

// What a character can begin. Every code 0..255 has a class; there is no locale.
enum class CharClass : std::uint8_t {
  letter,      // 'A'..'Z', 'a'..'z'
  digit,       // '0'..'9'
  skipped,     // the blank, the line end and every control character: codes 0..32
  colon,       // ':' or ":="
  less,        // '<', "<=" or "<>"
  greater,     // '>' or ">="
  period,      // '.' or ".."
  quote,       // a quoted literal
  left_paren,  // '(' or a comment
  special,     // a one-character symbol: an entry of special_symbols
  illegal,     // anything else, codes 127..255 included: error 24
};

inline constexpr std::array<CharClass, 256> char_classes = [] {
  std::array<CharClass, 256> table{};
  for (int code = 0; code < 256; ++code) {
    table[static_cast<std::size_t>(code)] = code <= ' ' ? CharClass::skipped : CharClass::illegal;
  }
  auto set = [&table](std::string_view characters, CharClass cls) {
    for (const char c : characters) table[static_cast<unsigned char>(c)] = cls;
  };
  set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", CharClass::letter);
  set("0123456789", CharClass::digit);
  for (const auto& [character, symbol] : vocabulary_detail::special_characters) {
    set(character, CharClass::special);
  }
  set(":", CharClass::colon);
  set("<", CharClass::less);
  set(">", CharClass::greater);
  set(".", CharClass::period);
  set("'", CharClass::quote);
  set("(", CharClass::left_paren);
  return table;
}();

constexpr CharClass char_class(std::uint8_t character) {
  return char_classes[character];
}

constexpr bool is_digit(std::uint8_t character) {
  return char_class(character) == CharClass::digit;
}

// A word goes on through letters and digits (the first two classes).
constexpr bool is_identifier_char(std::uint8_t character) {
  return char_class(character) <= CharClass::digit;
}

}  // namespace pascals
