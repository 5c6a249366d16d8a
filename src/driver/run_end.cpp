#include "driver/run_end.h"

#include <unwind.h>

#include <array>
#include <cstring>
#include <string_view>

#include "io/console_input.h"
#include "io/console_output.h"

// Bounds of this program's own code, set by the linker under these names.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" const char __executable_start[];
extern "C" const char __etext[];
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace pascals {

namespace {

constexpr int max_calls_to_console = 9;
constexpr int max_calls_otherwise = 257;

// The return addresses of the calls that enclose fail_run, innermost first, as offsets into this
// program's code: stable from run to run of one binary.
struct CallChain {
  std::array<std::uint32_t, max_calls_otherwise> places{};
  int count = 0;
  int frames_to_skip = 2;  // the collector and fail_run itself
};

_Unwind_Reason_Code note_call(_Unwind_Context* context, void* chain_pointer) {
  auto& chain = *static_cast<CallChain*>(chain_pointer);
  const auto address = static_cast<std::uintptr_t>(_Unwind_GetIP(context));
  const auto code_start = reinterpret_cast<std::uintptr_t>(__executable_start);
  const auto code_end = reinterpret_cast<std::uintptr_t>(__etext);
  if (chain.frames_to_skip > 0) {
    --chain.frames_to_skip;
    return _URC_NO_REASON;
  }
  // The first call from outside this program's code is the one that started it.
  if (address < code_start || address >= code_end) return _URC_END_OF_STACK;
  chain.places[static_cast<std::size_t>(chain.count++)] =
      static_cast<std::uint32_t>(address - code_start);
  return chain.count == max_calls_otherwise ? _URC_END_OF_STACK : _URC_NO_REASON;
}

[[gnu::noinline]] void collect_call_chain(CallChain& chain) {
  _Unwind_Backtrace(note_call, &chain);
}

void write_hex8(TextStreams& io, std::uint32_t value) {
  static constexpr std::string_view hex_digits = "0123456789ABCDEF";
  char text[8];
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = hex_digits[value & 0xF];
  write_text(io, std::string_view(text, sizeof text));
}

void write_place_line(TextStreams& io, std::uint32_t place) {
  write_text(io, "  0x");
  write_hex8(io, place);
  write_line_end(io);
  end_statement(io);
}

}  // namespace

std::uint32_t statement_place(const char* file, std::uint32_t line) {
  const char* base = std::strrchr(file, '/');
  std::string_view name = base != nullptr ? base + 1 : file;
  std::uint32_t hash = 2166136261u;  // FNV-1a over the file's base name, then the line
  for (const char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((line >> shift) & 0xFF)) * 16777619u;
  return hash;
}

[[gnu::noinline]] void fail_run(TextStreams& io, std::uint16_t number, std::uint32_t place) {
  CallChain chain;
  collect_call_chain(chain);
  const int max_calls = platform::is_character_device(io.console_output.system_handle)
                            ? max_calls_to_console
                            : max_calls_otherwise;
  // The report's own writes are not checked: if the output has failed, it is lost.
  write_text(io, "Runtime error ");
  write_integer(io, number);
  write_text(io, " at 0x");
  write_hex8(io, place);
  write_line_end(io);
  end_statement(io);
  write_place_line(io, place);
  for (int i = 0; i < chain.count && i < max_calls; ++i) {
    write_place_line(io, chain.places[static_cast<std::size_t>(i)]);
  }
  if (chain.count == 0) write_place_line(io, place);  // the report shows at least one call
  write_line_end(io);
  end_statement(io);
  throw RunEnded{number};
}

void finish_run(TextStreams& io) {
  // A source on standard input gives back what it buffered and did not use, so that the line
  // read here is the one after the source's end.
  if (io.source.is_standard_input) move_unread(io.source.stream, io.console_input);
  discard_console_line(io);
  check_io(io);
  throw RunEnded{0};
}

}  // namespace pascals
