/*
 * Starts the judge as a child process and returns its result with its standard error, which passes
 * through a file in a temporary folder. Arguments are adjusted for the sanitized build first, then
 * prefixed for setpriv. A requested TMPDIR is set for this whole process during the run, so such
 * runs must not overlap in threads.
 */
#include "e2e/judge_runner.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pascals::e2e {

bool sandbox_runs(bool as_nobody) {
  const std::string user = as_nobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // A missing bwrap or setpriv makes the shell return 127, which counts as no sandbox.
  return std::system((user + "bwrap --unshare-all --ro-bind / / --dev /dev --proc /proc true "
                             ">/dev/null 2>&1")
                         .c_str()) == 0;
}

std::vector<std::string> judge_arguments(std::vector<std::string> arguments) {
#ifdef PASCALS_SANITIZED
  // A course takes its limits from its course file, and "course" comes first.
  if (!arguments.empty() && arguments.front() == "course") return arguments;
  arguments.insert(arguments.begin(), {"--memory-limit", "0"});
#endif
  return arguments;
}

JudgeRun run_judge(std::vector<std::string> arguments, const JudgeStart& start) {
  // Done before the setpriv prefix goes in front, since judge_arguments looks for "course" in
  // first place.
  if (!start.memory_bounded) arguments = judge_arguments(std::move(arguments));
  TempDir io;
  // Standard error is written there by the judge, whichever user it runs as.
  chmod(io.path.c_str(), 0777);
  ChildSetup setup;
  setup.program = PASCALS_JUDGE_BINARY;
  if (start.as_nobody) {
    arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                         PASCALS_JUDGE_BINARY});
    setup.program = "/usr/bin/setpriv";
  }
  setup.arguments = std::move(arguments);
  setup.error = open(io.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (!start.case_parent.empty()) setenv("TMPDIR", start.case_parent.c_str(), 1);
  JudgeRun judged;
  judged.run = run_with_input(start.directory, "", setup);
  if (!start.case_parent.empty()) unsetenv("TMPDIR");
  close(setup.error);
  judged.errors = read_file(io.file("stderr"));
  return judged;
}

}  // namespace pascals::e2e
