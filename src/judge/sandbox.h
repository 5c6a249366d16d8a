#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "judge/run_program.h"

// The sandbox the program under test runs in: a mount, network and process namespace of its own,
// the whole file system read-only but its case folder, a fresh /tmp.
namespace pascals::judge {

enum class SandboxMode : std::uint8_t { automatic, on, off };

struct Sandbox {
  bool used = false;
  std::string program;  // the sandbox's absolute path when used
  std::string shown;    // for the reports: "bubblewrap" or "none (...)"
};

// The sandbox `mode` asks for: automatic uses it when a trial run works. Throws
// std::runtime_error when `mode` is on and it cannot run.
Sandbox choose_sandbox(SandboxMode mode);

// What runs `command` (its absolute path first) in `folder` under `sandbox`.
Launch launch_in(const Sandbox& sandbox, const std::vector<std::string>& command,
                 const std::string& folder);

// The signal a sandboxed program died of, which the sandbox gives as exit status 128 + signal,
// or 0 for a status that is no such signal.
int signal_of_sandbox_status(int status);

}  // namespace pascals::judge
