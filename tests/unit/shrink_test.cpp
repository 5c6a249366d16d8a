/*
 * Checks that shrink cuts a failing source down to a small one that still fails, and that it stops
 * at its limits of runs and seconds. Each test gives shrink a source and a predicate that plays
 * the failure; most look only at the candidate's text, and one asks the scanner. Where the
 * shrinking should reach its end, the result is compared with the known smallest text or put to
 * one_minimal. Where the budget gives out first, the result must still satisfy the predicate. Some
 * predicates count or delay their own calls, so that the reported runs and the time can be held
 * against what happened.
 */
#include "cases/shrink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "cases/generator.h"
#include "pascals/scan.h"
#include "support/case_name.h"

namespace pascals::cases {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// `count` lines of plain statements, each ended by `line_end`, with `special` on the lines at
// the given places.
std::string source_of(int count, std::string_view line_end,
                      std::initializer_list<std::pair<int, std::string_view>> special = {}) {
  std::string source;
  for (int line = 0; line < count; ++line) {
    std::string text = "  writeln(" + std::to_string(line) + ");";
    // A replacement takes the place of the text only; the line end is still added below. If a
    // place is given twice, the later entry wins.
    for (const auto& [at, replacement] : special) {
      if (at == line) text = replacement;
    }
    source += text;
    source += line_end;
  }
  return source;
}

// Whether removing any one byte of `source` makes `still_fails` false: ddmin's end.
bool one_minimal(const std::string& source, const Predicate& still_fails) {
  // Calls the predicate once for each byte, so it is meant for results already shrunk, not for
  // whole sources. An empty source passes without a call.
  for (std::size_t at = 0; at < source.size(); ++at) {
    std::string without = source;
    without.erase(at, 1);
    if (still_fails(without)) return false;
  }
  return true;
}

struct LineEndCase {
  const char* name;
  const char* line_end;
};

class ShrinkLines : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(ShrinkLines, ASourceThatFailsByABecomesShrinksToExactlyIt) {
  const std::string source = source_of(300, GetParam().line_end, {{137, "  x := x + 1;"}});
  int calls = 0;
  // The counter is captured by reference, so it counts right even if the predicate is copied on
  // the way.
  const ShrinkResult result = shrink(source, [&calls](std::string_view candidate) {
    ++calls;
    return contains(candidate, ":=");
  });
  EXPECT_EQ(result.source, ":=");
  EXPECT_FALSE(result.budget_spent);
  // Every call of the predicate must show up in the reported runs, or a budget of runs would not
  // limit the real work.
  EXPECT_EQ(result.runs, calls);
  EXPECT_LE(result.runs, ShrinkBudget{}.runs);
}

TEST_P(ShrinkLines, TwoDistantLinesThatFailOnlyTogetherAreBothKept) {
  const std::string source =
      source_of(300, GetParam().line_end, {{12, "  alpha := 1;"}, {281, "  omega := 2;"}});
  // Neither line fails alone, so a removal that takes either word must be refused even when the
  // other is still there.
  const Predicate both = [](std::string_view candidate) {
    return contains(candidate, "alpha") && contains(candidate, "omega");
  };
  const ShrinkResult result = shrink(source, both);
  EXPECT_TRUE(both(result.source)) << result.source;
  EXPECT_TRUE(one_minimal(result.source, both)) << result.source;
  EXPECT_FALSE(result.budget_spent);
  // The two words take 10 characters and the bound lets through at most 14, so next to nothing of
  // the 300 lines may remain.
  EXPECT_LT(result.source.size(), std::string("alpha").size() * 3);
}

INSTANTIATE_TEST_SUITE_P(Shrink, ShrinkLines,
                         ::testing::Values(LineEndCase{"CRLF", "\r\n"}, LineEndCase{"LF", "\n"},
                                           LineEndCase{"CR", "\r"}),
                         testing::NameFrom<&LineEndCase::name>());

TEST(Shrink, TheRunsOfTheBudgetAreNotExceeded) {
  const std::string source = source_of(300, "\r\n", {{5, "x := 1;"}});
  // With 0 runs the predicate may not be called even once, and the budget still counts as spent.
  // The other counts are too small for 300 lines, so all of them must be used up exactly.
  for (const int runs : {0, 1, 5, 17}) {
    int calls = 0;
    const Predicate fails = [&calls](std::string_view candidate) {
      ++calls;
      return contains(candidate, ":=");
    };
    const ShrinkResult result = shrink(source, fails, ShrinkBudget{runs, 20});
    EXPECT_EQ(calls, runs);
    EXPECT_EQ(result.runs, runs);
    EXPECT_TRUE(result.budget_spent) << runs;
    // What it gives still fails, and is no larger than the source.
    EXPECT_TRUE(contains(result.source, ":=")) << runs;
    EXPECT_LE(result.source.size(), source.size());
  }
}

TEST(Shrink, TheSecondsOfTheBudgetAreNotExceeded) {
  const std::string source = source_of(300, "\r\n", {{5, "x := 1;"}});
  int calls = 0;
  const auto start = std::chrono::steady_clock::now();
  const ShrinkResult result = shrink(
      source,
      [&calls](std::string_view candidate) {
        ++calls;
        // The sleep gives each run a known least cost: 200 runs would take at least 4 seconds, so
        // the time gives out long before the runs do.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return contains(candidate, ":=");
      },
      ShrinkBudget{200, 0.1});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // A run starts only within the 0.1 seconds, and each takes at least 0.02.
  EXPECT_LE(calls, 6);
  EXPECT_GE(calls, 1);
  EXPECT_EQ(result.runs, calls);
  EXPECT_TRUE(result.budget_spent);
  EXPECT_LT(took.count(), 0.1 + 0.02 + 1.0);  // the last run's time and a margin for the host
  EXPECT_TRUE(contains(result.source, ":="));
}

TEST(Shrink, ASourceWithNoSmallerFailureIsGivenBackWhole) {
  const std::string source = "begin\r\nx := 1\r\nend.\r\n";
  const ShrinkResult result =
      shrink(source, [&source](std::string_view candidate) { return candidate == source; });
  EXPECT_EQ(result.source, source);
  EXPECT_FALSE(result.budget_spent);
  EXPECT_GT(result.runs, 0);
}

TEST(Shrink, TheSamePredicateGivesTheSameResult) {
  // A generated source of marks, shrunk to what still draws a mark 38 from the scanner.
  const std::vector<Case> cases = generated_cases(5, 11);
  const auto marks = std::find_if(cases.begin(), cases.end(),
                                  [](const Case& c) { return c.name.ends_with("-marks"); });
  // Stops the test before marks is dereferenced, should no generated case have a name with that
  // ending.
  ASSERT_NE(marks, cases.end());
  const Predicate draws_38 = [](std::string_view candidate) {
    bool found = false;
    scan_text(
        candidate, [](const SymbolRecord&) {},
        [&found](const MarkRecord& mark) { found |= mark.number == 38; });
    return found;
  };
  // The source must fail to begin with, or the checks on the shrunk results would mean nothing.
  ASSERT_TRUE(draws_38(marks->source));
  const ShrinkResult first = shrink(marks->source, draws_38, ShrinkBudget{1000, 60});
  const ShrinkResult second = shrink(marks->source, draws_38, ShrinkBudget{1000, 60});
  EXPECT_EQ(first.source, second.source);
  // Equal runs as well as equal sources: both calls must have tried equally many candidates.
  EXPECT_EQ(first.runs, second.runs);
  EXPECT_TRUE(draws_38(first.source));
  EXPECT_TRUE(one_minimal(first.source, draws_38)) << first.source;
}

TEST(Shrink, TenThousandLinesShrinkWithinTheBudget) {
  // The character looked for stands on one line only, near the end, and the default budget has to
  // be enough to get rid of the other 9999 lines.
  const std::string source = source_of(10000, "\r\n", {{9000, "  x := $;"}});
  const ShrinkResult result =
      shrink(source, [](std::string_view candidate) { return contains(candidate, "$"); });
  EXPECT_EQ(result.source, "$");
  EXPECT_FALSE(result.budget_spent);
}

TEST(Shrink, TenThousandLinesThatResistRemovalSpendTheRunsNotTheSeconds) {
  const std::string source = source_of(10000, "\r\n");
  // Fails only while nearly every line is there: almost every removal is refused.
  const Predicate most_lines = [](std::string_view candidate) {
    // Counts line ends: the source has 10000, so 10 of them may go, and taking an eleventh makes
    // the predicate false.
    return std::count(candidate.begin(), candidate.end(), '\n') >= 9990;
  };
  const ShrinkResult result = shrink(source, most_lines, ShrinkBudget{200, 20});
  EXPECT_EQ(result.runs, 200);  // spent before the seconds: each run is quick
  EXPECT_TRUE(result.budget_spent);
  EXPECT_TRUE(most_lines(result.source));

  // With runs to spare, the seconds end it, however many removals are left to try.
  const auto start = std::chrono::steady_clock::now();
  // To use up a million runs in 0.5 seconds, each would have to take half a microsecond, while the
  // predicate goes through the whole text every time.
  const ShrinkResult timed = shrink(source, most_lines, ShrinkBudget{1000000, 0.5});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(timed.budget_spent);
  EXPECT_LT(took.count(), 0.5 + 1.0);
  EXPECT_TRUE(most_lines(timed.source));
}

}  // namespace
}  // namespace pascals::cases
