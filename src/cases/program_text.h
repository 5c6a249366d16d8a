#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cases/random.h"

// The plain Pascal-S text the generated sources are made of: names, expressions, statements,
// and the program around them. A family of sources mixes its own text into it.
namespace pascals::cases {

// A variable's name, from those programs commonly use.
std::string_view plain_name(Random& random);

// An expression of names, small numbers and operators, possibly with brackets.
std::string plain_expression(Random& random);

// A relation between two expressions.
std::string plain_condition(Random& random);

// One statement on one line, ended by a semicolon, without indentation.
std::string plain_statement(Random& random);

// A program: its heading, the given declarations after a plain one, and a body in which the
// given statements stand in their order among plain ones, indented by two blanks as the given
// ones are not (each is taken as it is). One element a line, without line ends; an element that
// holds LF or CR LF is several lines that stay together.
std::vector<std::string> program_lines(Random& random, std::span<const std::string> declarations,
                                       std::span<const std::string> statements);

// The program's lines, each followed by CR LF, the line end of the source format.
std::string crlf_text(std::span<const std::string> lines);

// The pieces one after another. Pieces drawn from the random numbers must be drawn in a fixed
// order, which the elements of a braced list are and the operands of + are not.
std::string concat(std::initializer_list<std::string> pieces);

// The pieces with a blank between each two, drawn in order as concat's.
std::string spaced(std::initializer_list<std::string> pieces);

// `word` with each letter in a case of the random numbers' choosing.
std::string mixed_case(Random& random, std::string_view word);

// A word of `length` letters and digits beginning with a letter, in mixed case.
std::string identifier_of_length(Random& random, int length);

// `count` characters of printable text without a quote: what a quoted literal holds.
std::string printable_text(Random& random, int count);

// A few words of letters and digits, with blanks and commas between: what a comment holds.
std::string prose(Random& random);

}  // namespace pascals::cases
