#pragma once

#include <string_view>

#include "pascals/language.h"

// The fixed form of the console program's output, for the programs that write it and those that
// read it: its dialogue and closing texts, and the measures of its listed lines.
namespace pascals {

// What the console program writes before it reads the source's name: an empty line, the banner
// on a line of its own, and the prompt.
inline constexpr std::string_view greeting =
    "\r\nPascal-S compiler/interpreter\r\nEnter name of file to be compiled: ";
// The greeting's second line.
inline constexpr std::string_view banner = greeting.substr(2, greeting.find('\r', 2) - 2);
// The greeting's last line, which no line end ends: the name is typed after it.
inline constexpr std::string_view prompt = greeting.substr(greeting.find('\r', 2) + 2);

// The line after the listing's last, after an empty one.
inline constexpr std::string_view closing_line = " Source completed";

// A tab is listed as blanks up to the next tab stop, so that the character after it stands at
// column 8k + 1.
inline constexpr int tab_stop = 8;

// The columns an error mark takes after its blanks: the caret and its number in two columns. A
// later mark under the same line is listed only past them.
inline constexpr int caret_and_number = 3;

}  // namespace pascals
