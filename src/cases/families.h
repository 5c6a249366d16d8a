#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cases/random.h"

// The families of generated sources: each makes a source around one feature of the language's
// text, drawing every choice from `random`. `round` counts the family's sources in a set from 0:
// a family that must show several forms in every set takes them in turn by it.
namespace pascals::cases {

struct Family {
  std::string_view name;
  std::string (*source)(Random& random, std::size_t round);
  // What is typed at the prompt, one in each round in turn; none: the source's own file name.
  std::span<const std::string_view> typed_names = {};
};

// Of the words, the numbers, the quoted literals, the comments and the marks.
std::string words_source(Random& random, std::size_t round);
std::string numbers_source(Random& random, std::size_t round);
std::string strings_source(Random& random, std::size_t round);
std::string comments_source(Random& random, std::size_t round);
std::string marks_source(Random& random, std::size_t round);

// Of the bytes and the lines: tabs, control characters, bytes above 127, line ends, Ctrl-Z, long
// lines, and sources with nothing to scan.
std::string tabs_source(Random& random, std::size_t round);
std::string control_source(Random& random, std::size_t round);
std::string high_source(Random& random, std::size_t round);
std::string line_ends_source(Random& random, std::size_t round);
std::string ctrl_z_source(Random& random, std::size_t round);
std::string long_lines_source(Random& random, std::size_t round);
std::string empty_source(Random& random, std::size_t round);

// Of the limits: every edge of every rule in each source, and one of four ways to end it.
std::string limits_source(Random& random, std::size_t round);

// Of the typed names: a plain program, which the family's typed names open.
std::string names_source(Random& random, std::size_t round);

}  // namespace pascals::cases
