#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "cases/cases.h"

// Sources made by the judge itself, each around one feature of the language's text.
namespace pascals::cases {

// The names of the families of generated sources, in the order the cases take them.
std::span<const std::string_view> generator_families();

// `count` source cases named "generated/<number>-<family>", the number from 1 and zero-padded
// to the width of `count`, the families taken in turn, so that any count of at least the number
// of families has them all. Case k's source depends on `seed` and k alone: the same on every
// host, whatever the count.
std::vector<Case> generated_cases(int count, std::uint64_t seed);

}  // namespace pascals::cases
