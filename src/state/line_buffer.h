#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace pascals {

// The longest line that is stored: far beyond any real line, and low enough that columns and
// the mark arithmetic on them stay within 32 bits. Longer lines are listed whole but stored cut.
inline constexpr std::int32_t max_stored_positions = INT32_MAX - 64;

// Room allocated after the stored positions, and zeroed when allocated: a word's characters are
// read as one key, the ten bytes from its first, however few of them it has.
inline constexpr std::size_t room_after_line = 16;

// The stored positions of the current line, position p at element p - 1. The line reader grows
// it as a line needs room; it is released with its record.
struct LineBuffer {
  std::uint8_t* elements = nullptr;
  std::size_t capacity = 0;  // elements allocated, room_after_line beyond the positions
  // The most positions stored, the line end's included. Tests set it low to reach the limit.
  std::int32_t max_positions = max_stored_positions;

  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { std::free(elements); }

  std::uint8_t* data() { return elements; }
  const std::uint8_t* data() const { return elements; }
  std::uint8_t operator[](std::size_t element) const { return elements[element]; }
};

}  // namespace pascals
