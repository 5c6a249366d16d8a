// The families of the words, the numbers, the quoted literals, the comments and the marks.
#include <algorithm>
#include <string>
#include <vector>

#include "cases/families.h"
#include "cases/program_text.h"
#include "pascals/symbols.h"

namespace pascals::cases {

namespace {
// The reserved words: the symbols spelled with letters.
std::vector<std::string_view> reserved_words() {
  std::vector<std::string_view> words;
  for (int s = 0; s < symbol_count; ++s) {
    const std::string_view spelling = symbol_spelling(static_cast<Symbol>(s));
    if (!spelling.empty() && spelling[0] >= 'a' && spelling[0] <= 'z') words.push_back(spelling);
  }
  return words;
}

bool is_reserved(const std::vector<std::string_view>& reserved, std::string word) {
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::find(reserved.begin(), reserved.end(), word) != reserved.end();
}

// A name of `length` letters and digits that is no reserved word.
std::string name_of_length(Random& random, const std::vector<std::string_view>& reserved,
                           int length) {
  for (;;) {
    std::string name = identifier_of_length(random, length);
    if (!is_reserved(reserved, name)) return name;
  }
}

// `count` digits, the first of them not 0.
std::string digit_string(Random& random, int count) {
  std::string digits(1, static_cast<char>(between(random, '1', '9')));
  for (int k = 1; k < count; ++k) digits += static_cast<char>(between(random, '0', '9'));
  return digits;
}

// A number literal that draws mark 21: too many digits, too large a value or too large a scale.
std::string out_of_range_number(Random& random) {
  switch (below(random, 7)) {
    case 0:
      return "2147483648";
    case 1:
      // Ten digits above 2147483647.
      return concat(
          {std::string(1, static_cast<char>(between(random, '3', '9'))), digit_string(random, 9)});
    case 2:
      return digit_string(random, between(random, 15, 16));
    case 3:
      return std::string(15, '0') + std::string(1, static_cast<char>(between(random, '1', '9')));
    case 4:
      return digit_string(random, 17) + ".5";
    default:
      return std::string(pick(random, {"1e309", "1e308", "0.1e309", "1.5e400"}));
  }
}

// A number literal at or near its limits, or an ordinary one.
std::string number_literal(Random& random) {
  switch (below(random, 9)) {
    case 0:
      return out_of_range_number(random);
    case 1:
      return std::string(pick(random, {"2147483647", "0", "00042", "000000000000007", "1."}));
    case 2:
      // Leading zeros up to 15 digits, and at 16.
      return std::string(static_cast<std::size_t>(between(random, 1, 15)), '0') + "7";
    case 3:
      return std::string(pick(random, {"1e308", "9e307", "1.7e308", "1e-400", "1e-324", "4.9e-324",
                                       "1.5e+2", "5e-1", "1e-309", "9.9e308", "3.14"}));
    case 4:
      // An exponent letter with no digits after it, and the capital that is no exponent.
      return std::string(pick(random, {"1e", "2e", "1e+", "3e-", "1.e5", "2E5"}));
    case 5: {
      std::string real = digit_string(random, between(random, 1, 9));
      real += ".";
      return real + digit_string(random, between(random, 1, 6));
    }
    default:
      return std::to_string(between(random, 0, 100000));
  }
}

std::string number_statement(Random& random, const std::string& number) {
  switch (below(random, 4)) {
    case 0:
      return "  x := " + number + ";";
    case 1:
      return concat({"  r := ", number, " * ", number_literal(random), ";"});
    case 2:
      return concat({"  a[", number, "] := ", number_literal(random), ";"});
    default:
      return concat({"  if x = ", number, " then y := ", number_literal(random), ";"});
  }
}

// `text` as a quoted literal: its quotes doubled.
std::string quoted(std::string_view text) {
  std::string literal = "'";
  for (const char c : text) literal += c == '\'' ? "''" : std::string(1, c);
  return literal + "'";
}

std::string string_literal(Random& random) {
  switch (below(random, 8)) {
    case 0:
      return "''";
    case 1:
      return "''''";
    case 2:
      return "'it''s'";
    case 3:
      return quoted(printable_text(random, 1));
    case 4:
      return quoted(printable_text(random, 79));
    case 5:
      return quoted(printable_text(random, between(random, 80, 130)));
    case 6: {
      std::string text = printable_text(random, between(random, 2, 20));
      text.insert(below(random, text.size() + 1), 1, '\'');
      return quoted(text);
    }
    default:
      return quoted(printable_text(random, between(random, 2, 30)));
  }
}

std::string string_statement(Random& random, const std::string& literal) {
  switch (below(random, 3)) {
    case 0:
      return "  writeln(" + literal + ");";
    case 1:
      return "  s := " + literal + ";";
    default:
      return concat({"  if ch = ", literal, " then write(", string_literal(random), ");"});
  }
}

// Drops the last line's CR LF, one time in two: the source then ends within that line.
void maybe_end_without_line_end(Random& random, std::string& source) {
  if (one_in(random, 2) && source.ends_with("\r\n")) source.resize(source.size() - 2);
}

std::string comment_line(Random& random) {
  switch (below(random, 7)) {
    case 0:
      return concat({"  (* ", prose(random), " *) ", plain_statement(random)});
    case 1:
      // "(*)" opens a comment and does not close it.
      return concat({"  ", plain_statement(random), " (*) ", prose(random), " *)"});
    case 2:
      return concat({"  (**) ", plain_statement(random)});
    case 3:
      // Comments do not nest: the text after the first "*)" is scanned.
      return concat({"  (* ", prose(random), " (* ", prose(random), " *) c *)"});
    case 4:
      return concat({"  (* ", prose(random), " * ) ", prose(random), " *)"});
    case 5:
      // A '*' at the end of a line and a ')' at the start of the next do not close it.
      return concat({"  (* ", prose(random), " *\n) ", prose(random), " *)"});
    default:
      return concat(
          {"  x := (", plain_expression(random), ") * (", plain_expression(random), ");"});
  }
}

constexpr std::string_view illegal_characters[] = {"\"", "$", "%", "@", "\\", "^", "{",
                                                   "}",  "~", "!", "?", "_",  "`", "|"};

std::string illegal_character(Random& random) {
  return std::string(pick(random, illegal_characters));
}

std::string mark_line(Random& random) {
  switch (below(random, 6)) {
    case 0:
      return concat({"  x := y ", illegal_character(random), " 1;"});
    case 1:
      return concat({"  {", prose(random), "}"});
    case 2:
      return concat({"  ch := \"", prose(random), "\";"});
    case 3:
      return concat({"  x := ", out_of_range_number(random), ";"});
    case 4: {
      // Two marks 1 to 6 columns apart: the nearer ones are dropped.
      const int apart = between(random, 1, 6);
      return concat({"  x := ", illegal_character(random),
                     std::string(static_cast<std::size_t>(apart - 1), ' '),
                     illegal_character(random), ";"});
    }
    default:
      return concat({"  x := ", number_literal(random), illegal_character(random), ";"});
  }
}
}  // namespace

std::string words_source(Random& random, std::size_t /*round*/) {
  const std::vector<std::string_view> reserved = reserved_words();
  const auto keyword = [&random](std::string_view word) { return mixed_case(random, word); };
  // One name of every length from 1 to 13.
  std::vector<std::string> names;
  for (int length = 1; length <= 13; ++length) {
    names.push_back(name_of_length(random, reserved, length));
  }
  shuffle(random, std::span(names));
  // Words of 10 and 11 characters with the same first 10, which the scanner keeps: one begins
  // with a reserved word.
  std::string ten = keyword(pick(random, reserved));
  ten += identifier_of_length(random, 10 - static_cast<int>(ten.size()));
  const std::string eleven = ten + identifier_of_length(random, 1);
  const std::string shared = identifier_of_length(random, 10);
  const std::string longer = shared + identifier_of_length(random, between(random, 1, 3));
  // A reserved word with letters or digits after it is a name.
  std::string near = keyword(pick(random, reserved));
  near += identifier_of_length(random, between(random, 1, 3));

  std::string names_list = names[0];
  for (std::size_t k = 1; k < names.size(); ++k) names_list += ", " + names[k];
  const std::vector<std::string> declarations = {
      concat({keyword("var"), " ", names_list, ": integer;"}),
      concat({"    ", ten, ", ", shared, ", ", near, ": real;"})};

  std::vector<std::string> statements = {
      concat({"  ", keyword("if"), " ", names[0], " ", keyword("and"), " ", names[1], " ",
              keyword("then"), " ", ten, " := ", eleven, " ", keyword("else"), " ", near,
              " := 0;"}),
      concat({"  ", keyword("begin"), "\n    ", shared, " := ", longer, " ", keyword("div"), " ",
              names[2], ";\n  ", keyword("end"), ";"}),
      concat({"  ", keyword("while"), " ", keyword("not"), " ", names[3], " ", keyword("do"), " ",
              names[3], " := ", names[4], " ", keyword("or"), " ", names[5], ";"}),
      concat({"  ", keyword("for"), " i := 1 ", keyword("to"), " ", names[6], " ", keyword("do"),
              " x := x ", keyword("mod"), " i;"}),
      concat({"  ", keyword("for"), " i := ", names[7], " ", keyword("downto"), " 1 ",
              keyword("do"), " x := x - i;"}),
      concat({"  ", keyword("repeat"), " ", names[8], " := ", names[9], " ", keyword("until"), " ",
              names[10], ";"}),
      concat({"  ", keyword("case"), " ", names[11], " ", keyword("of"), " 1: ", names[12],
              " := 2 ", keyword("end"), ";"}),
  };
  for (std::size_t k = 0; k < names.size(); ++k) {
    statements.push_back(concat(
        {"  ", names[k], " := ", names[(k + 1) % names.size()], " + ", std::to_string(k), ";"}));
  }
  shuffle(random, std::span(statements));
  return crlf_text(program_lines(random, declarations, statements));
}

std::string numbers_source(Random& random, std::size_t /*round*/) {
  std::vector<std::string> statements = {number_statement(random, out_of_range_number(random))};
  for (int count = between(random, 5, 10); count > 0; --count) {
    statements.push_back(number_statement(random, number_literal(random)));
  }
  // Where a number ends before a letter or a period.
  for (int count = 2; count > 0; --count) {
    statements.emplace_back(
        pick(random, {"  if x > 0 then begin y := 2end;", "  a[1..2] := 0;", "  r := 3.x;",
                      "  case i of 1..5: x := 1e end;", "  for i := 1..2 do x := 1;"}));
  }
  shuffle(random, std::span(statements));
  return crlf_text(program_lines(random, {}, statements));
}

std::string strings_source(Random& random, std::size_t /*round*/) {
  // The empty literal, a quote alone, and literals of 79 and of more characters.
  std::vector<std::string> statements = {
      string_statement(random, "''"), string_statement(random, "''''"),
      string_statement(random, quoted(printable_text(random, 79))),
      string_statement(random, quoted(printable_text(random, between(random, 80, 130))))};
  for (int count = between(random, 3, 6); count > 0; --count) {
    statements.push_back(string_statement(random, string_literal(random)));
  }
  // A literal over two lines holds the line end.
  statements.push_back(concat({"  writeln('", printable_text(random, between(random, 0, 20)), "\n",
                               printable_text(random, between(random, 0, 20)), "');"}));
  shuffle(random, std::span(statements));
  std::vector<std::string> lines = program_lines(random, {}, statements);
  // One time in two a literal the end of the source cuts off.
  if (one_in(random, 2)) {
    lines.push_back(concat({"writeln('", printable_text(random, between(random, 0, 30))}));
  }
  std::string source = crlf_text(lines);
  maybe_end_without_line_end(random, source);
  return source;
}

std::string comments_source(Random& random, std::size_t /*round*/) {
  // A comment over lines, and braces, which are illegal characters and no comment.
  std::vector<std::string> statements = {
      concat({"  (* ", prose(random), "\n     ", prose(random), "\n   ", prose(random), " *)"}),
      concat({"  { ", prose(random), " }"})};
  for (int count = between(random, 3, 6); count > 0; --count) {
    statements.push_back(comment_line(random));
  }
  shuffle(random, std::span(statements));
  std::vector<std::string> lines = program_lines(random, {}, statements);
  // One time in two a comment the end of the source cuts off.
  if (one_in(random, 2)) {
    lines.push_back(concat({"(* ", prose(random)}));
    if (one_in(random, 2)) lines.push_back(prose(random));
  }
  std::string source = crlf_text(lines);
  maybe_end_without_line_end(random, source);
  return source;
}

std::string marks_source(Random& random, std::size_t /*round*/) {
  // Marks 24 and 38, two marks 3 columns apart (the second dropped) and two 4 apart (both shown).
  std::vector<std::string> statements = {
      concat({"  x := y ", illegal_character(random), " 1;"}),
      "  s := '';",
      std::string(pick(random, {"  x := '' '';", "  x := $  $;", "  x := 2147483648$;"})),
      std::string(pick(random, {"  x := ''  '';", "  x := $   $;", "  x := 1e400    $;"})),
  };
  for (int count = between(random, 3, 8); count > 0; --count) {
    statements.push_back(mark_line(random));
  }
  shuffle(random, std::span(statements));
  return crlf_text(program_lines(random, {}, statements));
}

}  // namespace pascals::cases
