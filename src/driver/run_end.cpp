#include "driver/run_end.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/console_input.h"
#include "io/console_output.h"

// The chain of calls is read with the system's unwinder, within the bounds of the program's own
// code that its program headers give. Hosts without them write the failed place alone.
#if __has_include(<unwind.h>) && __has_include(<link.h>) && !defined(__EMSCRIPTEN__)
#define PASCALS_CALL_CHAIN 1
#include <link.h>
#include <unwind.h>
#else
#define PASCALS_CALL_CHAIN 0
#endif

namespace pascals {

namespace {

constexpr int max_calls_to_console = 9;
constexpr int max_calls_otherwise = 257;

// The calls that enclose the failed statement, innermost first, each as the address of the call
// instruction in the program's file (the load bias taken off): stable from run to run of one
// binary, and what a symbolizer takes.
struct CallChain {
  std::array<std::uint32_t, max_calls_otherwise> places{};
  int count = 0;
};

#if PASCALS_CALL_CHAIN
// The loaded code segment that holds `address`, and the bias between run-time and file addresses.
struct CodeSegment {
  std::uintptr_t address = 0;
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uintptr_t bias = 0;
};

int find_code_segment(dl_phdr_info* object, std::size_t /*size*/, void* segment_pointer) {
  auto& found = *static_cast<CodeSegment*>(segment_pointer);
  for (std::size_t i = 0; i < object->dlpi_phnum; ++i) {
    const auto& header = object->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
    const std::uintptr_t start = object->dlpi_addr + header.p_vaddr;
    if (found.address >= start && found.address - start < header.p_memsz) {
      found.start = start;
      found.end = start + header.p_memsz;
      found.bias = object->dlpi_addr;
      return 1;
    }
  }
  return 0;
}

// The code segment is the one that holds the failed call: where the function of the failed
// statement called fail_run.
struct ChainWalk {
  CallChain& chain;
  CodeSegment code;
  bool past_failed_function = false;
};

_Unwind_Reason_Code note_call(_Unwind_Context* context, void* walk_pointer) {
  auto& walk = *static_cast<ChainWalk*>(walk_pointer);
  const auto address = static_cast<std::uintptr_t>(_Unwind_GetIP(context));
  // The frames of the unwinder and of fail_run come first, then the failed statement's own,
  // which returns to the failed call: the chain starts at the next.
  if (!walk.past_failed_function) {
    walk.past_failed_function = address == walk.code.address;
    return _URC_NO_REASON;
  }
  // The first call from outside the program's code is the one that started it.
  if (address <= walk.code.start || address > walk.code.end) return _URC_END_OF_STACK;
  CallChain& chain = walk.chain;
  chain.places[static_cast<std::size_t>(chain.count++)] =
      static_cast<std::uint32_t>(address - 1 - walk.code.bias);
  return chain.count == max_calls_otherwise ? _URC_END_OF_STACK : _URC_NO_REASON;
}

void collect_call_chain(CallChain& chain, std::uintptr_t failed_call) {
  ChainWalk walk{chain, CodeSegment{failed_call}};
  if (dl_iterate_phdr(find_code_segment, &walk.code) == 0) return;
  _Unwind_Backtrace(note_call, &walk);
}
#else
void collect_call_chain(CallChain& /*chain*/, std::uintptr_t /*failed_call*/) {}
#endif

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
  if (io.run_ended) return;
  end_run(io, number);
  if (!io.has_console) return;
  io.io_error = 0;  // for the report's own writes
  CallChain chain;
  collect_call_chain(chain, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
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
  // With no chain to show (no unwinder on the host), the place stands as its one call line, so
  // that every report has the same form.
  if (chain.count == 0) write_place_line(io, place);
  write_line_end(io);
  end_statement(io);
  io.io_error = number;
}

void finish_run(TextStreams& io) {
  if (io.run_ended) return;
  if (io.has_console) {
    // A source on standard input gives back what it buffered and did not use, so that the line
    // read here is the one after the source's end.
    if (io.source.is_standard_input) move_unread(io.source.stream, io.console_input);
    discard_console_line(io);
    check_io(io);
  }
  end_run(io, 0);
}

}  // namespace pascals
