// The in-process scanner as a caller sees it: the public headers alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pascals/scan.h"
#include "support/case_name.h"
#include "support/memory_file.h"

namespace pascals {
namespace {

using testing::read_file;

// The folder comes in as a string macro from the build and has no slash at its end, so users of it
// add "/" before a name.
const std::string examples = PASCALS_EXAMPLES_DIR;
// A name here needs two files in the examples folder: name.pas, the source, and name.listing, the
// expected console output. The thread test also takes its sources from this list.
const char* const example_names[] = {"primes", "lexical-errors", "layout"};

// The stored listings begin with this prompt, while the library's listing begins after it. The
// listing test therefore puts it in front before comparing, and its bytes, the \r\n pairs
// included, must match the stored files.
constexpr std::string_view greeting =
    "\r\nPascal-S compiler/interpreter\r\nEnter name of file to be compiled: ";

// Each record as a line, so that runs can be compared whole.
std::string records_text(std::string_view source, std::string* listing = nullptr) {
  // Both handlers append to this one string as they are called, so the order between symbols and
  // marks is part of what gets compared, not just their contents.
  std::string text;
  const ScanStatus status = scan_text(
      source,
      [&text](const SymbolRecord& r) {
        text += std::string(symbol_name_text(r.symbol)) + " " + std::to_string(r.first.offset) +
                "-" + std::to_string(r.end_offset) + " " + std::string(r.text) + "\n";
      },
      [&text](const MarkRecord& r) {
        text += "^" + std::to_string(r.number) + " " + std::to_string(r.place.offset) + "\n";
      },
      listing);
  // Callers get a plain string, so a failed scan is reported here. The text gathered up to then is
  // still returned.
  EXPECT_TRUE(status.ok()) << status_message(status);
  return text;
}

// A record with its text copied out of the scanner, for comparing after the scan.
struct Kept {
  // Once pulled() has filled this in, the symbol's text and spelling views are empty and the
  // characters live in the string below, so two of these can be compared after the scanner has
  // moved on.
  Record record;
  std::string text;
};

// Pulls until the end record and returns that as the last element, so the result is one longer
// than the number of symbols and marks.
std::vector<Kept> pulled(Scanner& scanner) {
  std::vector<Kept> kept;
  for (;;) {
    // This is a reference to the scanner's own record, so it is copied into the vector before the
    // next call to next().
    const Record& record = scanner.next();
    kept.push_back({record, {}});
    // The pointer is into the copy in the vector, so clearing its views leaves the scanner's
    // record alone. The text must be copied out first, since the view is the way to those
    // characters. Left in place, the views would be read by a later comparison, when their
    // characters may be gone.
    if (auto* symbol = std::get_if<SymbolRecord>(&kept.back().record)) {
      kept.back().text = std::string(symbol->text);
      symbol->text = {};
      symbol->spelling = {};
    }
    if (std::holds_alternative<EndRecord>(record)) return kept;
  }
}

// Checks the listing against stored console output, byte for byte, with the greeting supplied here
// because the library does not produce it.
TEST(Library, ListingIsTheConsoleProgramsAfterItsPrompt) {
  for (const char* name : example_names) {
    const std::string base = examples + "/" + name;
    std::string listing;
    records_text(read_file(base + ".pas"), &listing);
    EXPECT_EQ(std::string(greeting) + listing, read_file(base + ".listing")) << name;
  }
}

// Points standard output at a memory file for the length of one scan without a listing argument,
// then looks at what arrived there.
TEST(Library, WritesNothingUnlessAsked) {
  const int captured = testing::memory_file({});
  // A second descriptor for the real standard output, needed because the dup2 below closes the
  // original one.
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(dup2(captured, STDOUT_FILENO), 0);
  const std::string records = records_text("program p; x := 'a' + 1.5e3 !");
  // Standard output is put back before the expectations run. Otherwise a failure message would go
  // into the memory file instead of the test log.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(testing::memory_file_contents(captured), "");
  close(captured);
  // The '!' is an illegal character and gives mark 24, which proves that the scan ran and had
  // something to report while the output stayed empty.
  EXPECT_NE(records.find("^24"), std::string::npos);
}

// A literal's record has its values, and every other record none: none of them carries the last
// literal's.
TEST(Library, ValuesAreTheLiteralsOwn) {
  std::string values;
  scan_text(
      "x := 12; y := 2.5; c := 'ab' + 'q'",
      [&values](const SymbolRecord& r) {
        std::ostringstream line;
        // A stream prints 2.5 and 0 in their short forms, where std::to_string would give 2.500000
        // and 0.000000.
        line << symbol_name_text(r.symbol) << " " << r.int_value << " " << r.real_value << "\n";
        values += line.str();
      },
      [](const MarkRecord&) {});
  // For a string the integer value is its length, so 'ab' gives 2. For a single character it is
  // the character's code, so 'q' gives 113. The zeros after a literal show that its values were
  // cleared for the symbols that follow.
  EXPECT_EQ(values,
            "ident 0 0\nbecomes 0 0\nintcon 12 0\nsemicolon 0 0\n"
            "ident 0 0\nbecomes 0 0\nrealcon 2 2.5\nsemicolon 0 0\n"
            "ident 0 0\nbecomes 0 0\nstringt 2 0\nplus 0 0\ncharcon 113 0\n");
}

// Compares scans running side by side with scans made one at a time, so state shared between
// scanners would show up as a difference.
TEST(Library, ScansAtOnceInThreadsAsAlone) {
  std::vector<std::string> sources;
  for (const char* name : example_names)
    sources.push_back(read_file(examples + "/" + name + ".pas"));
  std::vector<std::string> alone;
  // The reference results are made before a thread starts, and the threads only read them.
  for (const std::string& source : sources) alone.push_back(records_text(source));

  constexpr int threads = 6;
  constexpr int rounds = 20;
  // A slot per thread means the counts need no lock. They are read after the joins.
  std::vector<int> mismatches(threads, 0);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    // The thread number is captured by value because the loop goes on changing t while the thread
    // runs.
    running.emplace_back([&, t] {
      // With six threads and three sources, threads 0 and 3 share the first source, 1 and 4 the
      // second, 2 and 5 the third. Equal and different sources are thus scanned at the same time.
      const std::size_t which = static_cast<std::size_t>(t) % sources.size();
      for (int round = 0; round < rounds; ++round) {
        std::string listing;
        if (records_text(sources[which], &listing) != alone[which] || listing.empty()) {
          ++mismatches[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(threads, 0));
}

// The pull form gives the callback form's records, in the same order, from memory, an open file
// and a path alike, and then the end, again at every later call.
TEST(Library, PullFormGivesEveryRecordInOrderThenTheEnd) {
  for (const char* name : example_names) {
    const std::string path = examples + "/" + name + ".pas";
    const std::string source = read_file(path);
    std::vector<Kept> called;
    scan_text(
        source,
        [&called](const SymbolRecord& r) {
          // The views are cleared here just as pulled() clears them, so that the records of both
          // forms can be compared with ==.
          SymbolRecord textless = r;
          textless.text = {};
          textless.spelling = {};
          called.push_back({textless, std::string(r.text)});
        },
        [&called](const MarkRecord& r) {
          called.push_back({r, {}});
        });

    // The scanner views this string and does not own it, so source has to outlive the loop below.
    Scanner from_memory(source);
    Scanner from_path = Scanner::open(path.c_str());
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Scanner from_descriptor = Scanner::read(descriptor);
    for (Scanner* scanner : {&from_memory, &from_path, &from_descriptor}) {
      const std::vector<Kept> records = pulled(*scanner);
      // One more than the callback form gave, for the end record. This is an ASSERT because the
      // loop below indexes both vectors by the same number.
      ASSERT_EQ(records.size(), called.size() + 1) << name;
      for (std::size_t i = 0; i < called.size(); ++i) {
        EXPECT_EQ(records[i].record, called[i].record) << name << " record " << i;
        EXPECT_EQ(records[i].text, called[i].text) << name << " record " << i;
      }
      const EndRecord& end = std::get<EndRecord>(records.back().record);
      EXPECT_EQ(end.place.offset, static_cast<std::int64_t>(source.size())) << name;
      EXPECT_TRUE(end.status.ok());
      // pulled() has already taken the end, so this is a call past it, and it must give an equal
      // record.
      EXPECT_EQ(scanner->next(), records.back().record) << "the end is given again";
    }
    close(descriptor);
  }
}

// A scanner handed to the callback form after some of its records were pulled gives the rest,
// those of the step already scanned included.
TEST(Library, CallbackFormGivesWhatThePullFormLeft) {
  Scanner scanner("99999999999 x");  // a mark, then the number, then a word
  // Pulling the mark stops the scanner in the middle of a step: the number that belongs to the
  // mark has been scanned but not yet given.
  ASSERT_TRUE(std::holds_alternative<MarkRecord>(scanner.next()));
  std::vector<Symbol> rest;
  int marks = 0;
  auto on_symbol = [&rest](const SymbolRecord& r) { rest.push_back(r.symbol); };
  auto on_mark = [&marks](const MarkRecord&) { ++marks; };
  // The pair holds references, so both lambdas are named variables that live until scan() returns.
  std::pair<decltype(on_symbol)&, decltype(on_mark)&> callbacks(on_symbol, on_mark);
  EXPECT_TRUE(scan(scanner, record_handlers(callbacks)).ok());
  EXPECT_EQ(rest, (std::vector<Symbol>{Symbol::intcon, Symbol::ident}));
  EXPECT_EQ(marks, 0) << "the mark was given once, by the pull form";
}

// One source and the end record expected for it. In symbols a blank follows each name, the last
// one too, to match how the test builds its string.
struct EndCase {
  const char* name;
  std::string source;
  EndRecord end;
  std::string symbols;  // the names of the symbols before the end
};

class End : public ::testing::TestWithParam<EndCase> {};

// Gathers the symbol names and compares the end record whole: place, what was left open, and
// status. Marks are passed over.
TEST_P(End, SaysWhereTheSourceEndedAndWhatWasLeftOpen) {
  const EndCase& c = GetParam();
  Scanner scanner(c.source);
  std::string symbols;
  for (const Kept& kept : pulled(scanner)) {
    if (const auto* symbol = std::get_if<SymbolRecord>(&kept.record)) {
      symbols += std::string(symbol_name_text(symbol->symbol)) + " ";
    } else if (const auto* end = std::get_if<EndRecord>(&kept.record)) {
      EXPECT_EQ(*end, c.end);
    }
  }
  EXPECT_EQ(symbols, c.symbols);
}

INSTANTIATE_TEST_SUITE_P(
    Library, End,
    ::testing::Values(
        EndCase{"Empty", "", {{0, 0, 0}, LeftOpen::nothing, {}}, ""},
        EndCase{"AfterALineEnd", "x\r\n", {{0, 2, 3}, LeftOpen::nothing, {}}, "ident "},
        EndCase{"WithoutALineEnd",
                "x\r\ny z",
                {{1, 4, 6, 3}, LeftOpen::nothing, {}},
                "ident ident ident "},
        EndCase{"InAComment", "x (* y\r\nz", {{1, 2, 9, 8}, LeftOpen::comment, {}}, "ident "},
        EndCase{"InAString", "x 'y\r\n", {{0, 5, 6}, LeftOpen::string, {}}, "ident "},
        EndCase{"AtACtrlZStartingALine",
                "x\r\n\x1Ay\r\n",
                {{0, 2, 3}, LeftOpen::nothing, {}},
                "ident "}),
    testing::NameFrom<&EndCase::name>());

struct PathCase {
  const char* name;
  std::string path;  // under a folder of the test's own, which holds a.pas, back\slash.pas, dir/
  ScanStatus status;
};

class Paths : public ::testing::TestWithParam<PathCase> {};

// A path is opened as it is given: no name rules of the console's, no limit on its length but
// the system's; a failure keeps the report's number and the system's code apart.
TEST_P(Paths, OpenAsGivenAndFailWithTheReportsNumberAndTheSystemsCode) {
  // mkdtemp writes the folder's real name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/library-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string base = folder;
  // The temporary stream is closed at the end of the statement, so the byte is in the file before
  // the scan opens it.
  std::ofstream(base + "/a.pas") << "x";
  std::ofstream(base + "/back\\slash.pas") << "x";
  ASSERT_EQ(mkdir((base + "/dir").c_str(), 0755), 0);
  // Empty handlers are enough here, as the status is what is looked at and the records may be
  // dropped.
  const ScanStatus status = scan_file((base + "/" + GetParam().path).c_str(), RecordHandlers{});
  EXPECT_EQ(status, GetParam().status) << status_message(status);
  ASSERT_EQ(std::system(("rm -r " + base).c_str()), 0);
}

// Repeats "./", which stays in the same folder, until the path has 300 characters. With "a.pas"
// that makes 305, and it still names the same file.
std::string long_path_to_a() {
  std::string path;
  while (path.size() < 300) path += "./";
  return path + "a.pas";
}

// ENOENT appears with two numbers: 2 when the file itself is missing, 3 when a directory before it
// is. That is why both values are compared. An empty status means success.
INSTANTIATE_TEST_SUITE_P(
    Library, Paths,
    ::testing::Values(PathCase{"AFile", "a.pas", {}},
                      PathCase{"ABackslashIsPartOfTheName", "back\\slash.pas", {}},
                      PathCase{"APathOfAnyLength", long_path_to_a(), {}},
                      PathCase{"NoSuchFile", "b.pas", {2, ENOENT}},
                      PathCase{"NoSuchDirectory", "missing/a.pas", {3, ENOENT}},
                      PathCase{"AFileOnThePath", "a.pas/x", {3, ENOTDIR}},
                      PathCase{"ADirectory", "dir", {5, EISDIR}}),
    testing::NameFrom<&PathCase::name>());

TEST(Library, StatusesHaveTextsOfTheirOwn) {
  std::string listing;
  // On Linux this file opens, but a read at its start fails with EIO because nothing is mapped at
  // address 0. It gives a read fault without a broken device.
  const ScanStatus read_fault = scan_file("/proc/self/mem", RecordHandlers{}, &listing);
  EXPECT_EQ(read_fault, (ScanStatus{162, EIO}));
  EXPECT_EQ(listing, "") << "nothing was read, so nothing is listed";
  // The message is the text for the number followed by the system's own words for the code in
  // parentheses. status_text, further down, gives the first part alone.
  EXPECT_EQ(status_message(read_fault), "input/output error (Input/output error)");
  EXPECT_EQ(status_message(ScanStatus{3, ENOENT}),
            "a directory on the path does not exist (No such file or directory)");
  EXPECT_EQ(status_message(ScanStatus{}), "");
  EXPECT_EQ(status_text(3), "a directory on the path does not exist");
  EXPECT_EQ(status_text(7), "system error");
}

// The lowest free descriptor, as the next open gets it.
int next_descriptor() {
  // POSIX gives out the lowest free number, and closing it at once frees it again. The answer
  // holds until something else opens or closes a descriptor.
  const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(descriptor);
  return descriptor;
}

TEST(Library, AFileIsClosedWhenAHandlerThrowsAndIsNeverInherited) {
  const std::string path = examples + "/primes.pas";
  // Compared with the same probe after the rounds: a descriptor left open by a throwing handler
  // would move the lowest free number up.
  const int free_before = next_descriptor();
  int flags = -1;
  for (int round = 0; round < 3; ++round) {
    EXPECT_THROW(scan_file(
                     path.c_str(),
                     [&flags](const SymbolRecord&) {
                       // The scan's file is the descriptor below the next free one.
                       flags = fcntl(next_descriptor() - 1, F_GETFD);
                       throw std::runtime_error("stop");
                     },
                     [](const MarkRecord&) {}),
                 std::runtime_error);
  }
  EXPECT_EQ(next_descriptor(), free_before);
  // The value -1 would mean that the handler did not run or that fcntl failed, so the sign is
  // checked before the bit. With FD_CLOEXEC set, a program started by exec does not get the file.
  EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0);
}

// Each fixed symbol's characters, alone, scan to exactly that symbol, in either spelling.
TEST(Library, EverySpellingScansToItsSymbol) {
  int fixed = 0;
  for (int s = 0; s < symbol_count; ++s) {
    const auto symbol = static_cast<Symbol>(s);
    for (const std::string_view spelling :
         {symbol_spelling(symbol), symbol_other_spelling(symbol)}) {
      // An empty spelling means there is nothing to scan: the symbol has no fixed characters, or
      // has no second way to be written.
      if (spelling.empty()) continue;
      ++fixed;
      std::vector<Symbol> found;
      scan_text(
          spelling, [&found](const SymbolRecord& r) { found.push_back(r.symbol); },
          [](const MarkRecord&) {});
      EXPECT_EQ(found, std::vector<Symbol>{symbol}) << spelling;
    }
  }
  // The five without a spelling are ident, intcon, realcon, charcon and stringt. Three symbols
  // have a second spelling and count twice. A new symbol or spelling can change this sum.
  EXPECT_EQ(fixed, symbol_count - 5 + 3) << "all but the literals and ident, three twice";
}

// Every mark the scanner makes has a name and a text; no other number has.
TEST(Library, EveryMarkHasANameAndAText) {
  std::vector<int> numbers;
  scan_text(
      "99999999999 $ '' 1e999", [](const SymbolRecord&) {},
      [&numbers](const MarkRecord& r) { numbers.push_back(r.number); });
  // In source order: a number out of range, an illegal character, an empty literal, and an
  // exponent out of range, which shares 21 with the first.
  EXPECT_EQ(numbers, (std::vector<int>{21, 24, 38, 21}));
  // A new mark number has to be added to the condition below and to the source above, or this
  // sweep fails.
  for (int number = 0; number < 256; ++number) {
    const bool made = number == 21 || number == 24 || number == 38;
    EXPECT_EQ(!mark_name(number).empty(), made) << number;
    EXPECT_EQ(!mark_text(number).empty(), made) << number;
  }
  EXPECT_EQ(mark_text(38), "empty string literal");
}

}  // namespace
}  // namespace pascals
