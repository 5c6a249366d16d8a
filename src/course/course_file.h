#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cases/cases.h"

// The course file: a JSON object a teacher writes once, naming the case groups with their points
// and visibility, the limits of a run and of a build, and how each language's submissions are
// built and run. Its rules are read here and nowhere else; the manual's COURSE FILE section says
// the same. Every failure is thrown as std::runtime_error naming the file and the key.
namespace pascals::course {

// Who sees a group's cases, in Gradescope's own words.
enum class Visibility : std::uint8_t { visible, after_due_date, after_published, hidden };

// "visible", "after_due_date", "after_published", "hidden".
std::string_view visibility_name(Visibility visibility);

enum class Scoring : std::uint8_t {
  proportional,    // the group's points times the share of its cases passed
  all_or_nothing,  // every case passed, or no point
};

// "proportional", "all-or-nothing".
std::string_view scoring_name(Scoring scoring);

// Exactly one of folder, generate and error_cases says where a group's cases come from.
struct Group {
  std::string name;
  std::string folder;  // every .pas under it, resolved against the course file's folder
  int generate = 0;    // a generated family of this many cases
  std::uint64_t seed = 1;
  bool error_cases = false;  // the three cases that end with a run-time error report
  double points = 0;
  Visibility visibility = Visibility::visible;
  Scoring scoring = Scoring::proportional;
};

// A submission is of the first language whose `when` file it holds (one with no `when` fits all):
// `build` runs in /bin/sh in a writable copy of it, `run` is the judged command, in that copy.
struct Language {
  std::string name;
  std::string when;
  std::string build;             // empty: nothing to build
  std::vector<std::string> run;  // the program, then its arguments
};

struct RunLimits {
  double seconds = 10;
  std::uint64_t memory_mb = 1024;
  int processes = 256;
  std::uint64_t write_mb = 64;
  int max_time_limits = 3;  // after so many cases meet the time limit, the rest are skipped
  bool allow_standard_error = false;  // writing to standard error is no fault
};

struct BuildLimits {
  double seconds = 120;
  std::uint64_t memory_mb = 2048;
  int processes = 256;
  std::uint64_t write_mb = 256;  // the copy and all the build writes, together
};

struct Course {
  std::string name;
  std::string path;    // the course file as given
  std::string folder;  // its folder, absolute: where relative case folders are found
  std::string text;    // its bytes, part of each submission's key
  std::vector<Group> groups;
  std::vector<Language> languages;
  RunLimits limits;
  BuildLimits build_limits;
};

// The course `text`, from a file in `folder`, named `path` in messages.
Course parse_course(std::string_view text, const std::string& path, const std::string& folder);

// The course file at `path`.
Course read_course(const std::string& path);

// The cases of `group`, named as the judge names them.
std::vector<cases::Case> group_cases(const Group& group);

// The language of the submission in `folder`, or none.
const Language* language_of(const Course& course, const std::string& folder);

}  // namespace pascals::course
