#pragma once

#include <string>
#include <string_view>

#include "cases/random.h"

// The families of generated sources: each makes a source around one feature of the language's
// text, drawing every choice from `random`.
namespace pascals::cases {

struct Family {
  std::string_view name;
  std::string (*source)(Random& random);
};

// Of the words, the numbers, the quoted literals, the comments and the marks.
std::string words_source(Random& random);
std::string numbers_source(Random& random);
std::string strings_source(Random& random);
std::string comments_source(Random& random);
std::string marks_source(Random& random);

// Of the bytes and the lines: tabs, control characters, bytes above 127, line ends, Ctrl-Z, long
// lines, and sources with nothing to scan.
std::string tabs_source(Random& random);
std::string control_source(Random& random);
std::string high_source(Random& random);
std::string line_ends_source(Random& random);
std::string ctrl_z_source(Random& random);
std::string long_lines_source(Random& random);
std::string empty_source(Random& random);

}  // namespace pascals::cases
