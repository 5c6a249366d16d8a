// The in-process scanner with records only and nothing written, against a floor that reads every
// byte of the same source once, side by side in one run: the time of each, the scan's throughput,
// their ratio, and the heap allocations the scan makes; the scan as callers have it (in parts on
// threads of its own, as the processors the process may use allow) and in one part.
// Usage: records SOURCE [ROUNDS]
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/scan_parts.h"
#include "io/platform.h"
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

// One scan as callers have it, or in one part.
double scan_seconds(const std::string& source, bool in_one_part, Counts& counts) {
  counts = {};
  auto on_symbol = [&counts](const pascals::SymbolRecord& r) {
    ++counts.symbols;
    counts.last_offset = r.end_offset;
  };
  auto on_mark = [&counts](const pascals::MarkRecord& r) {
    ++counts.marks;
    counts.last_offset = r.place.offset;
  };
  std::pair<decltype(on_symbol)&, decltype(on_mark)&> callbacks(on_symbol, on_mark);
  const pascals::RecordHandlers handlers = pascals::record_handlers(callbacks);
  constexpr std::int64_t whole[] = {0};
  std::int32_t first_line = 0;
  const auto start = std::chrono::steady_clock::now();
  const pascals::ScanStatus status =
      in_one_part ? pascals::scan_parts(source, whole, INT64_MAX, first_line, handlers).status
                  : pascals::scan_text(source, handlers);
  const double seconds = seconds_since(start);
  if (status != 0) std::abort();
  return seconds;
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
  std::ifstream in(argv[1], std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;

  const double megabytes = static_cast<double>(source.size()) / (1024 * 1024);
  const std::size_t parts =
      pascals::plan_wave(source, 0, pascals::platform::usable_processors()).count;
  bool counted = true;
  for (const bool in_one_part : {false, true}) {
    Counts counts;
    std::size_t line_ends = 0;
    std::vector<double> scans;
    std::vector<double> floors;
    std::vector<double> ratios;
    std::size_t scan_allocations = 0;
    for (int round = 0; round < rounds; ++round) {
      const std::size_t before = allocations;
      scans.push_back(scan_seconds(source, in_one_part, counts));
      scan_allocations = allocations - before;
      floors.push_back(floor_seconds(source, line_ends));
      ratios.push_back(scans.back() / floors.back());
    }
    const double scan = median(scans);
    const double floor = median(floors);
    std::printf(
        "records only, in memory, %s: %.1f MB, %zu symbols and %zu marks; scan %.4f s = %.0f "
        "MB/s; floor (every byte read once) %.4f s = %.0f MB/s; ratio %.2f (median of %d "
        "rounds, from %.2f to %.2f); heap allocations during one scan: %zu\n",
        in_one_part ? "in one part" : (std::to_string(parts) + " part(s) a wave").c_str(),
        megabytes, counts.symbols, counts.marks, scan, megabytes / scan, floor, megabytes / floor,
        median(ratios), rounds, *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), scan_allocations);
    counted = counted && counts.last_offset > 0 && line_ends > 0;
  }
  return counted ? 0 : 1;
}
