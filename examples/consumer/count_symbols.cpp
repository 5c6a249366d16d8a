// count-symbols FILE: how often each symbol occurs in a Pascal-S source, and how many error marks
// the listing shows. The records are pulled one at a time, as a parser would take them.
#include <pascals/scan.h>

#include <array>
#include <cstdio>
#include <variant>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: count-symbols FILE\n");
    return 2;
  }
  std::array<long, pascals::symbol_count> counts{};
  long marks = 0;
  pascals::Scanner scanner = pascals::Scanner::open(argv[1]);
  for (;;) {
    const pascals::Record& record = scanner.next();
    if (const auto* symbol = std::get_if<pascals::SymbolRecord>(&record)) {
      ++counts[static_cast<std::size_t>(symbol->symbol)];
    } else if (const auto* mark = std::get_if<pascals::MarkRecord>(&record)) {
      marks += mark->shown ? 1 : 0;
    } else {
      const pascals::ScanStatus status = std::get<pascals::EndRecord>(record).status;
      if (status.ok()) break;
      std::fprintf(stderr, "count-symbols: %s: %s\n", argv[1],
                   pascals::status_message(status).c_str());
      return 1;
    }
  }
  for (int s = 0; s < pascals::symbol_count; ++s) {
    if (counts[static_cast<std::size_t>(s)] == 0) continue;
    const std::string_view name = pascals::symbol_name_text(static_cast<pascals::Symbol>(s));
    std::printf("%-10.*s %ld\n", static_cast<int>(name.size()), name.data(),
                counts[static_cast<std::size_t>(s)]);
  }
  std::printf("marks      %ld\n", marks);
}
