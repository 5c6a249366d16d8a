#pragma once

#include <string_view>

#include "comparison/comparison.h"

namespace pascals::comparison {

// Every difference of `received` from `reference`, the listing the console program writes for
// `source`, in output order.
Comparison compare_listing(std::string_view source, std::string_view reference,
                           std::string_view received);

}  // namespace pascals::comparison
