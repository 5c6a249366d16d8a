// The in-process scanner with records only and nothing written, against a floor that reads every
// byte of the same source once, side by side in one run: the time of each, the scan's throughput
// (MB of 10^6 bytes a second), their ratio, and the heap allocations a scan makes. Measured for
// the callback form and the pull form on the source in memory, and for scan_file against reading
// the file whole and then scanning it in memory; for the pull form that keeps one token ahead, as
// a parser does; and for a lexer written by hand, with no places, as a yardstick.
// Usage: records SOURCE [ROUNDS]
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hand_lexer.h"
#include "pascals/scan.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
}

namespace {
std::size_t allocations = 0;
}

// Every allocation of the process is counted on its way to the C library's own.
extern "C" void* malloc(std::size_t size) {
  ++allocations;
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, std::size_t size) {
  ++allocations;
  return __libc_realloc(pointer, size);
}
extern "C" void free(void* pointer) {
  __libc_free(pointer);
}

namespace {

struct Counts {
  std::size_t symbols = 0;
  std::size_t marks = 0;
  std::int64_t last_offset = 0;  // read, so that the records are not optimized away
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string file_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The handlers that count into `counts`.
struct Counting {
  Counts& counts;
  void operator()(const pascals::SymbolRecord& r) const {
    ++counts.symbols;
    counts.last_offset = r.end_offset;
  }
  void operator()(const pascals::MarkRecord& r) const {
    ++counts.marks;
    counts.last_offset = r.place.offset;
  }
};

// The ways a caller scans the source; each returns the status and fills `counts`.
using Scan =
    std::function<pascals::ScanStatus(const char* path, const std::string& source, Counts& counts)>;

pascals::ScanStatus callbacks(const char* /*path*/, const std::string& source, Counts& counts) {
  Counting on_symbol{counts};
  Counting on_mark{counts};
  return pascals::scan_text(source, on_symbol, on_mark);
}

pascals::ScanStatus pulled(const char* /*path*/, const std::string& source, Counts& counts) {
  pascals::Scanner scanner(source);
  const Counting count{counts};
  for (;;) {
    const pascals::Record& record = scanner.next();
    if (const auto* symbol = std::get_if<pascals::SymbolRecord>(&record)) {
      count(*symbol);
    } else if (const auto* mark = std::get_if<pascals::MarkRecord>(&record)) {
      count(*mark);
    } else {
      return std::get<pascals::EndRecord>(record).status;
    }
  }
}

// A parser's loop: the token it stands on and the one after it, each a value of its own; marks
// are counted as they pass.
pascals::ScanStatus one_ahead(const char* /*path*/, const std::string& source, Counts& counts) {
  pascals::Scanner scanner(source);
  const Counting count{counts};
  pascals::Token ahead;
  const auto advance = [&scanner, &ahead, &count]() {
    for (;;) {
      const pascals::Record& record = scanner.next();
      if (const auto* symbol = std::get_if<pascals::SymbolRecord>(&record)) {
        ahead = symbol->token();
        return true;
      }
      if (const auto* mark = std::get_if<pascals::MarkRecord>(&record)) {
        count(*mark);
      } else {
        return false;
      }
    }
  };
  for (bool more = advance(); more;) {
    const pascals::Token current = ahead;
    more = advance();
    ++counts.symbols;
    counts.last_offset = current.end_offset;
  }
  return scanner.status();
}

// The hand-written lexer: every token but an illegal character counts as a symbol.
pascals::ScanStatus by_hand(const char* /*path*/, const std::string& source, Counts& counts) {
  bench::HandLexer lexer(source);
  for (bench::HandToken token = lexer.next(); token.kind != bench::HandKind::end;
       token = lexer.next()) {
    if (token.kind == bench::HandKind::illegal) {
      ++counts.marks;
    } else {
      ++counts.symbols;
    }
    counts.last_offset = static_cast<std::int64_t>(token.end);
  }
  return {};
}

pascals::ScanStatus from_file(const char* path, const std::string& /*source*/, Counts& counts) {
  Counting on_symbol{counts};
  Counting on_mark{counts};
  return pascals::scan_file(path, on_symbol, on_mark);
}

pascals::ScanStatus read_then_scan(const char* path, const std::string& /*source*/,
                                   Counts& counts) {
  return callbacks(path, file_text(path), counts);
}

// Reads every byte once: the line ends are counted.
double floor_seconds(const std::string& source, std::size_t& line_ends) {
  const auto start = std::chrono::steady_clock::now();
  const auto* bytes = reinterpret_cast<const volatile unsigned char*>(source.data());
  std::size_t count = 0;
  for (std::size_t i = 0; i < source.size(); ++i) count += bytes[i] == '\n';
  line_ends = count;
  return seconds_since(start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: records SOURCE [ROUNDS]\n");
    return 2;
  }
  const std::string source = file_text(argv[1]);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  const double megabytes = static_cast<double>(source.size()) / 1e6;

  const std::pair<const char*, Scan> ways[] = {
      {"scan_text", callbacks},
      {"Scanner::next", pulled},
      {"Scanner::next, one token ahead", one_ahead},
      {"scan_file", from_file},
      {"read, then scan_text", read_then_scan},
      {"hand-written lexer, no places", by_hand},
  };
  bool counted = true;
  for (const auto& [label, scan] : ways) {
    Counts counts;
    std::size_t line_ends = 0;
    std::vector<double> scans;
    std::vector<double> floors;
    std::vector<double> ratios;
    std::size_t scan_allocations = 0;
    for (int round = 0; round < rounds; ++round) {
      counts = {};
      const std::size_t before = allocations;
      const auto start = std::chrono::steady_clock::now();
      if (!scan(argv[1], source, counts).ok()) std::abort();
      scans.push_back(seconds_since(start));
      scan_allocations = allocations - before;
      floors.push_back(floor_seconds(source, line_ends));
      ratios.push_back(scans.back() / floors.back());
    }
    const double scan_time = median(scans);
    const double floor = median(floors);
    std::printf(
        "records only, %s: %.1f MB, %zu symbols and %zu marks; scan %.4f s = %.0f MB/s; floor "
        "(every byte read once) %.4f s = %.0f MB/s; ratio %.2f (median of %d rounds, from %.2f "
        "to %.2f); heap allocations during one scan: %zu\n",
        label, megabytes, counts.symbols, counts.marks, scan_time, megabytes / scan_time, floor,
        megabytes / floor, median(ratios), rounds, *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), scan_allocations);
    counted = counted && counts.last_offset > 0 && line_ends > 0;
  }
  return counted ? 0 : 1;
}
