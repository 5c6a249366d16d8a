#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cases/cases.h"
#include "course/course_file.h"
#include "judge/case_group.h"
#include "judge/reports.h"
#include "judge/sandbox.h"

// Many submissions built and judged at once by one pool of workers: each takes the next case of
// the first submission built, or builds the next submission while few are ready, so that the
// machine's cores are shared between submissions and their cases alike.
namespace pascals::course {

struct Submission {
  std::string name;    // as the reports name it
  std::string folder;  // absolute
};

struct JudgedSubmission {
  bool built = false;
  std::string language;      // the course's name for it; empty when none fits
  std::string build_output;  // the build's last lines, or why it was not built
  judge::Judging judging;    // no results when it was not built
};

struct ClassSettings {
  int jobs = 1;
  judge::SandboxMode sandbox = judge::SandboxMode::automatic;
  std::string work_folder;  // where each build's files are written, a folder per submission
  const judge::GroupRoot* groups = nullptr;
  bool shrink = false;
};

// Builds and judges `submissions` on `cases` under `course`'s limits; `finished` is called with
// each one's index and judging as soon as it is whole, from the worker that ends it, one call at
// a time. Stops taking work once the judging is interrupted. Throws what a case's judging throws
// (no sandbox, no cgroup) after the workers have ended.
void judge_class(const Course& course, const std::vector<cases::Case>& cases,
                 const std::vector<Submission>& submissions, const ClassSettings& settings,
                 const std::function<void(std::size_t, JudgedSubmission&&)>& finished);

}  // namespace pascals::course
