#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cases/cases.h"
#include "judge/handle.h"

// The sandbox the program under test runs in, as for a stranger's code: namespaces of its own
// (mounts, network, processes, users), no capabilities, and as root an unprivileged user of the
// host for each worker. It sees of the host only what a program needs to start, read-only: the
// system's program and library folders, /etc, its command's folder and its interpreter's. Its
// case folder lies in the sandbox's own small /tmp, the one place it may write.
namespace pascals::judge {

enum class SandboxMode : std::uint8_t { automatic, on, off };

// Where the program's users come from when the judge runs as root: worker N runs as uid and gid
// first_user + N, which no other process uses, so a count the system keeps per user is a count
// per case.
inline constexpr uid_t first_user = 61000;

// A folder or file of the host, seen read-only at the same path; or a link as the host has it
// (/bin -> usr/bin).
struct HostView {
  std::string path;
  std::string link_target;  // for a link
  int opened = -1;          // an O_PATH descriptor of it, opened once for the whole judging
  bool is_file = false;
};

// A place of the host that the sandbox cannot reach by its path, being another user (a folder
// under root's home): the child, still root, binds it at `at` in a mount namespace of its own
// before it starts the sandbox, which takes it from there.
struct Staged {
  int opened = -1;  // the view's descriptor
  std::string at;   // where it is bound, in the child's own /tmp
  bool is_file = false;
};

struct Sandbox {
  bool used = false;
  std::string program;            // the sandbox's absolute path when used
  std::string shown;              // for the reports: "bubblewrap ..." or "none (...)"
  std::vector<HostView> system;   // what every program needs to start
  std::vector<HostView> command;  // the command's folder, its interpreter's, its files'
  bool own_users = false;         // the judge is root: each worker runs as a user of its own
  std::uint64_t write_bytes = std::uint64_t{64} << 20;  // the case folder and /tmp together
};

// What is started: the program's absolute path first, then its arguments; under the sandbox,
// the sandbox's own command line comes first.
struct Launch {
  std::vector<std::string> arguments;
  std::string start_folder;  // where it is started from, on the host
  std::string folder;        // its working folder as it sees it (its HOME)
  bool sandboxed = false;
  std::vector<int> handed;              // descriptors the sandbox reads at its start
  std::vector<Handle> held;             // what the launch owns of them
  std::vector<Staged> staged;           // bound before the sandbox starts
  uid_t user = static_cast<uid_t>(-1);  // -1: the judge's own user
};

// The sandbox `mode` asks for, checked by a trial run of `true` in it: automatic uses it when
// that works. `command` is the program's absolute path and its arguments. Throws
// std::runtime_error when `mode` is on and it cannot run, and when the judge runs as root and
// automatic finds none: a root judge runs a program outside the sandbox only when asked to.
Sandbox choose_sandbox(SandboxMode mode, const std::vector<std::string>& command,
                       std::uint64_t write_bytes);

// What runs `command` in `folder` of the host, without the sandbox.
Launch launch_outside(const std::vector<std::string>& command, const std::string& folder);

// What runs `command` under `sandbox` for `c` by worker `worker`: the case's folder made inside
// the sandbox, with the case's source or folder in it. Throws std::runtime_error when the
// source cannot be handed over.
Launch launch_inside(const Sandbox& sandbox, const std::vector<std::string>& command,
                     const cases::Case& c, int worker);

// The signal a sandboxed program died of, which the sandbox gives as exit status 128 + signal,
// or 0 for a status that is no such signal.
int signal_of_sandbox_status(int status);

}  // namespace pascals::judge
