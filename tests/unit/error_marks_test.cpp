#include <gtest/gtest.h>

#include <string>

#include "listing/listing.h"
#include "support/memory_run.h"

namespace pascals {
namespace {

using testing::MemoryRun;

// Marks errors at the given columns under the first line and returns what they wrote. Marks made
// outside a scan step, more than one step holds, are not taken as records.
std::string marks(const std::vector<std::pair<int, int>>& column_and_number, MemoryRun& run) {
  run.state.found.wanted = false;
  EXPECT_TRUE(run.next());
  const std::size_t before = run.output().size();
  for (const auto& [column, number] : column_and_number) {
    run.state.column = column;
    mark_error(run.state, run.io, number);
  }
  return run.output().substr(before);
}

TEST(ErrorMarks, FirstMarkCountsItsBlanksFromColumnZero) {
  MemoryRun run(std::string(40, 'x'));
  EXPECT_EQ(marks({{23, 21}}, run), " ****" + std::string(23, ' ') + "^21");
  EXPECT_EQ(run.state.error_column, 26);
  EXPECT_TRUE(run.state.reported_errors.test(21));
}

TEST(ErrorMarks, MarkWithinThreeColumnsIsDroppedAndFourIsWritten) {
  MemoryRun run(std::string(40, 'x'));
  EXPECT_EQ(marks({{8, 38}, {11, 24}, {12, 21}}, run), " ****        ^38 ^21");
  EXPECT_TRUE(run.state.reported_errors.test(38));
  EXPECT_FALSE(run.state.reported_errors.test(24));
  EXPECT_TRUE(run.state.reported_errors.test(21));
  EXPECT_EQ(run.state.error_column, 15);
}

TEST(ErrorMarks, NumbersTakeAtLeastTwoPositions) {
  MemoryRun run(std::string(40, 'x'));
  EXPECT_EQ(marks({{1, 5}, {5, 255}}, run), " **** ^ 5 ^255");
}

TEST(ErrorMarks, LineOfMarksIsFollowedByAnEmptyLineButNotAtTheEnd) {
  MemoryRun run("ab\r\ncd\r\n");
  marks({{2, 24}}, run);
  while (run.next()) {
    if (run.state.line_number == 2 && run.state.error_column == 0 && run.state.column == 1) {
      mark_error(run.state, run.io, 24);  // under the last line too
    }
  }
  EXPECT_EQ(run.output(),
            "\r\n    0  ab\r\n ****  ^24"  // an empty line after the marks
            "\r\n\r\n    1  cd\r\n **** ^24"
            "\r\n Source completed\r\n");
}

}  // namespace
}  // namespace pascals
