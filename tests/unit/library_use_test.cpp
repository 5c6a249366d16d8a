// The in-process scanner as a parser uses it: a scanner's status before its end, re-entry from a
// handler refused, a moved-from scanner, tokens to keep, spellings, and places for an editor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "pascals/scan.h"
#include "support/case_name.h"
#include "support/memory_file.h"

namespace pascals {
namespace {

// Being trivially copyable, a token can be stored in a vector and kept while the scanner goes on,
// as the token test below does.
static_assert(std::is_trivially_copyable_v<Token>, "a token is a plain value");
static_assert(!std::is_constructible_v<Scanner, std::string&&>,
              "a scanner cannot view a string that dies with its statement");
// For a plain type the trait tries an rvalue, so this asks about passing a string by value from a
// temporary. A named string, a literal and a view are accepted below, and their characters must
// outlive the scanner.
static_assert(!std::is_constructible_v<Scanner, std::string>);
static_assert(std::is_constructible_v<Scanner, std::string&>);
static_assert(std::is_constructible_v<Scanner, const char*>);
static_assert(std::is_constructible_v<Scanner, std::string_view>);

// Calls `act` from the handler of the first symbol of `scanner`'s scan(), and counts the
// symbols handed over.
template <typename Act>
ScanStatus scan_acting(Scanner& scanner, Act act, int& handled) {
  // The count goes up before act runs, and act runs for the first symbol alone. A final count of 1
  // therefore means that nothing was handed over after act.
  auto on_symbol = [&](const SymbolRecord&) {
    if (handled++ == 0) act();
  };
  auto on_mark = [](const MarkRecord&) {};
  // References again: the pair must not outlive the two lambdas, which stay in scope until scan()
  // has returned.
  std::pair<decltype(on_symbol)&, decltype(on_mark)&> callbacks(on_symbol, on_mark);
  return scan(scanner, record_handlers(callbacks));
}

// A handler that uses the scanner it was called from ends the scan: nothing more is handed over,
// and scan() says why.
TEST(Library, AHandlerThatPullsFromItsOwnScanEndsIt) {
  // Five symbols, so four would still be due when the first handler pulls.
  Scanner scanner("a b c d e");
  int handled = 0;
  Record pulled;
  const ScanStatus status = scan_acting(
      scanner, [&scanner, &pulled] { pulled = scanner.next(); }, handled);
  // The second number is the system's code, which is 0 because no system call failed.
  EXPECT_EQ(status, (ScanStatus{status_reentered, 0}));
  EXPECT_EQ(handled, 1);
  // The pull inside the handler gets an end record at once and not the symbol b.
  ASSERT_TRUE(std::holds_alternative<EndRecord>(pulled));
  EXPECT_EQ(std::get<EndRecord>(pulled).status.number, status_reentered);
  // The refusal lasts: after scan() has returned, the scanner goes on giving the same end and the
  // same status.
  EXPECT_EQ(std::get<EndRecord>(scanner.next()).status.number, status_reentered);
  EXPECT_EQ(scanner.status().number, status_reentered);
  EXPECT_EQ(status_text(status_reentered),
            "a handler used the scanner of its own scan: the scan ended");
}

// Both calls report the refusal: the inner one hands over nothing, and the outer one stops after
// the symbol it was handing over.
TEST(Library, AHandlerThatScansItsOwnScannerAgainEndsTheScan) {
  Scanner scanner("a b c");
  int handled = 0;
  ScanStatus inner;
  const ScanStatus status = scan_acting(
      scanner, [&scanner, &inner] { inner = scan(scanner, RecordHandlers{}); }, handled);
  EXPECT_EQ(inner.number, status_reentered);
  EXPECT_EQ(status.number, status_reentered);
  EXPECT_EQ(handled, 1);
}

TEST(Library, AHandlerThatMovesItsScannerEndsTheScanAndTheScannerStays) {
  Scanner scanner("a b c");
  int handled = 0;
  ScanStatus moved_to;
  const ScanStatus status = scan_acting(
      scanner,
      [&scanner, &moved_to] {
        // This local scanner is destroyed when the handler returns, while the outer scan() is
        // still at work on the first one. The running scan must therefore stay where it is, and
        // the new scanner gets only the refusal as its status.
        Scanner taken(std::move(scanner));
        moved_to = taken.status();
      },
      handled);
  // The refusal and not status_moved_from, which shows that the scanner kept its scan.
  EXPECT_EQ(status.number, status_reentered);
  EXPECT_EQ(moved_to.number, status_reentered);
  EXPECT_EQ(handled, 1);
}

TEST(Library, AHandlerMayAskTheStatus) {
  Scanner scanner("a b c");
  int handled = 0;
  // Written out here because scan_acting acts on the first symbol alone, and this asks for the
  // status at all three.
  auto on_symbol = [&](const SymbolRecord&) {
    EXPECT_TRUE(scanner.status().ok());
    ++handled;
  };
  auto on_mark = [](const MarkRecord&) {};
  std::pair<decltype(on_symbol)&, decltype(on_mark)&> callbacks(on_symbol, on_mark);
  EXPECT_TRUE(scan(scanner, record_handlers(callbacks)).ok());
  EXPECT_EQ(handled, 3);
}

// Covers both move construction and move assignment. The scanner left behind can still be asked,
// and status(), next() and scan() all answer with the same status number.
TEST(Library, AMovedFromScannerSaysSo) {
  Scanner scanner("a b");
  Scanner taken(std::move(scanner));
  EXPECT_EQ(scanner.status(), (ScanStatus{status_moved_from, 0}));  // NOLINT: the point
  EXPECT_EQ(std::get<EndRecord>(scanner.next()).status.number, status_moved_from);
  EXPECT_EQ(scan(scanner, RecordHandlers{}).number, status_moved_from);
  EXPECT_EQ(status_message(scanner.status()), "the scanner was moved from");
  EXPECT_TRUE(std::holds_alternative<SymbolRecord>(taken.next())) << "the scan went along";
  Scanner assigned("x");
  // The position moves along with the source: taken has already given a, so assigned gives b and
  // then the end. Its own source "x" is dropped.
  assigned = std::move(taken);
  EXPECT_EQ(taken.status().number, status_moved_from);  // NOLINT: the point
  EXPECT_TRUE(std::holds_alternative<SymbolRecord>(assigned.next()));
  EXPECT_TRUE(std::holds_alternative<EndRecord>(assigned.next()));
  EXPECT_TRUE(assigned.status().ok());
}

// A failure is known as soon as it ended the scan, before its end record is pulled.
TEST(Library, TheStatusIsKnownBeforeTheEnd) {
  // Opening does not throw. The failure is kept in the scanner, to be read from status() or from
  // the end record.
  Scanner missing = Scanner::open("/no/such/folder/a.pas");
  EXPECT_EQ(missing.status(), (ScanStatus{3, ENOENT}));
  EXPECT_EQ(std::get<EndRecord>(missing.next()).status, missing.status());

  // A descriptor whose reads fail after what is at hand: the records found still come.
  Scanner unreadable = Scanner::read(open("/proc/self/mem", O_RDONLY | O_CLOEXEC));
  // Creating the scanner does not touch the file's contents, so the read error cannot be known
  // yet. It shows after the first next(), whose record is already the end because no byte was
  // read.
  EXPECT_TRUE(unreadable.status().ok()) << "nothing is read before the first record is asked";
  EXPECT_TRUE(std::holds_alternative<EndRecord>(unreadable.next()));
  EXPECT_EQ(unreadable.status(), (ScanStatus{162, EIO}));

  Scanner good("x y");
  // While a scan is under way the status is ok, so an ok status alone does not mean that the end
  // was reached.
  EXPECT_TRUE(good.status().ok());
  good.next();
  EXPECT_TRUE(good.status().ok());
}

// A scanner's records, the end's left out, each symbol with its spelling.
std::vector<std::string> spellings(Scanner scanner) {
  std::vector<std::string> found;
  for (;;) {
    const Record& record = scanner.next();
    if (const auto* symbol = std::get_if<SymbolRecord>(&record)) {
      // Makes a string of its own from the view, which is needed because the next call to next()
      // may reuse the characters.
      found.emplace_back(symbol->spelling);
    } else if (std::holds_alternative<EndRecord>(record)) {
      return found;
    }
  }
}

// One source and the spelling of its symbols in order. Spellings are as scanned, which is not in
// every case as written in the source.
struct SpellingCase {
  const char* name;
  std::string source;
  std::vector<std::string> spellings;
};

class Spellings : public ::testing::TestWithParam<SpellingCase> {};

// Every symbol's characters as scanned, the same from memory, a file and a pipe.
TEST_P(Spellings, AreTheSymbolsWholeCharacters) {
  // Runs the same source three ways, since input that arrives by reads can split a symbol where
  // memory does not.
  const SpellingCase& c = GetParam();
  EXPECT_EQ(spellings(Scanner(c.source)), c.spellings) << "from memory";
  const int file = testing::memory_file(c.source);
  EXPECT_EQ(spellings(Scanner::read(file)), c.spellings) << "from a file";
  close(file);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The longest case is 70,303 bytes, more than the 65,536 a Linux pipe holds by default. Written
  // from this thread it would block with nobody reading, so the writing has its own thread.
  std::thread writer([&c, &ends] {
    EXPECT_EQ(write(ends[1], c.source.data(), c.source.size()),
              static_cast<ssize_t>(c.source.size()));
    // The reader sees the end of the input once the writing end is closed. Without this it would
    // wait forever.
    close(ends[1]);
  });
  EXPECT_EQ(spellings(Scanner::read(ends[0])), c.spellings) << "from a pipe";
  // The thread uses c and ends by reference, so it is joined before either goes away.
  writer.join();
  close(ends[0]);
}

// Cases where scanning decides the spelling: in 2end the e is taken as the start of an exponent,
// leaving nd as a word. A tab turns into blanks, a control character disappears and joins the
// letters around it, and \r\n, \r and \n inside a literal all become \n. The long literal shows
// that a spelling is kept whole over lines.
INSTANTIATE_TEST_SUITE_P(
    Library, Spellings,
    ::testing::Values(
        SpellingCase{"WordsWholeInTheirCase",
                     "MaximumSize32 maximumsize8 BEGIN",
                     {"MaximumSize32", "maximumsize8", "BEGIN"}},
        SpellingCase{
            "Numbers", "12 2.50e+3 2end 99999999999", {"12", "2.50e+3", "2e", "nd", "99999999999"}},
        SpellingCase{"Operators",
                     "a:=b<>c..d 1..9 &#",
                     {"a", ":=", "b", "<>", "c", "..", "d", "1", "..", "9", "&", "#"}},
        SpellingCase{"LiteralsWithTheirQuotes", "'it''s' 'x' ''", {"'it''s'", "'x'", "''"}},
        SpellingCase{"ATabAsItsBlanks", "'a\tb'", {"'a       b'"}},
        SpellingCase{"AControlCharacterDropped",
                     "ab\x01"
                     "cd",
                     {"abcd"}},
        SpellingCase{"ALiteralOverLines", "x 'a\r\nb\rc\nd' y", {"x", "'a\nb\nc\nd'", "y"}},
        SpellingCase{"ALiteralOverALongLine",
                     "'" + std::string(70000, 'q') + "\n" + std::string(300, 'r') + "'",
                     {"'" + std::string(70000, 'q') + "\n" + std::string(300, 'r') + "'"}}),
    testing::NameFrom<&SpellingCase::name>());

// A token is kept past the next record; a source in memory gives its bytes as written.
TEST(Library, TokensAreKeptAndSpelledFromTheSource) {
  // A named variable, because the scanner views it and source_spelling reads from it again after
  // the scan.
  const std::string source = "Total := Total + 1.5;";
  Scanner scanner(source);
  std::vector<Token> tokens;
  for (;;) {
    const Record& record = scanner.next();
    if (const auto* symbol = std::get_if<SymbolRecord>(&record)) {
      const Token token = symbol->token();
      EXPECT_EQ(token.symbol, symbol->symbol);
      EXPECT_EQ(token.first, symbol->first);
      EXPECT_EQ(token.last, symbol->last);
      EXPECT_EQ(token.end_offset, symbol->end_offset);
      EXPECT_EQ(token.int_value, symbol->int_value);
      EXPECT_EQ(token.real_value, symbol->real_value);
      EXPECT_EQ(token.reserved, symbol->reserved);
      // The two agree because this source has no tabs, control characters or line ends in its
      // symbols. With those, the bytes in the source differ from the spelling as scanned.
      EXPECT_EQ(source_spelling(source, token), symbol->spelling);
      tokens.push_back(token);
    }
    if (std::holds_alternative<EndRecord>(record)) break;
  }
  // Total, :=, Total, +, 1.5 and the semicolon. It is an ASSERT because the lines below index into
  // the vector.
  ASSERT_EQ(tokens.size(), 6u);
  EXPECT_EQ(source_spelling(source, tokens[2]), "Total");
  EXPECT_EQ(tokens[4].real_value, 1.5);
  // 1.5 starts at offset 17, past the five bytes of "short". A token that does not fit the given
  // source gives an empty view and not a read outside it.
  EXPECT_EQ(source_spelling("short", tokens[4]), "") << "outside the source";
}

// Each record's places in an editor's terms: "symbol L:C-L:C" or "^N L:C" with the line from 1
// and the column in bytes; a mark with what it marks, "=L:C-L:C" and "+" when that is the
// symbol after it.
std::vector<std::string> editor_places(const std::string& source) {
  // Both numbers count from 1, and the column counts bytes, unlike the column field, which counts
  // a tab by its width in blanks.
  const auto place = [](const Place& p) {
    return std::to_string(p.source_line()) + ":" + std::to_string(p.byte_column());
  };
  std::vector<std::string> found;
  Scanner scanner(source);
  for (;;) {
    const Record& record = scanner.next();
    if (const auto* symbol = std::get_if<SymbolRecord>(&record)) {
      found.push_back(std::string(symbol_name_text(symbol->symbol)) + " " + place(symbol->first) +
                      "-" + place(symbol->last));
    } else if (const auto* mark = std::get_if<MarkRecord>(&record)) {
      // end_offset is one past the last marked byte, so the marked length is end_offset minus
      // first.offset.
      EXPECT_EQ(mark->end_offset, mark->last.offset + 1);
      found.push_back("^" + std::to_string(mark->number) + " " + place(mark->place) + "=" +
                      place(mark->first) + "-" + place(mark->last) +
                      (mark->marks_next_symbol ? "+" : ""));
    } else {
      // The end's place is the last entry, so the expected lists also check where the source
      // stopped.
      found.push_back("end " + place(std::get<EndRecord>(record).place));
      return found;
    }
  }
}

struct EditorCase {
  const char* name;
  std::string source;
  std::vector<std::string> places;
};

class EditorPlaces : public ::testing::TestWithParam<EditorCase> {};

// Compares the whole list at once, so a missing, extra or misplaced record fails as well as a
// wrong place.
TEST_P(EditorPlaces, CountLinesFromOneAndColumnsInBytes) {
  EXPECT_EQ(editor_places(GetParam().source), GetParam().places);
}

// A mark's own place can lie after what it marks: in " 99999999999;" the digits fill bytes 2 to
// 12, and the mark stands at 13, where the number has ended. The plus says that the number's
// symbol follows. An illegal character gives no symbol, so it has no plus and its place is the
// character itself. An e acute is two bytes in UTF-8, so that literal ends at 1:4.
INSTANTIATE_TEST_SUITE_P(
    Library, EditorPlaces,
    ::testing::Values(
        EditorCase{"ATabIsOneByte", "a\tb", {"ident 1:1-1:1", "ident 1:3-1:3", "end 1:4"}},
        EditorCase{"EveryLineEnd",
                   "a\r\nb\rc\nd",
                   {"ident 1:1-1:1", "ident 2:1-2:1", "ident 3:1-3:1", "ident 4:1-4:1", "end 4:2"}},
        EditorCase{"HighBytesAndControlsCountOne",
                   "'\xc3\xa9' \x01x",
                   {"stringt 1:1-1:4", "ident 1:7-1:7", "end 1:8"}},
        EditorCase{"ALiteralOverLines",
                   "x 'a\r\nb' y",
                   {"ident 1:1-1:1", "stringt 1:3-2:2", "ident 2:4-2:4", "end 2:5"}},
        EditorCase{"ANumberOutOfRange",
                   " 99999999999;",
                   {"^21 1:13=1:2-1:12+", "intcon 1:2-1:12", "semicolon 1:13-1:13", "end 1:14"}},
        EditorCase{"AnExponentOutOfRange",
                   "x 1e999",
                   {"ident 1:1-1:1", "^21 1:8=1:3-1:7+", "realcon 1:3-1:7", "end 1:8"}},
        EditorCase{"AnEmptyLiteral",
                   "a ''",
                   {"ident 1:1-1:1", "^38 1:5=1:3-1:4+", "charcon 1:3-1:4", "end 1:5"}},
        EditorCase{
            "AnIllegalCharacter", "\t$ !", {"^24 1:2=1:2-1:2", "^24 1:4=1:4-1:4", "end 1:5"}},
        EditorCase{"NoLine", "", {"end 1:1"}}),
    testing::NameFrom<&EditorCase::name>());

}  // namespace
}  // namespace pascals
