// The places of symbols and marks, for the cases that are easy to get wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pascals/scan.h"
#include "support/case_name.h"
#include "support/memory_run.h"

namespace pascals {
namespace {

// The records of a run on `source`, the end's left out.
std::vector<std::string> places_of(const std::string& source) {
  testing::MemoryRun run(source);
  EXPECT_EQ(run.scan_to_end(), 0);
  return run.records;
}

struct PlacesCase {
  std::string source;
  std::vector<std::string> records;
};

class Places : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(Places, AreWhereTheCharactersWere) {
  const PlacesCase& c = GetParam();
  EXPECT_EQ(places_of(c.source), c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Places,
    ::testing::Values(
        PlacesCase{"a\tb", {"ident 0:1-0:1 @0-1", "ident 0:10-0:10 @2-3"}},
        // The mark's character is the tab's first blank: the tab's byte.
        PlacesCase{"''\tx", {"^38 0:3 @2", "charcon 0:1-0:2 @0-2", "ident 0:10-0:10 @3-4"}},
        PlacesCase{"\t\ta\x01\x02;", {"ident 0:10-0:10 @2-3", "semicolon 0:11-0:11 @5-6"}},
        PlacesCase{"a\r\nb\rc\nd",
                   {"ident 0:1-0:1 @0-1", "ident 1:1-1:1 @3-4", "ident 2:1-2:1 @5-6",
                    "ident 3:1-3:1 @7-8"}},
        PlacesCase{"'a\r\nb' x", {"stringt 0:1-1:2 @0-6", "ident 1:4-1:4 @7-8"}},
        PlacesCase{"(* x\r\n*)y", {"ident 1:3-1:3 @8-9"}},
        PlacesCase{"1..9", {"intcon 0:1-0:1 @0-1", "colon 0:2-0:3 @1-3", "intcon 0:4-0:4 @3-4"}},
        PlacesCase{"1..=2", {"intcon 0:1-0:1 @0-1", "becomes 0:2-0:4 @1-4", "intcon 0:5-0:5 @4-5"}},
        PlacesCase{"2end 3e+;",
                   {"realcon 0:1-0:2 @0-2", "ident 0:3-0:4 @2-4", "realcon 0:6-0:8 @5-8",
                    "semicolon 0:9-0:9 @8-9"}},
        // A number's mark comes before its name; a mark within three columns is dropped.
        PlacesCase{"99999999999;",
                   {"^21 0:12 @11", "intcon 0:1-0:11 @0-11", "semicolon 0:12-0:12 @11-12"}},
        PlacesCase{"!?  |\r\n?", {"^24 0:1 @0", "(^24 0:2 @1)", "^24 0:5 @4", "^24 1:1 @7"}},
        // A symbol cut off by the end of the source has no record.
        PlacesCase{"x 'abc", {"ident 0:1-0:1 @0-1"}},
        PlacesCase{"x (* c\r\n", {"ident 0:1-0:1 @0-1"}}),
    testing::NameFrom<&PlacesCase::source>());

}  // namespace
}  // namespace pascals
