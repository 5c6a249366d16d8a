// count-symbols FILE: how often each symbol occurs in a Pascal-S source, and how many error marks
// the listing shows.
#include <pascals/scan.h>

#include <array>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: count-symbols FILE\n");
    return 2;
  }
  std::array<long, pascals::symbol_count> counts{};
  long marks = 0;
  const pascals::ScanStatus status = pascals::scan_file(
      argv[1],
      [&counts](const pascals::SymbolRecord& symbol) {
        ++counts[static_cast<std::size_t>(symbol.symbol)];
      },
      [&marks](const pascals::MarkRecord& mark) { marks += mark.shown ? 1 : 0; });
  if (status != 0) {
    std::fprintf(stderr, "count-symbols: %s: error %d\n", argv[1], status);
    return 1;
  }
  for (int s = 0; s < pascals::symbol_count; ++s) {
    if (counts[static_cast<std::size_t>(s)] == 0) continue;
    const std::string_view name = pascals::symbol_name_text(static_cast<pascals::Symbol>(s));
    std::printf("%-10.*s %ld\n", static_cast<int>(name.size()), name.data(),
                counts[static_cast<std::size_t>(s)]);
  }
  std::printf("marks      %ld\n", marks);
}
