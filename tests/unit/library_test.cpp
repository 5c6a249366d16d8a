// The in-process scanner as a caller sees it: the public header alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pascals/scan.h"
#include "support/memory_file.h"

namespace pascals {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr std::string_view greeting =
    "\r\nPascal-S compiler/interpreter\r\nEnter name of file to be compiled: ";

// Each record as a line, so that runs can be compared whole.
std::string records_text(std::string_view source, std::string* listing = nullptr) {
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
  EXPECT_EQ(status, 0);
  return text;
}

TEST(Library, ListingIsTheConsoleProgramsAfterItsPrompt) {
  for (const char* name : {"primes", "lexical-errors", "layout"}) {
    const std::string base = std::string(PASCALS_EXAMPLES_DIR) + "/" + name;
    std::string listing;
    records_text(file_text(base + ".pas"), &listing);
    EXPECT_EQ(std::string(greeting) + listing, file_text(base + ".listing")) << name;
  }
}

TEST(Library, WritesNothingUnlessAsked) {
  const int captured = testing::memory_file({});
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(dup2(captured, STDOUT_FILENO), 0);
  const std::string records = records_text("program p; x := 'a' + 1.5e3 !");
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(testing::memory_file_contents(captured), "");
  close(captured);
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
        line << symbol_name_text(r.symbol) << " " << r.int_value << " " << r.real_value << "\n";
        values += line.str();
      },
      [](const MarkRecord&) {});
  EXPECT_EQ(values,
            "ident 0 0\nbecomes 0 0\nintcon 12 0\nsemicolon 0 0\n"
            "ident 0 0\nbecomes 0 0\nrealcon 2 2.5\nsemicolon 0 0\n"
            "ident 0 0\nbecomes 0 0\nstringt 2 0\nplus 0 0\ncharcon 113 0\n");
}

TEST(Library, ScansAtOnceInThreadsAsAlone) {
  std::vector<std::string> sources;
  for (const char* name : {"primes", "lexical-errors", "layout"}) {
    sources.push_back(file_text(std::string(PASCALS_EXAMPLES_DIR) + "/" + name + ".pas"));
  }
  std::vector<std::string> alone;
  for (const std::string& source : sources) alone.push_back(records_text(source));

  constexpr int threads = 6;
  constexpr int rounds = 20;
  std::vector<int> mismatches(threads, 0);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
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

TEST(Library, FailuresComeBackAsTheReportsNumbers) {
  const RecordHandlers none;
  const std::string examples = PASCALS_EXAMPLES_DIR;
  EXPECT_EQ(scan_file((examples + "/primes.pas").c_str(), none), 0);
  EXPECT_EQ(scan_file((examples + "/missing.pas").c_str(), none), 2);
  EXPECT_EQ(scan_file((examples + "/missing/primes.pas").c_str(), none), 3);
  EXPECT_EQ(scan_file(examples.c_str(), none), 5);
  EXPECT_EQ(scan_file(std::string(300, 'a').c_str(), none), 36);
  std::string listing;
  EXPECT_EQ(scan_file("/proc/self/mem", none, &listing), 162);
  EXPECT_EQ(listing, "") << "nothing was read, so nothing is listed";
}

}  // namespace
}  // namespace pascals
