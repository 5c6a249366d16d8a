#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

// The generator's own pseudo-random numbers (splitmix64): the same numbers from the same seed
// on every host and library, which the standard distributions do not promise.
namespace pascals::cases {

struct Random {
  std::uint64_t state = 0;
};

// The splitmix64 output function: every bit of `value` spread over every bit of the result.
constexpr std::uint64_t mixed(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9U;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebU;
  return value ^ (value >> 31);
}

constexpr std::uint64_t next_random(Random& random) {
  random.state += 0x9e3779b97f4a7c15U;
  return mixed(random.state);
}

// A number in [0, bound), bound > 0; the modulo's bias is far below anything a case can show.
constexpr std::size_t below(Random& random, std::size_t bound) {
  return static_cast<std::size_t>(next_random(random) % bound);
}

// A number in [low, high].
constexpr int between(Random& random, int low, int high) {
  const auto values = static_cast<std::size_t>(high - low) + 1;
  return low + static_cast<int>(below(random, values));
}

// True one time in `times`.
constexpr bool one_in(Random& random, std::size_t times) {
  return below(random, times) == 0;
}

// One of the elements of an array or a vector.
template <typename Choices>
const auto& pick(Random& random, const Choices& choices) {
  return choices[below(random, std::size(choices))];
}

inline std::string_view pick(Random& random, std::initializer_list<std::string_view> choices) {
  return choices.begin()[below(random, choices.size())];
}

// The elements in an order of the random numbers' choosing (Fisher-Yates).
template <typename T>
void shuffle(Random& random, std::span<T> elements) {
  for (std::size_t k = elements.size(); k > 1; --k) {
    std::swap(elements[k - 1], elements[below(random, k)]);
  }
}

}  // namespace pascals::cases
