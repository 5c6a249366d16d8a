// The faults' names and rules, from the one list: two tables, so that a program that shows only
// the names (the page) links no rule.
#include "comparison/faults.h"

#include <array>

namespace pascals::comparison {

namespace {

constexpr std::array<std::string_view, fault_count> fault_names{
#define PASCALS_FAULT_NAME(id, name, rule) name,
    PASCALS_FAULTS(PASCALS_FAULT_NAME)
#undef PASCALS_FAULT_NAME
};

constexpr std::array<std::string_view, fault_count> fault_rules{
#define PASCALS_FAULT_RULE(id, name, rule) rule,
    PASCALS_FAULTS(PASCALS_FAULT_RULE)
#undef PASCALS_FAULT_RULE
};

}  // namespace

std::string_view fault_name(Fault fault) {
  return fault_names.at(static_cast<std::size_t>(fault));
}

std::string_view fault_rule(Fault fault) {
  return fault_rules.at(static_cast<std::size_t>(fault));
}

}  // namespace pascals::comparison
