#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.h"

// The chain of calls is read with the system's unwinder, within the bounds of the program's own
// code that its program headers give. Hosts without them have no chain (the browser's is inline).
#if __has_include(<unwind.h>) && __has_include(<link.h>) && !defined(__EMSCRIPTEN__)
#define PASCALS_CALL_CHAIN 1
#include <link.h>
#include <unwind.h>
#else
#define PASCALS_CALL_CHAIN 0
#endif

namespace pascals::platform {

#if PASCALS_CALL_CHAIN
namespace {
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
// statement called to end the run.
struct ChainWalk {
  std::span<std::uint32_t> places;
  CodeSegment code;
  std::size_t count = 0;
  bool past_failed_function = false;
};

_Unwind_Reason_Code note_call(_Unwind_Context* context, void* walk_pointer) {
  auto& walk = *static_cast<ChainWalk*>(walk_pointer);
  const auto address = static_cast<std::uintptr_t>(_Unwind_GetIP(context));
  // The frames of the unwinder and of the run's end come first, then the failed statement's own,
  // which returns to the failed call: the chain starts at the next.
  if (!walk.past_failed_function) {
    walk.past_failed_function = address == walk.code.address;
    return _URC_NO_REASON;
  }
  // The first call from outside the program's code is the one that started it.
  if (address <= walk.code.start || address > walk.code.end) return _URC_END_OF_STACK;
  walk.places[walk.count++] = static_cast<std::uint32_t>(address - 1 - walk.code.bias);
  return walk.count == walk.places.size() ? _URC_END_OF_STACK : _URC_NO_REASON;
}
}  // namespace

int collect_call_chain(std::span<std::uint32_t> places, std::uintptr_t failed_call) {
  ChainWalk walk{places, CodeSegment{failed_call}};
  if (places.empty() || dl_iterate_phdr(find_code_segment, &walk.code) == 0) return 0;
  _Unwind_Backtrace(note_call, &walk);
  return static_cast<int>(walk.count);
}
#elif !defined(__EMSCRIPTEN__)
int collect_call_chain(std::span<std::uint32_t> /*places*/, std::uintptr_t /*failed_call*/) {
  return 0;
}
#endif

}  // namespace pascals::platform
