// Writes the page's module of the symbols and marks (an ES module on standard output): the
// listing's name of each symbol in ordinal order, the characters each fixed symbol stands for,
// and the name and meaning of each mark number, all from the scanner's own list.
#include <cstdio>
#include <string_view>

#include "pascals/symbols.h"

namespace {

void print_string(std::string_view text) {
  std::putchar('"');
  for (const char c : text) {
    if (c == '"' || c == '\\') std::putchar('\\');
    std::putchar(c);
  }
  std::putchar('"');
}

// `name`: an array of what `item` gives for each symbol.
template <typename Item>
void print_symbol_array(const char* name, Item item) {
  std::printf("export const %s = [", name);
  for (int i = 0; i < pascals::symbol_count; ++i) {
    if (i > 0) std::putchar(',');
    print_string(item(static_cast<pascals::Symbol>(i)));
  }
  std::printf("];\n");
}

}  // namespace

int main() {
  std::printf("// Made at build time from include/pascals/symbols.h.\n");
  print_symbol_array("symbolNames", pascals::symbol_name_text);
  print_symbol_array("symbolSpellings", pascals::symbol_spelling);
  print_symbol_array("symbolOtherSpellings", pascals::symbol_other_spelling);
  std::printf("export const marks = {");
  for (int number = 0; number < 256; ++number) {
    if (pascals::mark_name(number).empty()) continue;
    std::printf("%d:{name:", number);
    print_string(pascals::mark_name(number));
    std::printf(",text:");
    print_string(pascals::mark_text(number));
    std::printf("},");
  }
  std::printf("};\n");
}
