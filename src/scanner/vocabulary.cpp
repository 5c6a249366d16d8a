#include "scanner/vocabulary.h"

namespace pascals {

namespace {
// The positions of keyword_table whose words begin with each letter, which the table's order keeps
// together: at most three, so the search compares the word with each of them.
struct KeywordRange {
  std::uint8_t first = 0;
  std::uint8_t after = 0;
};

constexpr std::array<KeywordRange, 26> keyword_ranges = [] {
  std::array<KeywordRange, 26> ranges{};
  for (std::size_t k = keyword_table.size(); k-- > 0;) {
    KeywordRange& range = ranges[static_cast<std::size_t>(keyword_table[k][0] - 'a')];
    if (range.after == 0) range.after = static_cast<std::uint8_t>(k + 1);
    range.first = static_cast<std::uint8_t>(k);
  }
  return ranges;
}();
}  // namespace

Symbol keyword_or_ident(const Word10& word) {
  const unsigned initial = static_cast<unsigned char>(word[0]) - 'a';
  if (initial >= keyword_ranges.size()) return Symbol::ident;
  const KeywordRange range = keyword_ranges[initial];
  for (std::size_t k = range.first; k < range.after; ++k) {
    if (compare_words(keyword_table[k], word) == 0) return keyword_symbols[k];
  }
  return Symbol::ident;
}

}  // namespace pascals
