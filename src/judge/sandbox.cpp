#include "judge/sandbox.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "judge/command_path.h"
#include "judge/run_program.h"

namespace pascals::judge {
namespace {

using cases::Case;
using cases::CaseSetup;

constexpr int signal_status_base = 128;

// The case folder as the program sees it, in the sandbox's own /tmp.
constexpr std::string_view case_folder_inside = "/tmp/case";

// What a program needs of the host to start: the system's programs and libraries, and /etc as
// any user reads it. Nothing else: no home, no /run, /var or /tmp of the host.
constexpr std::string_view system_paths[] = {"/usr",   "/bin",   "/sbin",   "/lib",
                                             "/lib32", "/lib64", "/libx32", "/etc"};

// What stays hidden even where a folder holding it is bound.
constexpr std::string_view hidden_paths[] = {"/tmp", "/dev", "/proc", "/run", "/var/run"};

bool lies_in(std::string_view path, std::string_view folder) {
  return path == folder || (path.starts_with(folder) && path.size() > folder.size() &&
                            (folder == "/" || path[folder.size()] == '/'));
}

bool is_system_path(std::string_view path) {
  return std::any_of(std::begin(system_paths), std::end(system_paths),
                     [path](std::string_view folder) { return lies_in(path, folder); });
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// `path` opened to be bound, or a link as the host has it; nothing when it does not exist.
std::optional<HostView> host_view(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  HostView view{.path = path, .link_target = {}, .opened = -1, .is_file = false};
  if (S_ISLNK(status.st_mode)) {
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    view.link_target = std::move(target);
    return view;
  }
  view.opened = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (view.opened < 0) return std::nullopt;
  view.is_file = !S_ISDIR(status.st_mode);
  return view;
}

// Whether binding `folder` would show more of the host than a program's own files: the whole
// system, the user's home, the host's /tmp over the sandbox's own, the system's run-time state.
bool too_wide(const std::string& folder) {
  const char* const home = std::getenv("HOME");
  if (folder == "/" || (home != nullptr && folder == home)) return true;
  return std::any_of(std::begin(hidden_paths), std::end(hidden_paths),
                     [&folder](std::string_view hidden) { return lies_in(hidden, folder); });
}

// The installation an interpreter found outside the system belongs to: the folder above its
// "bin" or "shims" folder (a version manager's, or a prefix with its lib/), else its own folder.
std::string installation_of(const std::string& interpreter) {
  std::string folder = folder_of(interpreter);
  const std::string name = folder.substr(folder.rfind('/') + 1);
  if (name == "bin" || name == "shims") {
    std::string above = folder_of(folder);
    if (!too_wide(above)) return above;
  }
  return folder;
}

// Whether `folder` is one of the folders PATH names: what lies there is an installed tool.
bool on_path(const std::string& folder) {
  const char* const search = std::getenv("PATH");
  std::string_view folders = search != nullptr ? search : "";
  while (!folders.empty()) {
    const std::size_t colon = std::min(folders.find(':'), folders.size());
    if (folders.substr(0, colon) == folder) return true;
    folders.remove_prefix(std::min(colon + 1, folders.size()));
  }
  return false;
}

// The host's places the command needs besides the system: its own folder (its installation when
// it is a tool found on PATH, as "python3 scan.py" is), its interpreters' installations, and the
// folders of the files its arguments name. A place whose folder would be too wide is shown alone,
// and one too wide itself (an argument "/") not at all.
std::vector<std::string> command_places(const std::vector<std::string>& command) {
  std::vector<std::string> places;
  const auto add = [&places](const std::string& file, const std::string& folder) {
    const std::string& place = too_wide(folder) ? file : folder;
    if (!too_wide(place) && !is_system_path(place) &&
        std::find(places.begin(), places.end(), place) == places.end()) {
      places.push_back(place);
    }
  };
  const std::string& program = command.front();
  add(program, on_path(folder_of(program)) ? installation_of(program) : folder_of(program));
  for (const std::string& interpreter : interpreters_of(command.front())) {
    add(interpreter, installation_of(interpreter));
  }
  for (std::size_t i = 1; i < command.size(); ++i) {
    struct stat status {};
    const std::string& argument = command[i];
    if (!argument.starts_with('/') || ::stat(argument.c_str(), &status) != 0) continue;
    add(argument, S_ISDIR(status.st_mode) ? argument : folder_of(argument));
  }
  // A folder before the folders in it, so that a bind does not hide one made before it.
  std::sort(places.begin(), places.end());
  return places;
}

std::vector<HostView> views_of(const auto& paths) {
  std::vector<HostView> views;
  for (const auto& path : paths) {
    if (std::optional<HostView> view = host_view(std::string(path))) {
      views.push_back(std::move(*view));
    }
  }
  return views;
}

// Binds `views` in the sandbox; with `staging`, through the child's own binds of them.
void add_views(Launch& launch, const std::vector<HostView>& views, bool staging) {
  for (const HostView& view : views) {
    if (!view.link_target.empty()) {
      launch.arguments.insert(launch.arguments.end(), {"--symlink", view.link_target, view.path});
      continue;
    }
    std::string source = view.path;
    if (staging) {
      source = "/tmp/" + std::to_string(launch.staged.size());
      launch.staged.push_back({.opened = view.opened, .at = source, .is_file = view.is_file});
    }
    launch.arguments.insert(launch.arguments.end(), {"--ro-bind", source, view.path});
  }
}

// The case's source, in a file of memory the sandbox copies into its case folder.
Handle source_handed(const Case& c) {
  Handle source(::memfd_create("source", MFD_CLOEXEC));
  if (source.fd < 0) {
    throw std::runtime_error(std::string("cannot hand the source to the sandbox: ") +
                             std::strerror(errno));
  }
  std::string_view bytes = c.source;
  while (!bytes.empty()) {
    const ssize_t put = ::write(source.fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      throw std::runtime_error(std::string("cannot hand the source to the sandbox: ") +
                               std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  ::lseek(source.fd, 0, SEEK_SET);
  return source;
}

// Why the sandbox cannot be used, or empty when a trial run of `true` in it works.
std::string trial_run_fails(const Sandbox& sandbox) {
  int error = 0;
  const std::string true_path = command_path("true", error);
  if (true_path.empty()) return "true not found";
  const Case empty{.name = "trial",
                   .setup = CaseSetup::no_file,
                   .source = {},
                   .typed_name = {},
                   .report_number = 0};
  // No process bound: the trial's user may be another judging's at the same time, whose count
  // would be the trial's.
  const ProgramRun run = run_program(launch_inside(sandbox, {true_path}, empty, 0), {},
                                     RunLimits{.seconds = 10, .processes = 0});
  if (run.end == RunEnd::exited && run.status == 0) return {};
  std::string why = "bwrap does not run here";
  const std::string first_line = run.errors.substr(0, run.errors.find('\n'));
  if (!first_line.empty()) why += ": " + first_line;
  return why;
}

// No sandbox, for `why`, said with whose user the program then runs as.
Sandbox no_sandbox(const std::string& why, bool root, std::uint64_t write_bytes) {
  return {
      .used = false,
      .program = {},
      .shown = "none (" + why + "): the program runs as " + (root ? "root" : "the judge's user"),
      .system = {},
      .command = {},
      .own_users = false,
      .write_bytes = write_bytes};
}

}  // namespace

Sandbox choose_sandbox(SandboxMode mode, const std::vector<std::string>& command,
                       std::uint64_t write_bytes) {
  const bool root = ::geteuid() == 0;
  if (mode == SandboxMode::off) return no_sandbox("--sandbox off", root, write_bytes);
  int error = 0;
  Sandbox sandbox{.used = true,
                  .program = command_path("bwrap", error),
                  .shown = {},
                  .system = views_of(system_paths),
                  .command = views_of(command_places(command)),
                  .own_users = root,
                  .write_bytes = write_bytes};
  sandbox.shown =
      "bubblewrap, as " +
      std::string(root ? "users " + std::to_string(first_user) + " and up" : "the judge's user") +
      ", " + mebibytes(write_bytes) + " to write";
  std::string why = sandbox.program.empty() ? "bwrap not found" : trial_run_fails(sandbox);
  if (why.empty()) return sandbox;
  if (mode == SandboxMode::on) throw std::runtime_error("--sandbox on: " + why);
  if (root) {
    throw std::runtime_error(
        "no sandbox (" + why +
        "); run as root, the judge runs a program without one only when given --sandbox off, "
        "and then the program runs as root with nothing between it and this machine");
  }
  return no_sandbox(why, root, write_bytes);
}

Launch launch_outside(const std::vector<std::string>& command, const std::string& folder) {
  Launch launch;
  launch.arguments = command;
  launch.start_folder = folder;
  launch.folder = folder;
  return launch;
}

Launch launch_inside(const Sandbox& sandbox, const std::vector<std::string>& command, const Case& c,
                     int worker) {
  Launch launch;
  launch.sandboxed = true;
  launch.start_folder = "/";
  launch.folder = std::string(case_folder_inside);
  if (sandbox.own_users) launch.user = first_user + static_cast<uid_t>(worker);
  const std::string size = std::to_string(sandbox.write_bytes);
  launch.arguments = {sandbox.program, "--unshare-all", "--die-with-parent",
                      "--new-session", "--cap-drop",    "ALL"};
  // The system's folders are every user's to read; the command's may lie where only root goes.
  add_views(launch, sandbox.system, false);
  launch.arguments.insert(launch.arguments.end(),
                          {"--dev", "/dev", "--size", size, "--tmpfs", "/dev/shm", "--remount-ro",
                           "/dev", "--proc", "/proc", "--size", size, "--tmpfs", "/tmp"});
  add_views(launch, sandbox.command, sandbox.own_users);
  launch.arguments.insert(launch.arguments.end(), {"--dir", launch.folder});
  const std::string typed = launch.folder + "/" + cases::case_file_name(c);
  switch (c.setup) {
    case CaseSetup::source_file: {
      if (cases::source_typed(c)) break;  // the source is typed
      Handle source = source_handed(c);
      launch.arguments.insert(launch.arguments.end(), {"--file", std::to_string(source.fd), typed});
      launch.handed.push_back(source.fd);
      launch.held.push_back(std::move(source));
      break;
    }
    case CaseSetup::directory:
      launch.arguments.insert(launch.arguments.end(), {"--dir", typed});
      break;
    case CaseSetup::no_file:
    case CaseSetup::no_folder:
      break;
  }
  launch.arguments.insert(launch.arguments.end(),
                          {"--remount-ro", "/", "--chdir", launch.folder, "--"});
  launch.arguments.insert(launch.arguments.end(), command.begin(), command.end());
  return launch;
}

int signal_of_sandbox_status(int status) {
  // Status 139 gives 11; 128 gives 0 and 1 gives -127, both outside the range and so returned as
  // 0.
  const int signal = status - signal_status_base;
  return signal > 0 && signal < NSIG ? signal : 0;
}

}  // namespace pascals::judge
