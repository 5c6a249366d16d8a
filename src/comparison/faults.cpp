// The faults' names and rules, from the one list.
#include "comparison/faults.h"

#include <array>

namespace pascals::comparison {

namespace {

struct FaultText {
  std::string_view name;
  std::string_view rule;
};

constexpr std::array fault_texts{
#define PASCALS_FAULT_TEXT(id, name, rule) FaultText{name, rule},
    PASCALS_FAULTS(PASCALS_FAULT_TEXT)
#undef PASCALS_FAULT_TEXT
};

}  // namespace

std::string_view fault_name(Fault fault) {
  return fault_texts.at(static_cast<std::size_t>(fault)).name;
}

std::string_view fault_rule(Fault fault) {
  return fault_texts.at(static_cast<std::size_t>(fault)).rule;
}

}  // namespace pascals::comparison
