// The family of the limits: every rule of the listing at the edges of its limits, all of them in
// every source, so that any set with a round of this family meets each edge.
#include <string>
#include <vector>

#include "cases/families.h"
#include "cases/program_text.h"
#include "pascals/symbols.h"

namespace pascals::cases {

namespace {
using namespace std::string_view_literals;

constexpr char ctrl_z = 26;

// Number literals at the edges of an integer part's value (2147483647) and digits (15, which
// leading zeros reach below the value's limit), of a real's scale (308; below -324 the value is
// 0 with no mark), of an exponent beyond 32 bits, and the forms a number may end in.
constexpr std::string_view number_edges[] = {
    "2147483647",
    "2147483648",
    "02147483647",
    "4294967296",
    "000002147483647",
    "0000002147483647",
    "000000000000007",
    "0000000000000007",
    "123456789012345",
    "1234567890123456",
    "2147483647.5",
    "2147483648.5",
    "1e307",
    "1e308",
    "10e307",
    "99e306",
    "0.1e309",
    "0.01e310",
    "1.5e307",
    "9.9e308",
    "1e-324",
    "1e-325",
    "4.9e-324",
    "1e-309",
    "1e99999999999",
    "1e-99999999999",
    "1.",
    "1.e5",
    "2e",
    "5e+",
    "2E5",
    "12345678901234567.5",
};

// Statements around a number literal, the `form`th of four: alone, and within larger
// expressions.
std::string number_statement(std::size_t form, std::string_view number) {
  const std::string n(number);
  switch (form % 4) {
    case 0:
      return "x := " + n + ";";
    case 1:
      return "x := -" + n + " - 1 + " + n + " * 2;";
    case 2:
      return "a[" + n + "] := " + n + "+" + n + ";";
    default:
      return "if x > " + n + " then x := " + n + ";";
  }
}

// Lines at the edges of the other rules: a range after an integer, comments ended by more than
// one '*', quoted literals at their limits, each mark and the spacing of marks (3 columns apart
// the second is dropped, 4 apart it is shown), a mark on a line's first character, characters
// that begin no symbol, control characters and a Ctrl-Z within a line, and tabs.
constexpr std::string_view line_edges[] = {
    "a[1..5] := 0;",
    "for i := 1..9 do x := 1;",
    "case i of 2147483647..2147483648: x := 1 end;",
    "r := 1..=2; r := 3...4; r := 5.. 6;",
    "(* a **) x := 1;",
    "(***) y := 2; (**) z := 3;",
    "(* x ***)*) u := 6;",
    "(* a * ) b *) v := 5; (*) still a comment *) w := 4;",
    "s := ''; c := ''''; c := 'x'; s := 'ab'; s := 'it''s';",
    "s := '' ''; s := ''  '';",
    "$x := 1;",
    "x := 1 $$ 2 $ $  $   $    $;",
    "x := \" $ % @ \\ ^ { } ~ ! ? _ ` |;",
    "x := \x7f \x80 \xa0 \xff;",
    "x\x00 := 1\x07;\x0c"sv,
    "\x0b\x0c\x1b",
    "y := 2\x1a;",
    "\ta\tbb\tccc\tdddd\teeeee\tffffff\tggggggg\thhhhhhhh\tx := 1;",
    "\t\tx := 2;\t",
    "x :=\t\t\t3;\t(*\t*)\tz := '\t';",
};

// A quoted literal holding `count` characters, its last one a quote when `quote_last`.
std::string literal_of(Random& random, int count, bool quote_last) {
  std::string text = printable_text(random, quote_last ? count - 1 : count);
  return "'" + text + (quote_last ? "''" : "") + "'";
}

// A statement whose line has exactly `positions` positions.
std::string line_of(int positions) {
  const std::string start = "x := 1";
  const std::string end = " + abc;";
  return start + std::string(static_cast<std::size_t>(positions) - start.size() - end.size(), ' ') +
         end;
}

// Every reserved word, each in a mixed case with a capital at least, and names of 10, 11, 12 and
// 20 characters: a word keeps its first 10.
std::vector<std::string> word_lines(Random& random) {
  std::vector<std::string> lines(3);
  std::size_t at = 0;
  for (int s = 0; s < symbol_count; ++s) {
    const std::string_view spelling = symbol_spelling(static_cast<Symbol>(s));
    if (spelling.empty() || spelling[0] < 'a' || spelling[0] > 'z') continue;
    std::string word = mixed_case(random, spelling);
    char& capital = word[below(random, word.size())];
    if (capital >= 'a' && capital <= 'z') capital = static_cast<char>(capital - 'a' + 'A');
    lines[at++ % lines.size()] += word + " ";
  }
  lines.push_back(concat({identifier_of_length(random, 10), " ", identifier_of_length(random, 11),
                          " ", identifier_of_length(random, 12), " ",
                          identifier_of_length(random, 20), " procedures procedure1 Beginning"}));
  return lines;
}

struct Line {
  std::string text;
  std::string_view end = "\r\n";
};
}  // namespace

std::string limits_source(Random& random, std::size_t round) {
  std::vector<Line> body;
  // Each literal in each form within the rounds that end the source one way.
  for (std::size_t k = 0; k < std::size(number_edges); ++k) {
    body.push_back({"  " + number_statement(k + round / 4, number_edges[k])});
  }
  for (const std::string_view edge : line_edges) body.push_back({std::string(edge)});
  for (std::string& line : word_lines(random)) body.push_back({std::move(line)});
  for (const int count : {78, 79, 80}) {
    body.push_back({"  s := " + literal_of(random, count, false) + ";"});
    body.push_back({"  s := " + literal_of(random, count, true) + ";"});
  }
  // Lines about the line buffer's 80 positions and the 256 bytes of a read.
  for (const int positions : {79, 80, 81, 255, 256, 257}) body.push_back({line_of(positions)});
  body.push_back({std::string(76, ' ') + "x\t:= 1;"});
  // Lines ended by a lone CR and by a lone LF, and an empty line.
  body.push_back({"  " + plain_statement(random), "\r"});
  body.push_back({"  " + plain_statement(random), "\n"});
  body.push_back({""});
  shuffle(random, std::span(body));

  std::vector<Line> lines = {{"program limits;"}, {"begin"}};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back({"end."});
  // How the source ends, one way in each round of four.
  switch (round % 4) {
    case 0:
      // A last line without a line end, with a mark on it.
      lines.push_back({"x := 2147483648", ""});
      break;
    case 1: {
      // A Ctrl-Z at the start of a line in the middle: what follows it is never read.
      const std::size_t at = lines.size() / 2 + below(random, lines.size() / 2);
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                   {std::string(1, ctrl_z) + "x := 1;"});
      break;
    }
    case 2:
      // A last line ended by a lone CR, with a mark on it.
      lines.push_back({"x := $", "\r"});
      break;
    default:
      // A comment or a literal the end of the source leaves open.
      lines.push_back({one_in(random, 2) ? "(* open" : "s := 'open"});
      lines.push_back({"x := 1;"});
      break;
  }
  std::string source;
  for (const Line& line : lines) source += line.text + std::string(line.end);
  return source;
}

std::string names_source(Random& random, std::size_t /*round*/) {
  const std::vector<std::string> statements = {"  " + plain_statement(random)};
  return crlf_text(program_lines(random, {}, statements));
}

}  // namespace pascals::cases
