#include <windows.h>

#include <array>

#include "platform/platform.h"

// The program's own image, as the linker places it: its headers give its size.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the linker's name
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace pascals::platform {

namespace {
// The startup code of the C runtime, linked into the program, calls main from two calls deep:
// the entry point calls the routine that prepares the arguments, and it calls main.
constexpr std::size_t startup_calls = 2;
constexpr std::size_t max_frames = 1024;
}  // namespace

int collect_call_chain(std::span<std::uint32_t> places, std::uintptr_t failed_call) {
  const auto base = reinterpret_cast<std::uintptr_t>(&__ImageBase);
  const auto* image = reinterpret_cast<const char*>(&__ImageBase);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + __ImageBase.e_lfanew);
  const std::uintptr_t end = base + headers->OptionalHeader.SizeOfImage;

  // Return addresses, innermost first: this function's caller's, up to the system's code that
  // started the process.
  std::array<void*, max_frames> frames{};
  const std::size_t captured =
      RtlCaptureStackBackTrace(0, static_cast<DWORD>(frames.size()), frames.data(), nullptr);
  std::size_t first = 0;
  while (first < captured && reinterpret_cast<std::uintptr_t>(frames[first]) != failed_call) {
    ++first;
  }
  ++first;  // frames[first] returned into the failed statement's function: its caller's is next
  std::size_t last = first;
  while (last < captured) {
    const auto address = reinterpret_cast<std::uintptr_t>(frames[last]);
    if (address <= base || address > end) break;
    ++last;
  }
  if (last < first + startup_calls) return 0;
  last -= startup_calls;
  std::size_t count = 0;
  for (std::size_t i = first; i < last && count < places.size(); ++i) {
    places[count++] =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(frames[i]) - 1 - base);
  }
  return static_cast<int>(count);
}

}  // namespace pascals::platform
