#pragma once

#include <string>
#include <vector>

#include "e2e/program_runner.h"

// pascals-judge as its end-to-end tests run it: on this build's programs, standard input empty,
// standard error kept.
namespace pascals::e2e {

struct JudgeRun {
  RunResult run;
  std::string errors;  // standard error
};

struct JudgeStart {
  std::string directory = PASCALS_JUDGED_DIR;  // where it is started
  std::string case_parent;                     // $TMPDIR for its case folders; empty: as it is
  bool as_nobody = false;       // as the user nobody, which this process must be root to become
  bool memory_bounded = false;  // the default memory limit even in the sanitized build
};

// Whether bubblewrap runs here, for this process's user or for nobody.
bool sandbox_runs(bool as_nobody = false);

// `arguments` with the memory limit lifted in the sanitized build: the sanitizers' shadow memory
// is far more than the default limit.
std::vector<std::string> judge_arguments(std::vector<std::string> arguments);

// pascals-judge with `arguments` (the memory limit lifted, unless `start` keeps it), started as
// `start` says.
JudgeRun run_judge(std::vector<std::string> arguments, const JudgeStart& start = {});

}  // namespace pascals::e2e
