#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pascals::testing {

// The name of a test case made from its text, the same in every build: letters and digits as
// they are, blanks as '_', every other character by its name ("colon", "CR", "hexE9"), and a run
// of four or more of one character as "<character>_times_<count>".
inline std::string case_name(std::string_view text) {
  const auto spelled = [](unsigned char c) -> std::string {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      return std::string(1, static_cast<char>(c));
    }
    switch (c) {
      case ' ':
        return "_";
      case '\r':
        return "_CR_";
      case '\n':
        return "_LF_";
      case '\t':
        return "_tab_";
      case '.':
        return "_dot_";
      case ',':
        return "_comma_";
      case ';':
        return "_semi_";
      case ':':
        return "_colon_";
      case '=':
        return "_eq_";
      case '<':
        return "_lt_";
      case '>':
        return "_gt_";
      case '+':
        return "_plus_";
      case '-':
        return "_minus_";
      case '*':
        return "_star_";
      case '/':
        return "_slash_";
      case '(':
        return "_lpar_";
      case ')':
        return "_rpar_";
      case '[':
        return "_lbrack_";
      case ']':
        return "_rbrack_";
      case '{':
        return "_lbrace_";
      case '}':
        return "_rbrace_";
      case '\'':
        return "_quote_";
      case '"':
        return "_dquote_";
      case '#':
        return "_hash_";
      case '&':
        return "_amp_";
      case '$':
        return "_dollar_";
      case '%':
        return "_percent_";
      case '@':
        return "_at_";
      case '\\':
        return "_backslash_";
      case '^':
        return "_caret_";
      case '~':
        return "_tilde_";
      case '!':
        return "_bang_";
      case '?':
        return "_question_";
      case '_':
        return "_underscore_";
      case '`':
        return "_grave_";
      case '|':
        return "_bar_";
      default:
        break;
    }
    constexpr std::string_view digits = "0123456789ABCDEF";
    return std::string("_hex") + digits[c / 16] + digits[c % 16] + "_";
  };
  std::string name;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t run = 1;
    while (at + run < text.size() && text[at + run] == text[at]) ++run;
    const std::string one = spelled(static_cast<unsigned char>(text[at]));
    if (run >= 4) {
      name += "_" + (one == "_" ? "blank" : one) + "_times_" + std::to_string(run) + "_";
    } else {
      for (std::size_t n = 0; n < run; ++n) name += one;
    }
    at += run;
  }
  // One '_' between parts, none at the ends.
  std::string tidy;
  for (const char c : name) {
    if (c == '_' && (tidy.empty() || tidy.back() == '_')) continue;
    tidy += c;
  }
  while (!tidy.empty() && tidy.back() == '_') tidy.pop_back();
  return tidy.empty() ? "empty" : tidy;
}

// A name generator for INSTANTIATE_TEST_SUITE_P: the case_name of the case's field FIELD.
template <auto field>
struct NameFrom {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return case_name(info.param.*field);
  }
};

}  // namespace pascals::testing
