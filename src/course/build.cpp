#include "course/build.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "course/archive.h"
#include "judge/case_folder.h"
#include "judge/command_path.h"
#include "judge/run_program.h"

namespace pascals::course {

namespace {

using judge::RunEnd;

constexpr int last_lines = 20;

// The submission's archive, in the build's folder until it is unpacked there.
constexpr const char* archive_name = ".submission.tar";

// $1 the build command, $2 tar. Run in the build's own folder, which holds the submission's
// archive alone: the submission unpacked, built, the last lines it wrote on standard error (kept
// by tail, not in a file, so that a build that fills its room still says why), and on success
// what the folder holds on standard output as an archive.
constexpr const char* build_script =
    "\"$2\" -xf .submission.tar && rm .submission.tar || exit 97\n"
    "{ /bin/sh -c \"$1\" </dev/null 2>&1; echo $? >../status; } | tail -n 20 >&2\n"
    "status=$(cat ../status 2>/dev/null)\n"
    "[ \"$status\" = 0 ] || exit \"${status:-1}\"\n"
    "exec \"$2\" -cf - .\n";

std::string last_lines_of(const std::string& text) {
  std::size_t at = text.size();
  if (at > 0 && text[at - 1] == '\n') --at;
  for (int line = 0; line < last_lines && at != std::string::npos && at > 0; ++line) {
    at = text.rfind('\n', at - 1);
  }
  return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

std::string seconds_text(double seconds) {
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

}  // namespace

void release_sandbox(judge::Sandbox& sandbox) {
  for (auto* views : {&sandbox.system, &sandbox.command}) {
    for (judge::HostView& view : *views) {
      if (view.opened >= 0) ::close(view.opened);
      view.opened = -1;
    }
  }
}

Built build_submission(const Language& language, const std::string& submission,
                       const std::string& built_folder, const BuildLimits& limits,
                       const BuildPlace& place) {
  int error = 0;
  const std::string shell = judge::command_path("sh", error);
  const std::string tar = judge::command_path("tar", error);
  if (shell.empty() || tar.empty()) throw std::runtime_error("sh and tar are needed to build");
  const std::vector<std::string> command{shell, "-c", build_script, "build", language.build, tar};
  const std::uint64_t write_bytes = limits.write_mb << 20;
  judge::Sandbox sandbox = judge::choose_sandbox(place.sandbox, command, write_bytes);
  const judge::RunLimits run_limits{
      .seconds = limits.seconds,
      .output_bytes = static_cast<std::size_t>(write_bytes) + (1 << 20),
      .memory_bytes = limits.memory_mb << 20,
      .processes = limits.processes,
      .write_bytes = write_bytes};
  judge::CaseGroup group;
  judge::CaseGroup* in_group = nullptr;
  if (place.groups != nullptr && place.groups->kind != judge::GroupKind::none) {
    group = judge::make_case_group(
        *place.groups, "build-" + std::to_string(place.worker),
        {.memory_bytes = run_limits.memory_bytes, .processes = run_limits.processes});
    in_group = &group;
  }
  // Handed over as a case's source is: the sandbox copies it into the folder.
  const cases::Case handed{.name = "build",
                           .setup = cases::CaseSetup::source_file,
                           .source = pack_folder(submission),
                           .typed_name = archive_name,
                           .report_number = 0};
  judge::ProgramRun run;
  if (sandbox.used) {
    run = judge::run_program(judge::launch_inside(sandbox, command, handed, place.worker), {},
                             run_limits, in_group);
  } else {
    // Without a sandbox the build's folder is one of the host's, and the log lies beside it.
    const judge::CaseFolder outer;
    const std::string folder = outer.path() + "/build";
    ::mkdir(folder.c_str(), 0700);
    cases::prepare_case_folder(handed, folder);
    run = judge::run_program(judge::launch_outside(command, folder), {}, run_limits, in_group);
  }
  if (in_group != nullptr) judge::end_case_group(group);
  release_sandbox(sandbox);
  Built built;
  built.output = last_lines_of(run.errors);
  const auto failed = [&built](const std::string& why) {
    built.built = false;
    built.output = why + (built.output.empty() ? "" : "\n" + built.output);
    return built;
  };
  switch (run.end) {
    case RunEnd::not_started:
      return failed("the build could not be started");
    case RunEnd::time_limit:
      return failed("the build met the time limit of " + seconds_text(limits.seconds));
    case RunEnd::output_limit:
      return failed("the build wrote more than " + judge::mebibytes(write_bytes));
    case RunEnd::signaled:
      return failed("the build was ended by " + judge::signal_name(run.signal) +
                    (run.limit_passed.empty() ? "" : " (" + run.limit_passed + ")"));
    case RunEnd::exited:
      break;
  }
  if (run.status == 97) return failed("the submission could not be copied");
  if (run.status != 0) {
    return failed("the build failed with exit status " + std::to_string(run.status) +
                  (run.limit_passed.empty() ? "" : " (" + run.limit_passed + ")"));
  }
  try {
    unpack_archive(run.output, built_folder);
  } catch (const std::runtime_error& failure) {
    return failed(failure.what());
  }
  built.built = true;
  return built;
}

}  // namespace pascals::course
