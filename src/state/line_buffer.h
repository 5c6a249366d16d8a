#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace pascals {

// The most positions a line may have, its line end's included: far beyond any real line, and low
// enough that columns and the mark arithmetic on them stay within 32 bits. A longer line ends the
// run with an error rather than lose a character.
inline constexpr std::int32_t max_stored_positions = INT32_MAX - 64;

// The stored positions of the current line, position p at element p - 1. The line reader grows
// it as a line needs room; it is released with its record.
struct LineBuffer {
  std::uint8_t* elements = nullptr;
  std::int32_t capacity = 0;  // positions allocated
  // The most positions stored, the line end's included. Tests set it low to reach the limit.
  std::int32_t max_positions = max_stored_positions;

  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { std::free(elements); }

  std::uint8_t operator[](std::size_t element) const { return elements[element]; }
};

}  // namespace pascals
