#include "cases/generator.h"

#include <array>
#include <string>

#include "cases/families.h"
#include "cases/random.h"

namespace pascals::cases {

namespace {
// Typed at the prompt in turn: a name of 20 characters, a longer one whose first 20 name the
// file, one with backslashes between its folders, and an empty one, after which the source
// follows on standard input.
constexpr std::string_view typed_names[] = {"a_name_of_twenty.pas", "a_name_of_twenty.pas and more",
                                            "sub\\dir\\source.pas", ""};

constexpr Family families[] = {
    {"words", words_source},           {"numbers", numbers_source},
    {"strings", strings_source},       {"comments", comments_source},
    {"marks", marks_source},           {"tabs", tabs_source},
    {"control", control_source},       {"high", high_source},
    {"line-ends", line_ends_source},   {"ctrl-z", ctrl_z_source},
    {"long-lines", long_lines_source}, {"empty", empty_source},
    {"limits", limits_source},         {"names", names_source, typed_names},
};

constexpr auto family_names = [] {
  std::array<std::string_view, std::size(families)> names{};
  for (std::size_t k = 0; k < names.size(); ++k) names[k] = families[k].name;
  return names;
}();

// The random numbers of case `index`: independent of every other case's, for any seed.
Random case_random(std::uint64_t seed, std::size_t index) {
  // mixed is invertible, so under one seed two different indexes never start from the same state.
  return Random{mixed(mixed(seed) ^ (index + 1))};
}

std::string zero_padded(std::size_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}
}  // namespace

std::span<const std::string_view> generator_families() {
  return family_names;
}

std::vector<Case> generated_cases(int count, std::uint64_t seed) {
  std::vector<Case> cases;
  if (count <= 0) return cases;
  const std::size_t width = std::to_string(count).size();
  for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
    const Family& family = families[k % std::size(families)];
    const std::size_t round = k / std::size(families);
    Random random = case_random(seed, k);
    Case c = source_case("generated/" + zero_padded(k + 1, width) + "-" + std::string(family.name),
                         family.source(random, round));
    if (!family.typed_names.empty()) {
      c.typed_name = family.typed_names[round % family.typed_names.size()];
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace pascals::cases
