#pragma once

#include <optional>
#include <string>
#include <string_view>

// Faults that change every line of their kind, recorded once and then set aside: the rest of
// the output is compared as if they were mended, so that what lies behind them is still found.
namespace pascals::comparison {

// How a received output writes the number before a listed line's text.
struct NumberForm {
  int offset = 0;     // the number written less the source line's
  int width = 5;      // right-justified in this many positions (0: no blanks before it)
  int separator = 2;  // blanks between the number and the text
};

inline bool standard(const NumberForm& form) {
  return form.offset == 0 && form.width == 5 && form.separator == 2;
}

// A listed line taken apart: blanks, the number, then the rest as it stands.
struct ListedParts {
  bool found = false;
  int number = 0;
  std::string_view rest;  // after the number, its blanks included
};
ListedParts listed_parts(std::string_view line);

// The form `received` writes the number of source line `listing_line` in, when the text after
// it is `expected_text`, the listed line's text; none when the line is not so made.
std::optional<NumberForm> number_form(std::string_view received, int listing_line,
                                      std::string_view expected_text);

// `received` with its number written in the listing's own form, when it is written in `form`;
// empty when it is not.
std::string mended_listed(std::string_view received, const NumberForm& form);

// The source line a received listed line stands for, its number taken as `form` writes it; -1
// for a line that is no listed line.
int listed_number(std::string_view received, const NumberForm& form);

// How many blanks a received output writes after a name: within the line, and after a name that
// ends it.
struct NameLayout {
  int after = 1;
  int at_end = 1;
};

// The layout in which `received` is the reference's names line `expected`, other than the
// listing's own; none when no such layout makes it.
std::optional<NameLayout> name_layout(std::string_view expected, std::string_view received);

// A received names line written in `layout`, written again with one blank after each name.
std::string mended_names(std::string_view received, const NameLayout& layout);

}  // namespace pascals::comparison
