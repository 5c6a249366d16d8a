// The families of the bytes and the lines: tabs, control characters, bytes above 127, line ends,
// Ctrl-Z, long lines, and sources with nothing to scan.
#include <string>
#include <vector>

#include "cases/families.h"
#include "cases/program_text.h"

namespace pascals::cases {

namespace {
constexpr char ctrl_z = 26;

// The codes below 32 that the line reader drops: all but tab, LF, CR and Ctrl-Z.
char control_character(Random& random) {
  for (;;) {
    const auto c = static_cast<char>(between(random, 0, 31));
    if (c != '\t' && c != '\n' && c != '\r' && c != ctrl_z) return c;
  }
}

std::string high_characters(Random& random, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += static_cast<char>(between(random, 128, 255));
  return text;
}

// `line` with `count` control characters put in at drawn places, the start and the end included.
std::string with_control_characters(Random& random, std::string line, int count) {
  for (int k = 0; k < count; ++k) {
    const std::size_t at = below(random, line.size() + 1);
    line.insert(at, 1, control_character(random));
  }
  return line;
}

// `count` plain statements, each on its own line, indented.
std::vector<std::string> plain_statements(Random& random, int count) {
  std::vector<std::string> statements;
  statements.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) statements.push_back("  " + plain_statement(random));
  return statements;
}

// Statements one after another on one line of more than `positions` positions.
std::string long_line(Random& random, int positions, std::string_view between_statements) {
  std::string line = "  ";
  while (static_cast<int>(line.size()) <= positions) {
    line += plain_statement(random);
    line += between_statements;
  }
  return line;
}

// The line ends of the source format, of other systems, and of none.
constexpr std::string_view crlf = "\r\n";
constexpr std::string_view lf = "\n";
constexpr std::string_view cr = "\r";
}  // namespace

std::string tabs_source(Random& random, std::size_t /*round*/) {
  std::vector<std::string> statements;
  // A tab after every number of positions modulo 8: it yields 8 blanks down to 1.
  for (int residue = 0; residue < 8; ++residue) {
    const int before = residue + 8 * between(random, 0, 1);
    if (before == 0) {
      statements.push_back("\t" + plain_statement(random));
    } else {
      statements.push_back(
          concat({identifier_of_length(random, before), "\t:= ", plain_expression(random), ";"}));
    }
  }
  statements.push_back("\t\t" + plain_statement(random));
  statements.push_back(
      concat({"  x\t:=\t", plain_expression(random), ";\t(* ", prose(random), " *)\t"}));
  statements.push_back(concat({"  writeln('", prose(random), "\t", prose(random), "');"}));
  shuffle(random, std::span(statements));
  return crlf_text(program_lines(random, {}, statements));
}

std::string control_source(Random& random, std::size_t /*round*/) {
  std::vector<std::string> statements;
  for (std::string& statement : plain_statements(random, between(random, 3, 6))) {
    statements.push_back(with_control_characters(random, statement, between(random, 1, 3)));
  }
  // A line of control characters alone lists as an empty line.
  statements.push_back(with_control_characters(random, {}, between(random, 1, 4)));
  shuffle(random, std::span(statements));
  return crlf_text(program_lines(random, {}, statements));
}

std::string high_source(Random& random, std::size_t /*round*/) {
  // Bytes above 127 in the code (each one a mark), after a name, in a literal, in a comment, and
  // a line of nothing else.
  std::vector<std::string> statements = {
      concat({"  x := ", high_characters(random, between(random, 1, 3)), ";"}),
      concat({"  caf", high_characters(random, 1), " := 1;"}),
      concat({"  s := '", printable_text(random, between(random, 0, 10)),
              high_characters(random, between(random, 1, 5)), "';"}),
      concat({"  (* ", high_characters(random, between(random, 1, 10)), " ", prose(random), " *)"}),
      high_characters(random, between(random, 1, 20)),
  };
  shuffle(random, std::span(statements));
  return crlf_text(program_lines(random, {}, statements));
}

std::string line_ends_source(Random& random, std::size_t /*round*/) {
  std::vector<std::string> lines = program_lines(random, {}, plain_statements(random, 4));
  // Some empty lines. None ends in a lone LF: after a lone CR, the two would read as one CR LF.
  for (int blank = between(random, 0, 3); blank > 0; --blank) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(below(random, lines.size())), "");
  }
  std::vector<std::string_view> ends(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    ends[k] = lines[k].empty() ? pick(random, {crlf, cr}) : pick(random, {crlf, lf, cr});
  }
  // Each of the three after a line of text, at drawn places before the last line.
  std::vector<std::size_t> text_lines;
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    if (!lines[k].empty()) text_lines.push_back(k);
  }
  shuffle(random, std::span(text_lines));
  ends[text_lines[0]] = crlf;
  ends[text_lines[1]] = lf;
  ends[text_lines[2]] = cr;
  // The last line ends in a lone CR one time in two.
  ends.back() = one_in(random, 2) ? cr : pick(random, {crlf, lf, ""});
  std::string source;
  for (std::size_t k = 0; k < lines.size(); ++k) source += lines[k] + std::string(ends[k]);
  return source;
}

std::string ctrl_z_source(Random& random, std::size_t /*round*/) {
  std::vector<std::string> lines =
      program_lines(random, {}, plain_statements(random, between(random, 3, 6)));
  // Where a Ctrl-Z at the start of a line ends the source: within the body, after "end." with
  // lines after it that are never read, or after the last CR LF.
  const std::size_t variant = below(random, 3);
  const std::size_t half = lines.size() / 2;
  const std::size_t cut = variant == 0 ? half + below(random, lines.size() - half) : lines.size();
  // Before it, one or two Ctrl-Z within lines, which are dropped.
  for (int inner = between(random, 1, 2); inner > 0; --inner) {
    std::string& line = lines[below(random, cut)];
    line.insert(1 + below(random, line.size()), 1, ctrl_z);
  }
  if (variant == 2) return crlf_text(lines) + std::string(1, ctrl_z);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(cut),
               std::string(1, ctrl_z) + plain_statement(random));
  if (variant == 1) lines.push_back(plain_statement(random));
  return crlf_text(lines);
}

std::string long_lines_source(Random& random, std::size_t /*round*/) {
  // More than 80 positions, more than 255, a long literal and a long comment (cut when stored
  // at 79 characters, and not at all), statements apart by tabs.
  const std::vector<std::string> statements = {
      long_line(random, between(random, 81, 200), " "),
      long_line(random, between(random, 256, 600), " "),
      concat({"  writeln('", printable_text(random, between(random, 100, 300)), "');"}),
      concat({"  (* ", long_line(random, between(random, 100, 300), " "), " *)"}),
      long_line(random, between(random, 81, 300), "\t"),
  };
  return crlf_text(program_lines(random, {}, statements));
}

std::string empty_source(Random& random, std::size_t round) {
  // Nothing at all, once in each round of three.
  if (round % 3 == 0) return {};
  std::string source;
  for (int ends = between(random, 1, 6); ends > 0; --ends) source += pick(random, {crlf, lf, cr});
  return source;
}

}  // namespace pascals::cases
