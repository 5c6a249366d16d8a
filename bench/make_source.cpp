// Writes a deterministic, realistic source of about the given size in MB to standard output:
// many procedures with declarations, statements, comments, strings, numbers, tabs and a few
// lexical errors. Usage: make_source MEGABYTES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Builds the whole source in one string, appending complete routines until the requested size is
// reached, and writes it out in one call. Names, numbers, expressions and statements are put
// together from small helpers that call one another. Every random choice draws from this one
// shared state, which starts at a fixed value, so adding or removing a draw shifts the choices
// after it.
std::uint64_t seed = 0x2545F4914F6CDD1DULL;

// Gives 0 to bound - 1; bound must not be zero. The product wraps modulo 2^64, and the top 31 bits
// are used because the low bits of such a generator repeat quickly.
std::uint32_t next_random(std::uint32_t bound) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<std::uint32_t>(seed >> 33) % bound;
}

const char* pick(std::initializer_list<const char*> words) {
  return words.begin()[next_random(static_cast<std::uint32_t>(words.size()))];
}

std::string name() {
  return std::string(pick({"count", "total", "index", "limit", "value", "sum", "left", "right",
                           "buffer", "position", "maximumsize", "x", "y", "k"})) +
         std::to_string(next_random(50));
}

// Draws 3, 4 and 5 have no case of their own and join 2's neighbours in the default, so half the
// numbers are a single digit.
std::string number() {
  switch (next_random(6)) {
    case 0:
      return std::to_string(next_random(100000));
    case 1:
      return std::to_string(next_random(1000)) + "." + std::to_string(next_random(1000));
    case 2:
      return std::to_string(1 + next_random(9)) + "e" + pick({"", "-", "+"}) +
             std::to_string(next_random(40));
    default:
      return std::to_string(next_random(10));
  }
}

std::string expression() {
  std::string text = next_random(2) ? name() : number();
  // Zero to three operators follow the first operand, so an expression has at most four.
  for (std::uint32_t i = next_random(4); i > 0; --i) {
    text += pick({" + ", " - ", " * ", " div ", " mod ", " / ", " and ", " or "});
    text += next_random(3) ? name() : number();
  }
  return text;
}

std::string statement(std::size_t indent) {
  const std::string pad = next_random(8) == 0 ? std::string(1, '\t') : std::string(indent, ' ');
  switch (next_random(12)) {
    case 0:
      return pad + "if " + name() + " " + pick({"<", "<=", ">", ">=", "=", "<>"}) + " " +
             expression() + " then " + name() + " := " + number() + ";";
    case 1:
      return pad + "while " + name() + " < " + number() + " do " + name() + " := " + name() +
             " + 1;";
    case 2:
      return pad + "writeln('" + pick({"result is ", "done", "it''s fine", "value: ", "x"}) +
             "', " + name() + ");";
    case 3:
      return pad + "(* " +
             pick({"adjust the bounds", "see above", "keep the order", "the common case"}) + " *)";
    case 4:
      return pad + name() + "[" + name() + "] := " + expression() + ";";
    case 5:
      // One in ten of these draws, about one statement in 120, gets an odd operand; the rest fall
      // through to an ordinary assignment.
      if (next_random(10) == 0)
        return pad + name() + " := " + pick({"$", "''", "99999999999", "1e999", "?"}) + ";";
      [[fallthrough]];
    default:
      return pad + name() + " := " + expression() + ";";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
  const auto target = static_cast<std::size_t>(megabytes * 1024 * 1024);
  std::string out = "program generated;\r\nconst limit = 1000; title = 'generated';\r\n";
  // The size is tested only between routines, so the text runs past the target by up to one
  // routine plus the closing lines.
  for (int procedure = 0; out.size() < target; ++procedure) {
    // Numbers divisible by three become functions with a real result: 0, 3, 6.
    out += (procedure % 3 ? "procedure step" : "function compute") + std::to_string(procedure) +
           "(a, b: integer)" + (procedure % 3 ? ";" : ": real;") + "\r\n";
    out += "var " + name() + ", " + name() + ": integer;\r\n    " + name() +
           ": array[1..10] of real;\r\n";
    out += "begin\r\n";
    for (std::uint32_t i = 4 + next_random(20); i > 0; --i) out += statement(2) + "\r\n";
    out += "end;\r\n\r\n";
  }
  out += "begin\r\nend.\r\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}
