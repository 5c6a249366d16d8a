#include "judge/sandbox.h"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "judge/case_folder.h"
#include "judge/command_path.h"

namespace pascals::judge {
namespace {

constexpr int signal_status_base = 128;

// Why the sandbox cannot be used, or empty when a trial run of `true` in it works.
std::string trial_run_fails(const Sandbox& sandbox) {
  int error = 0;
  const std::string true_path = command_path("true", error);
  if (true_path.empty()) return "true not found";
  ProgramRun run;
  {
    const CaseFolder folder;
    run = run_program(launch_in(sandbox, {true_path}, folder.path()), folder.path(), {},
                      RunLimits{.seconds = 10});
  }
  if (run.end == RunEnd::exited && run.status == 0) return {};
  std::string why = "bwrap does not run here";
  const std::string first_line = run.errors.substr(0, run.errors.find('\n'));
  if (!first_line.empty()) why += ": " + first_line;
  return why;
}

}  // namespace

Sandbox choose_sandbox(SandboxMode mode) {
  if (mode == SandboxMode::off) {
    return {.used = false, .program = {}, .shown = "none (--sandbox off)"};
  }
  int error = 0;
  Sandbox sandbox{.used = true, .program = command_path("bwrap", error), .shown = "bubblewrap"};
  std::string why = sandbox.program.empty() ? "bwrap not found" : trial_run_fails(sandbox);
  if (why.empty()) return sandbox;
  if (mode == SandboxMode::on) throw std::runtime_error("--sandbox on: " + why);
  return {.used = false, .program = {}, .shown = "none (" + why + ")"};
}

Launch launch_in(const Sandbox& sandbox, const std::vector<std::string>& command,
                 const std::string& folder) {
  if (!sandbox.used) return {.arguments = command, .sandboxed = false};
  std::vector<std::string> arguments = {sandbox.program,
                                        "--unshare-all",
                                        "--die-with-parent",
                                        "--new-session",
                                        "--ro-bind",
                                        "/",
                                        "/",
                                        "--dev",
                                        "/dev",
                                        "--proc",
                                        "/proc",
                                        "--tmpfs",
                                        "/tmp"};
  // The fresh /tmp would hide a program or a file it is given that lies there: their folders
  // are bound in, read-only, as they are outside.
  for (const std::string& argument : command) {
    struct stat status {};
    if (!argument.starts_with('/') || ::stat(argument.c_str(), &status) != 0) continue;
    const std::string argument_folder =
        argument.substr(0, std::max<std::size_t>(argument.rfind('/'), 1));
    arguments.insert(arguments.end(), {"--ro-bind", argument_folder, argument_folder});
  }
  arguments.insert(arguments.end(), {"--bind", folder, folder, "--chdir", folder, "--"});
  arguments.insert(arguments.end(), command.begin(), command.end());
  return {.arguments = std::move(arguments), .sandboxed = true};
}

int signal_of_sandbox_status(int status) {
  const int signal = status - signal_status_base;
  return signal > 0 && signal < NSIG ? signal : 0;
}

}  // namespace pascals::judge
