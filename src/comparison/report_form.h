#pragma once

#include <string_view>

#include "comparison/comparison.h"

namespace pascals::comparison {

// The first difference from an expected report: the greeting, then on the prompt's line
// "Runtime error N at 0x", 8 uppercase hexadecimal digits and CR LF. What follows is not judged.
Difference report_difference(const Expectation& expected, std::string_view received);

}  // namespace pascals::comparison
