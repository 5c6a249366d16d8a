#pragma once

#include <string>

#include "course/course_file.h"
#include "judge/case_group.h"
#include "judge/sandbox.h"

// A submission built as its runs are judged: contained, on a copy of its folder in the
// sandbox's own /tmp, which bounds what it writes; what it built is taken out as an archive and
// written to a folder of the host, from which its cases are run.
namespace pascals::course {

struct Built {
  bool built = false;
  std::string output;  // the build's last lines, or why it could not be built
};

struct BuildPlace {
  judge::SandboxMode sandbox = judge::SandboxMode::automatic;
  const judge::GroupRoot* groups = nullptr;  // where its cgroup is made; none for kind none
  int worker = 0;                            // whose user it runs as, under a root judge
};

// Builds the submission in `submission` (an absolute path) with `language` into `built_folder`,
// an existing empty folder. Throws only for what is no fault of the submission (no sandbox).
Built build_submission(const Language& language, const std::string& submission,
                       const std::string& built_folder, const BuildLimits& limits,
                       const BuildPlace& place);

// Closes what `sandbox` holds open of the host, once nothing runs in it.
void release_sandbox(judge::Sandbox& sandbox);

}  // namespace pascals::course
