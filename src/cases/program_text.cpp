/*
 * Builds pseudo-random Pascal-S text from the bottom up: terms join into expressions, expressions
 * into conditions and statements, and program_lines sets those around a caller's own lines, which
 * crlf_text then joins into one source. The helpers share no state but the Random passed by
 * reference. The number and order of draws therefore decide the text, and a draw added, removed or
 * moved changes what follows for the same seed.
 */
#include "cases/program_text.h"

namespace pascals::cases {

namespace {
constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view digits = "0123456789";

char one_of(Random& random, std::string_view characters) {
  return characters[below(random, characters.size())];
}

std::string plain_term(Random& random) {
  std::string term;
  switch (below(random, 6)) {
    case 0:
    case 1:
      return std::string(plain_name(random));
    case 2:
      return std::to_string(between(random, 0, 999));
    case 3:
      term = plain_name(random);
      term += "[";
      term += plain_name(random);
      return term + "]";
    case 4:
      term = "(";
      term += plain_name(random);
      term += " + ";
      term += std::to_string(between(random, 1, 9));
      return term + ")";
    // Draws 4 and 5 differ: 4 is the bracketed sum, 5 lands here. Neither part is padded, so 7 and
    // 5 give "7.5", and "7.05" cannot arise.
    default:
      term = std::to_string(between(random, 0, 99));
      term += ".";
      return term + std::to_string(between(random, 0, 99));
  }
}

// Splits the elements that hold LF into their lines. A CR before the LF is part of the line end
// too: every line is given CR LF afterwards, and a CR left in the line would make CR CR LF.
void append_lines(std::vector<std::string>& lines, std::string_view element) {
  // "a\r\nb" gives "a" and "b", "a\n" gives "a" and an empty line, and an empty element gives one
  // empty line. A CR with no LF after it stays in its line.
  for (;;) {
    const std::size_t end = element.find('\n');
    std::string_view line = element.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) return;
    element.remove_prefix(end + 1);
  }
}
}  // namespace

std::string_view plain_name(Random& random) {
  // Each of these is declared by program_lines, limit as a constant and the rest as variables; a
  // name added here needs a declaration there.
  return pick(random, {"i", "j", "k", "n", "x", "y", "count", "total", "sum", "limit", "value",
                       "result", "a1", "b2", "index", "flag", "ch", "name"});
}

std::string plain_expression(Random& random) {
  std::string expression = plain_term(random);
  for (int terms = between(random, 0, 2); terms > 0; --terms) {
    expression += pick(random, {" + ", " - ", " * ", " div ", " mod ", " / "});
    expression += plain_term(random);
  }
  return expression;
}

std::string plain_condition(Random& random) {
  std::string condition = plain_expression(random);
  condition += pick(random, {" = ", " <> ", " < ", " <= ", " > ", " >= "});
  return condition + plain_expression(random);
}

std::string plain_statement(Random& random) {
  // Drawn once for the statement: C++ does not fix the order in which the operands of + are
  // evaluated.
  const std::string name(plain_name(random));
  std::string statement;
  switch (below(random, 7)) {
    case 0:
      // The condition is appended in a statement of its own, so its draws come before those of the
      // assigned expression.
      statement = "if " + plain_condition(random);
      statement += " then " + name + " := ";
      return statement + plain_expression(random) + ";";
    case 1:
      statement = "while " + plain_condition(random);
      return statement + " do " + name + " := " + name + " - 1;";
    case 2:
      statement = "for " + name + " := 1 to " + std::to_string(between(random, 2, 100));
      return statement + " do sum := sum + " + name + ";";
    case 3:
      return "writeln(" + name + ", ' ', " + plain_expression(random) + ");";
    case 4:
      return "repeat " + name + " := " + name + " div 2 until " + name + " = 0;";
    default:
      return name + " := " + plain_expression(random) + ";";
  }
}

std::vector<std::string> program_lines(Random& random, std::span<const std::string> declarations,
                                       std::span<const std::string> statements) {
  std::vector<std::string> lines;
  lines.push_back("program " + identifier_of_length(random, between(random, 3, 8)) + ";");
  lines.push_back("const limit = " + std::to_string(between(random, 10, 1000)) + ";");
  lines.emplace_back(
      "var i, j, k, n, x, y, count, total, sum, value, result, a1, b2, index, flag, ch, name: "
      "integer;");
  lines.emplace_back("    a: array [1..10] of integer; r: real; s: array [1..80] of char;");
  // These lines follow an open var section, so an element may list more variables without
  // repeating the word var.
  for (const std::string& declaration : declarations) append_lines(lines, declaration);
  lines.emplace_back("begin");
  for (const std::string& statement : statements) {
    for (int plain = between(random, 0, 2); plain > 0; --plain) {
      lines.push_back("  " + plain_statement(random));
    }
    // Plain statements go in only before an element, never between its lines, so a comment or
    // literal spanning lines stays whole.
    append_lines(lines, statement);
  }
  // Keeps the body from being empty when no statements are given.
  lines.push_back("  " + plain_statement(random));
  lines.emplace_back("end.");
  return lines;
}

std::string crlf_text(std::span<const std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string concat(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

std::string spaced(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) {
    // Tests the text so far, not the piece: {"", "a", "", "b"} gives "a", two blanks, "b".
    if (!text.empty()) text += ' ';
    text += piece;
  }
  return text;
}

std::string mixed_case(Random& random, std::string_view word) {
  std::string mixed(word);
  for (char& c : mixed) {
    // Only small letters use up a draw; capitals, digits and other characters pass unchanged.
    if (c >= 'a' && c <= 'z' && one_in(random, 2)) c = static_cast<char>(c - 'a' + 'A');
  }
  return mixed;
}

// A length of 0 or less gives an empty word, which words_source needs when its reserved word
// already fills 10 characters. The result can happen to be a reserved word; name_of_length draws
// again for that reason.
std::string identifier_of_length(Random& random, int length) {
  std::string word;
  for (int k = 0; k < length; ++k) {
    word += k == 0 || one_in(random, 2) ? one_of(random, letters) : one_of(random, digits);
  }
  return word;
}

std::string printable_text(Random& random, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    const auto c = static_cast<char>(between(random, ' ', '~'));
    // A quote becomes a blank instead of being drawn again, so the text has exactly `count`
    // characters for `count` draws, and callers can put it between quotes without doubling any.
    text += c == '\'' ? ' ' : c;
  }
  return text;
}

std::string prose(Random& random) {
  std::string text = identifier_of_length(random, between(random, 1, 8));
  // One word plus 1 to 6 more makes 2 to 7. No '*' or ')' can occur, so the text never closes the
  // comment around it.
  for (int words = between(random, 1, 6); words > 0; --words) {
    text += one_in(random, 4) ? ", " : " ";
    text += identifier_of_length(random, between(random, 1, 8));
  }
  return text;
}

}  // namespace pascals::cases
