// check-program FILE: parses a small language of statements and expressions written in Pascal-S
// symbols, and reports the first error by line and column (from 1, in bytes), as a compiler does:
//
//   program   = "program" ident ";" [ "var" decl { decl } ] block "." .
//   decl      = ident { "," ident } ":" ident ";" .
//   block     = "begin" statement { ";" statement } "end" .
//   statement = [ ident ":=" expr | "if" expr "then" statement [ "else" statement ]
//               | "while" expr "do" statement | block ] .
//   expr      = simple [ ( "=" | "<>" | "<" | "<=" | ">" | ">=" ) simple ] .
//   simple    = [ "+" | "-" ] term { ( "+" | "-" | "or" ) term } .
//   term      = factor { ( "*" | "/" | "div" | "mod" | "and" ) factor } .
//   factor    = ident | intcon | realcon | charcon | stringt | "(" expr ")" | "not" factor .
//
// Every variable is declared before use, by its whole name in any case. The parser keeps the
// token it looks at (a pascals::Token, its own) and the last one it took, for messages about
// what is missing after it; the scanner's record of the token looked at is still current, so its
// spelling may be read without a copy.
#include <pascals/scan.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace {

using pascals::Symbol;

std::string lower(std::string_view word) {
  std::string folded(word);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return folded;
}

// The first error, which ends the parse: "LINE:COLUMN: error: ...".
struct ParseError {
  std::string message;
};

class Parser {
 public:
  explicit Parser(pascals::Scanner& scanner) : scanner_(scanner) { advance(); }

  void program() {
    take(Symbol::programsy, "'program'");
    take(Symbol::ident, "the program's name");
    take(Symbol::semicolon, "';'");
    if (accept(Symbol::varsy)) {
      do declaration();
      while (at(Symbol::ident));
    }
    block();
    take(Symbol::period, "'.' after the program");
    if (more_) error_at(ahead_.first, "nothing may follow the program's '.'");
  }

 private:
  // The next symbol; an error mark of the scanner's ends the parse where it points.
  void advance() {
    previous_ = ahead_;
    for (;;) {
      const pascals::Record& record = scanner_.next();
      if (const auto* symbol = std::get_if<pascals::SymbolRecord>(&record)) {
        ahead_ = symbol->token();
        spelling_ = symbol->spelling;
        return;
      }
      if (const auto* mark = std::get_if<pascals::MarkRecord>(&record)) {
        error_at(mark->first, std::string(pascals::mark_text(mark->number)));
      }
      const auto& end = std::get<pascals::EndRecord>(record);
      more_ = false;
      ahead_ = pascals::Token{};
      ahead_.first = ahead_.last = end.place;
      spelling_ = {};
      return;
    }
  }

  bool at(Symbol symbol) const { return more_ && ahead_.symbol == symbol; }

  bool accept(Symbol symbol) {
    if (!at(symbol)) return false;
    advance();
    return true;
  }

  // The symbol looked at must be `symbol`: it is taken. Its spelling, read before it goes.
  std::string take(Symbol symbol, std::string_view what) {
    if (!at(symbol)) expected(what);
    std::string spelling(spelling_);
    advance();
    return spelling;
  }

  [[noreturn]] void expected(std::string_view what) {
    const std::string found =
        more_ ? "'" + std::string(spelling_) + "'" : std::string("the end of the file");
    // What is missing after a line's last token is reported where that token ends.
    if (more_ && previous_.end_offset != 0 &&
        ahead_.first.source_line() != previous_.last.source_line()) {
      error_at(previous_.last, "expected " + std::string(what) + " at the line's end, found " +
                                   found + " after it");
    }
    error_at(ahead_.first, "expected " + std::string(what) + ", found " + found);
  }

  [[noreturn]] static void error_at(const pascals::Place& place, const std::string& message) {
    throw ParseError{std::to_string(place.source_line()) + ":" +
                     std::to_string(place.byte_column()) + ": error: " + message};
  }

  void declaration() {
    std::set<std::string> names;
    do {
      const pascals::Place place = ahead_.first;
      const std::string name = lower(take(Symbol::ident, "a variable's name"));
      if (!declared_.insert(name).second) error_at(place, "'" + name + "' is declared twice");
    } while (accept(Symbol::comma));
    take(Symbol::colon, "':'");
    take(Symbol::ident, "a type's name");
    take(Symbol::semicolon, "';'");
  }

  void block() {
    take(Symbol::beginsy, "'begin'");
    do statement();
    while (accept(Symbol::semicolon));
    take(Symbol::endsy, "';' or 'end'");
  }

  void variable() {
    const pascals::Place place = ahead_.first;
    const std::string name = take(Symbol::ident, "a variable");
    if (declared_.count(lower(name)) == 0) error_at(place, "'" + name + "' is not declared");
  }

  void statement() {
    if (at(Symbol::ident)) {
      variable();
      take(Symbol::becomes, "':='");
      expression();
    } else if (accept(Symbol::ifsy)) {
      expression();
      take(Symbol::thensy, "'then'");
      statement();
      if (accept(Symbol::elsesy)) statement();
    } else if (accept(Symbol::whilesy)) {
      expression();
      take(Symbol::dosy, "'do'");
      statement();
    } else if (at(Symbol::beginsy)) {
      block();
    }  // else the empty statement
  }

  void expression() {
    simple();
    if (at(Symbol::egl) || at(Symbol::neg) || at(Symbol::lss) || at(Symbol::leg) ||
        at(Symbol::gtr) || at(Symbol::geg)) {
      advance();
      simple();
    }
  }

  void simple() {
    if (at(Symbol::plus) || at(Symbol::minus)) advance();
    term();
    while (at(Symbol::plus) || at(Symbol::minus) || at(Symbol::orsy)) {
      advance();
      term();
    }
  }

  void term() {
    factor();
    while (at(Symbol::times) || at(Symbol::rdiv) || at(Symbol::idiv) || at(Symbol::imod) ||
           at(Symbol::andsy)) {
      advance();
      factor();
    }
  }

  void factor() {
    if (at(Symbol::ident)) {
      variable();
    } else if (at(Symbol::intcon) || at(Symbol::realcon) || at(Symbol::charcon) ||
               at(Symbol::stringt)) {
      advance();
    } else if (accept(Symbol::lparent)) {
      expression();
      take(Symbol::rparent, "')'");
    } else if (accept(Symbol::notsy)) {
      factor();
    } else {
      expected("an expression");
    }
  }

  pascals::Scanner& scanner_;
  pascals::Token ahead_;       // the symbol looked at, the scanner's last record
  pascals::Token previous_;    // the one taken before it
  std::string_view spelling_;  // the symbol looked at as written: valid until the next record
  bool more_ = true;
  std::set<std::string> declared_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check-program FILE\n");
    return 2;
  }
  pascals::Scanner scanner = pascals::Scanner::open(argv[1]);
  std::string error;
  try {
    Parser parser(scanner);
    parser.program();
  } catch (const ParseError& parse_error) {
    error = parse_error.message;
  }
  // The scan's status is known without pulling its end: a file that could not be read is said
  // so, rather than what its cut-off text looks like to the parser.
  if (const pascals::ScanStatus status = scanner.status(); !status.ok()) {
    std::fprintf(stderr, "check-program: %s: %s\n", argv[1],
                 pascals::status_message(status).c_str());
    return 1;
  }
  if (!error.empty()) {
    std::printf("%s:%s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("%s: a program\n", argv[1]);
  return 0;
}
