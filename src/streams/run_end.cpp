#include "streams/run_end.h"

#include <cstring>
#include <string_view>

namespace pascals {

std::uint32_t statement_place(const char* file, std::uint32_t line) {
  const char* base = std::strrchr(file, '/');
  std::string_view name = base != nullptr ? base + 1 : file;
  std::uint32_t hash = 2166136261u;  // FNV-1a over the file's base name, then the line
  for (const char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((line >> shift) & 0xFF)) * 16777619u;
  return hash;
}

// Out of line, so that the address it returns to lies in the function of the failed statement.
[[gnu::noinline]] void fail_run(TextStreams& io, std::uint16_t number, std::uint32_t place) {
  if (io.run_ended) return;
  end_run(io, number);
  if (io.ending == nullptr) return;
  io.ending->after_failure(io, number, place, platform::caller_address());
}

void finish_run(TextStreams& io) {
  if (io.run_ended) return;
  if (io.ending != nullptr) io.ending->at_source_end(io);
  end_run(io, 0);
}

}  // namespace pascals
