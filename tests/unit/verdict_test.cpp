// The verdict on a run and its explanation: the dialogue's faults alone make a wrong answer, the
// faults are named first, and a case's many differences of one fault are shown a few at a time.
#include "judge/verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pascals::judge {
namespace {

using comparison::Difference;
using comparison::Fault;
using comparison::LineKind;
using comparison::Verdict;

// Sets only the end and the status, leaving the other fields as ProgramRun initialises them, so a
// test that needs another end or some standard error assigns it afterwards.
ProgramRun exited(int status) {
  ProgramRun run;
  run.end = RunEnd::exited;
  run.status = status;
  return run;
}

// A dialogue difference keeps the default expected and received texts, which lets the explanation
// tests check that nothing follows its "what differs" line.
Difference difference(Fault fault, LineKind kind, int output_line) {
  Difference d;
  d.fault = fault;
  d.kind = kind;
  d.output_line = output_line;
  d.explanation = "what differs";
  if (kind != LineKind::dialogue) {
    // Both texts have six characters and differ in the last alone, so the trailing blank shows
    // only because the explanation puts them in quotes.
    d.expected = "ident ";
    d.received = "identt";
  }
  return d;
}

// One row of the table: end, status and differs go into verdict_of, and name becomes the test's
// suffix, so it must be unique and hold only letters, digits and underscores.
struct VerdictCase {
  const char* name;
  RunEnd end;
  int status;
  bool differs;
  Verdict verdict;
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, TheFirstThatHolds) {
  const VerdictCase& c = GetParam();
  ProgramRun run = exited(c.status);
  // Must follow exited(), which has already set the end to RunEnd::exited.
  run.end = c.end;
  EXPECT_EQ(verdict_of(run, c.differs, 0), c.verdict);
}

// Both limit rows also have a difference, so they prove that a limit outranks a wrong answer.
INSTANTIATE_TEST_SUITE_P(
    Judge, Verdicts,
    ::testing::Values(
        VerdictCase{"accepted", RunEnd::exited, 0, false, Verdict::accepted},
        VerdictCase{"wrong_status", RunEnd::exited, 3, false, Verdict::wrong_status},
        // A difference of the dialogue alone counts as any difference, before the status.
        VerdictCase{"differs_before_status", RunEnd::exited, 3, true, Verdict::wrong_answer},
        VerdictCase{"time_limit_first", RunEnd::time_limit, -1, true, Verdict::time_limit},
        VerdictCase{"output_limit_first", RunEnd::output_limit, -1, true, Verdict::output_limit},
        VerdictCase{"signal", RunEnd::signaled, -1, false, Verdict::run_error}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Explanation, NamesTheFaultsThenShowsAFewDifferencesOfEach) {
  std::vector<Difference> differences;
  for (int line = 5; line < 10; ++line) {
    differences.push_back(difference(Fault::names, LineKind::names, line));
  }
  differences.push_back(difference(Fault::standard_error, LineKind::dialogue, 0));
  const std::string text = explanation_of(Verdict::wrong_answer, exited(0), differences,
                                          {Fault::names, Fault::standard_error}, 0, 10);
  EXPECT_TRUE(
      text.starts_with("faults: names, standard-error\n[names] what differs\n"
                       "output line 5\nexpected: \"ident \"\nreceived: \"identt\"\n"))
      << text;
  EXPECT_NE(text.find("output line 7\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("output line 8\n"), std::string::npos) << text;
  // The dialogue's difference has no lines of the output to show.
  EXPECT_TRUE(text.ends_with("\n[standard-error] what differs\n(2 more of names)")) << text;
}

TEST(Explanation, ShowsStandardErrorOnlyWhereItIsNoFault) {
  ProgramRun run = exited(3);
  // Two lines, of which the explanation quotes only the first.
  run.errors = "warning\nmore\n";
  EXPECT_EQ(explanation_of(Verdict::wrong_status, run, {}, {}, 0, 10),
            "the output is right, but the exit status is 3, not 0\n"
            "its standard error began: \"warning\"");
  const std::vector<Difference> written = {
      difference(Fault::standard_error, LineKind::dialogue, 0)};
  // The same run, still with status 3 and its errors, now yields neither the status sentence nor
  // the quoted text.
  EXPECT_EQ(explanation_of(Verdict::wrong_answer, run, written, {Fault::standard_error}, 0, 10),
            "faults: standard-error\n[standard-error] what differs");
}

}  // namespace
}  // namespace pascals::judge
