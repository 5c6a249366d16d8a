/*
 * Checks how a course description in JSON is read into a Course, which texts are refused and with
 * what message, and which cases a group yields. The texts come from course_with, or are written
 * out whole where its fixed languages would get in the way, and go to parse_course with the label
 * "lab.json" and a folder. Accepted texts are compared with the Course field by field. Refused
 * ones run through one table, whose rows each hold a piece of the expected message. The last test
 * hands parsed groups on to group_cases.
 */
#include "course/course_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using pascals::course::Course;
using pascals::course::parse_course;
using pascals::course::Scoring;
using pascals::course::Visibility;

// A bare member with no braces or commas around it, so that course_with can splice it in after the
// name.
constexpr const char* languages =
    R"("languages":[{"name":"C","when":"s.c","build":"cc s.c","run":["./a.out"]}])";

// Nothing puts a comma before `more`, so a caller that passes it must start it with one, as in
// `,"limits":{...}`. An empty `groups` gives `"groups":[]`, which the no_groups row relies on.
std::string course_with(const std::string& groups, const std::string& more = "") {
  return std::string(R"({"name":"lab",)") + languages + more + R"(,"groups":[)" + groups + "]}";
}

TEST(CourseFile, ReadsEveryKeyOfAGroupAndTheLimits) {
  const Course course = parse_course(
      course_with(R"({"name":"a","cases":"cases/a","points":7.5,"visibility":"after_due_date",)"
                  R"("scoring":"all-or-nothing"},)"
                  R"({"name":"b","generate":12,"seed":9,"points":3,"visibility":"hidden"},)"
                  R"({"name":"c","error_cases":true})",
                  R"(,"limits":{"seconds":2.5,"memory_mb":256,"processes":8,"write_mb":4,)"
                  R"("max_time_limits":0,"allow_standard_error":true},)"
                  R"("build_limits":{"seconds":30,"write_mb":9})"),
      "lab.json", "/courses/lab");
  EXPECT_EQ(course.name, "lab");
  ASSERT_EQ(course.groups.size(), 3U);
  // The relative "cases/a" is joined to the folder given as the third argument.
  EXPECT_EQ(course.groups[0].folder, "/courses/lab/cases/a");
  EXPECT_EQ(course.groups[0].points, 7.5);
  EXPECT_EQ(course.groups[0].visibility, Visibility::after_due_date);
  EXPECT_EQ(course.groups[0].scoring, Scoring::all_or_nothing);
  EXPECT_EQ(course.groups[1].generate, 12);
  EXPECT_EQ(course.groups[1].seed, 9U);
  EXPECT_EQ(course.groups[1].visibility, Visibility::hidden);
  // Group b leaves out "scoring", and group c below leaves out "visibility", so these two lines
  // check the defaults.
  EXPECT_EQ(course.groups[1].scoring, Scoring::proportional);
  EXPECT_TRUE(course.groups[2].error_cases);
  EXPECT_EQ(course.groups[2].visibility, Visibility::visible);
  EXPECT_EQ(course.limits.seconds, 2.5);
  EXPECT_EQ(course.limits.memory_mb, 256U);
  EXPECT_EQ(course.limits.processes, 8);
  EXPECT_EQ(course.limits.write_mb, 4U);
  // Zero is a value of its own here: it must not be taken for a missing key, which would give 3.
  EXPECT_EQ(course.limits.max_time_limits, 0);
  EXPECT_TRUE(course.limits.allow_standard_error);
  EXPECT_EQ(course.build_limits.seconds, 30);
  EXPECT_EQ(course.build_limits.write_mb, 9U);
  // build_limits leaves memory_mb out and gets 2048, not the 256 that limits sets above: the two
  // objects are filled in separately.
  EXPECT_EQ(course.build_limits.memory_mb, 2048U);
  ASSERT_EQ(course.languages.size(), 1U);
  EXPECT_EQ(course.languages[0].build, "cc s.c");
  EXPECT_EQ(course.languages[0].run, std::vector<std::string>{"./a.out"});
}

// `name` becomes the end of the test's name, so it must be unique in the table and hold nothing
// but letters, digits and underscores, as GoogleTest demands.
struct Refused {
  const char* name;
  std::string text;
  const char* message;  // a part of what() that says what is wrong and where
};

class CourseFileRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(CourseFileRefuses, SayingWhere) {
  try {
    parse_course(GetParam().text, "lab.json", "/c");
    // FAIL returns from the test without throwing, so the catch below does not see it. An
    // exception of another type passes the catch by and fails the test too.
    FAIL() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
        << error.what();
    // The label passed as the second argument must open the message, so that a reader knows which
    // file to mend.
    EXPECT_TRUE(std::string(error.what()).starts_with("lab.json: ")) << error.what();
  }
}

// course_with puts in a good languages list, so the rows about a missing or faulty one write the
// whole object themselves. The lambda names each test after its row instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Table, CourseFileRefuses,
    ::testing::Values(
        Refused{"not_json", "{", "not JSON"},
        Refused{"unknown_key", course_with(R"({"name":"a","cases":"x","pionts":3})"),
                "groups[0] (\"a\"): unknown key \"pionts\""},
        Refused{"two_sources", course_with(R"({"name":"a","cases":"x","generate":3})"),
                "exactly one of"},
        Refused{"no_source", course_with(R"({"name":"a"})"), "exactly one of"},
        Refused{"seed_alone", course_with(R"({"name":"a","cases":"x","seed":3})"),
                "is for a group that has \"generate\""},
        Refused{"visibility", course_with(R"({"name":"a","cases":"x","visibility":"shown"})"),
                "visibility: must be \"visible\""},
        Refused{"scoring", course_with(R"({"name":"a","cases":"x","scoring":"all"})"),
                "scoring: must be \"proportional\" or \"all-or-nothing\""},
        Refused{"negative_points", course_with(R"({"name":"a","cases":"x","points":-1})"),
                "points: must be from 0"},
        Refused{"same_name", course_with(R"({"name":"a","cases":"x"},{"name":"a","cases":"y"})"),
                "two groups are named \"a\""},
        Refused{"no_groups", course_with(""), "needs \"groups\""},
        Refused{"no_languages", R"({"name":"lab","groups":[{"name":"a","cases":"x"}]})",
                "needs \"languages\""},
        Refused{
            "run_not_list",
            R"({"name":"lab","languages":[{"name":"C","run":"./a.out"}],"groups":[{"name":"a","cases":"x"}]})",
            "languages[0].run: must be a list"},
        Refused{
            "when_outside",
            R"({"name":"lab","languages":[{"name":"C","when":"../s.c","run":["x"]}],"groups":[{"name":"a","cases":"x"}]})",
            "must name a file inside the submission"},
        Refused{"time_limit_zero",
                course_with(R"({"name":"a","cases":"x"})", R"(,"limits":{"seconds":0})"),
                "limits.seconds: must be from 0.1"},
        Refused{"standard_error_not_boolean",
                course_with(R"({"name":"a","cases":"x"})",
                            R"(,"limits":{"allow_standard_error":"yes"})"),
                "limits.allow_standard_error"},
        Refused{"memory_fraction",
                course_with(R"({"name":"a","cases":"x"})", R"(,"limits":{"memory_mb":1.5})"),
                "limits.memory_mb: must be a whole number"}),
    [](const ::testing::TestParamInfo<Refused>& test) { return std::string(test.param.name); });

// A "limits" object that sets one key must not reset or demand the others: seconds is 2, the rest
// keep their defaults.
TEST(CourseFile, LimitsLeftOutAreTheDefaults) {
  const Course course = parse_course(
      course_with(R"({"name":"a","cases":"x"})", R"(,"limits":{"seconds":2})"), "lab.json", "/c");
  EXPECT_EQ(course.limits.seconds, 2);
  EXPECT_EQ(course.limits.max_time_limits, 3);
  EXPECT_FALSE(course.limits.allow_standard_error);
}

TEST(CourseFile, GeneratedAndErrorGroupsGiveTheirCases) {
  const Course course = parse_course(
      course_with(R"({"name":"g","generate":5,"seed":3},{"name":"e","error_cases":true})"),
      "lab.json", "/c");
  EXPECT_EQ(pascals::course::group_cases(course.groups[0]).size(), 5U);
  const auto errors = pascals::course::group_cases(course.groups[1]);
  // ASSERT stops the test here, since errors[0] below would read past the end of an empty list.
  ASSERT_EQ(errors.size(), 3U);
  EXPECT_EQ(errors[0].name, "error/missing-file");
}

}  // namespace
