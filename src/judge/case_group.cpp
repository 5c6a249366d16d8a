#include "judge/case_group.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pascals::judge {
namespace {

using Clock = std::chrono::steady_clock;

// How long ending a group may take: killing, and waiting for the killed to leave it.
constexpr auto end_bound = std::chrono::seconds(2);
// How long a readied group waits for its killed processes to be reaped, which frees their
// places under the process limit.
constexpr auto reaped_bound = std::chrono::milliseconds(200);
// The pause between two rounds of killing, while the killed leave the group.
constexpr auto round_pause = std::chrono::microseconds(100);

// The limits of the trial group that proves a root.
constexpr GroupLimits trial_limits{64U << 20U, 16};

// --- Texts ---

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

bool has_item(std::string_view list, std::string_view item, char separator) {
  for (const std::string_view part : split(list, separator)) {
    if (part == item) return true;
  }
  return false;
}

bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

// Undoes mountinfo's escapes of a space, tab, newline and backslash as "\ooo".
std::string unescape(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] == '\\' && at + 3 < field.size() && is_octal(field[at + 1]) &&
        is_octal(field[at + 2]) && is_octal(field[at + 3])) {
      text.push_back(static_cast<char>(((field[at + 1] - '0') << 6) | ((field[at + 2] - '0') << 3) |
                                       (field[at + 3] - '0')));
      at += 3;
    } else {
      text.push_back(field[at]);
    }
  }
  return text;
}

// The decimal number `text` starts with; 0 when none.
std::uint64_t leading_number(std::string_view text) {
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return number;
}

std::optional<std::uint64_t> find_count(std::string_view text, std::string_view key) {
  for (const std::string_view line : split(text, '\n')) {
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ') {
      return leading_number(line.substr(key.size() + 1));
    }
  }
  return std::nullopt;
}

// The folder of the group at `path` in the hierarchy mounted by `mount`; empty when the group
// lies outside what is mounted.
std::string folder_in(const Mount& mount, const std::string& path) {
  std::string relative;
  if (mount.root == "/") {
    relative = path;
  } else if (path.compare(0, mount.root.size(), mount.root) == 0 &&
             (path.size() == mount.root.size() || path[mount.root.size()] == '/')) {
    relative = path.substr(mount.root.size());
  } else {
    return {};
  }
  if (relative == "/") relative.clear();
  return mount.mount_point + relative;
}

// The v2 mount that shows the judge's group, and that group's folder in it.
std::optional<std::pair<Mount, std::string>> own_v2_group(std::string_view mountinfo,
                                                          std::string_view proc_cgroup) {
  for (const Membership& membership : parse_proc_cgroup(proc_cgroup)) {
    if (!membership.controllers.empty()) continue;
    for (const Mount& mount : parse_mountinfo(mountinfo)) {
      if (mount.type != "cgroup2") continue;
      std::string folder = folder_in(mount, membership.path);
      if (!folder.empty()) return std::pair{mount, std::move(folder)};
    }
  }
  return std::nullopt;
}

// --- Files ---

// The whole of the file at `path`; nullopt with errno set when it cannot be read.
std::optional<std::string> read_text(const std::string& path) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int error = errno;
      ::close(file);
      if (got < 0) {
        errno = error;
        return std::nullopt;
      }
      return text;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string read_or_empty(const std::string& path) {
  return read_text(path).value_or("");
}

// Writes `text` to the file at `path` in one write, as a cgroup file takes it: 0, or errno.
int write_text(const std::string& path, std::string_view text) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (file < 0) return errno;
  const ssize_t wrote = ::write(file, text.data(), text.size());
  const int error = wrote == static_cast<ssize_t>(text.size()) ? 0 : wrote < 0 ? errno : EIO;
  ::close(file);
  return error;
}

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

std::string reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

void write_or_throw(const std::string& path, std::string_view text) {
  const int error = write_text(path, text);
  if (error != 0) {
    throw std::runtime_error(reason("cannot write " + std::string(text) + " to " + path, error));
  }
}

// The groups (subfolders) in the group folder `folder`.
std::vector<std::string> subgroups(const std::string& folder) {
  std::vector<std::string> names;
  DIR* const listing = ::opendir(folder.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (entry->d_type == DT_DIR && name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

// --- Ending a case ---

std::vector<std::string> folders_of(const CaseGroup& group) {
  std::vector<std::string> folders;
  for (const std::string* folder : {&group.memory_folder, &group.pids_folder}) {
    if (!folder->empty()) folders.push_back(*folder);
  }
  return folders;
}

// One round: SIGKILL to each process listed in the groups. False when none was listed.
bool kill_listed(const std::vector<std::string>& folders) {
  bool listed = false;
  for (const std::string& folder : folders) {
    const std::string procs = read_or_empty(folder + "/cgroup.procs");
    for (const std::string_view line : split(procs, '\n')) {
      const auto pid = static_cast<pid_t>(leading_number(line));
      if (pid <= 0) continue;
      listed = true;
      ::kill(pid, SIGKILL);
    }
  }
  return listed;
}

// Kills every process of the group, round after round until none is listed or the time is up:
// a process forked between a listing and its kills is listed in the next round. Every process
// that joined is in the last folder (v1: pids, which a child joins last). False when some are
// left.
bool kill_all(const CaseGroup& group, Clock::time_point deadline) {
  const std::vector<std::string> last{folders_of(group).back()};
  if (!kill_listed(last)) return true;
  if (group.kind == GroupKind::v2) write_text(group.memory_folder + "/cgroup.kill", "1");
  while (kill_listed(last)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(round_pause);
  }
  return true;
}

// Removes the group's folder, killing again what a race let in, until the time is up.
bool remove_group(const std::vector<std::string>& folders, const std::string& folder,
                  Clock::time_point deadline) {
  for (;;) {
    if (::rmdir(folder.c_str()) == 0 || errno == ENOENT) return true;
    if (errno != EBUSY || Clock::now() >= deadline) return false;
    kill_listed(folders);
    std::this_thread::sleep_for(round_pause);
  }
}

GroupCounts read_counts(const CaseGroup& group) {
  GroupCounts counts;
  const std::string& memory = group.memory_folder;
  if (group.kind == GroupKind::v2) {
    const std::string events = read_or_empty(memory + "/memory.events");
    counts.out_of_memory = event_count(events, "oom_kill") + event_count(events, "oom");
    counts.refused_forks = event_count(read_or_empty(memory + "/pids.events"), "max");
    return counts;
  }
  // "oom_kill" is there since Linux 4.13; before, a refused charge is the nearest sign.
  const std::optional<std::uint64_t> killed =
      find_count(read_or_empty(memory + "/memory.oom_control"), "oom_kill");
  counts.out_of_memory =
      killed ? *killed
             : leading_number(read_or_empty(
                   memory + (group.swap_accounted ? "/memory.memsw.failcnt" : "/memory.failcnt")));
  if (!group.pids_folder.empty()) {
    counts.refused_forks = event_count(read_or_empty(group.pids_folder + "/pids.events"), "max");
  }
  return counts;
}

std::string v1_peak_file(const CaseGroup& group) {
  return group.memory_folder +
         (group.swap_accounted ? "/memory.memsw.max_usage_in_bytes" : "/memory.max_usage_in_bytes");
}

std::uint64_t read_peak(const CaseGroup& group) {
  if (group.kind == GroupKind::v1) return leading_number(read_or_empty(v1_peak_file(group)));
  if (group.peak_file < 0) return 0;
  char text[32] = {};
  const ssize_t got = ::pread(group.peak_file, text, sizeof text - 1, 0);
  return got > 0 ? leading_number(std::string_view(text, static_cast<std::size_t>(got))) : 0;
}

// The case's processes killed, and what it reached since the group was made or readied.
GroupEnd end_case(CaseGroup& group, Clock::time_point deadline) {
  GroupEnd end;
  end.complete = kill_all(group, deadline);
  if (group.memory_folder.empty()) return end;  // what is left of a group removed in part
  const GroupCounts counts = read_counts(group);
  end.memory_limit_hit = counts.out_of_memory > group.counted.out_of_memory;
  end.process_limit_hit = counts.refused_forks > group.counted.refused_forks;
  end.peak_memory_bytes = read_peak(group);
  group.counted = counts;
  return end;
}

void close_files(CaseGroup& group) {
  for (int* file : {&group.memory_procs, &group.pids_procs, &group.peak_file}) {
    if (*file >= 0) ::close(*file);
    *file = -1;
  }
}

// --- Making a group ---

std::string make_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) != 0) {
    throw std::runtime_error(reason("cannot make the cgroup " + folder, errno));
  }
  return folder;
}

int open_or_throw(const std::string& path, int flags) {
  const int file = ::open(path.c_str(), flags | O_CLOEXEC);
  if (file < 0) throw std::runtime_error(reason("cannot open " + path, errno));
  return file;
}

void set_limits(const CaseGroup& group, const GroupLimits& limits) {
  const std::string& memory = group.memory_folder;
  const std::string bytes = std::to_string(limits.memory_bytes);
  if (group.kind == GroupKind::v2) {
    if (limits.memory_bytes > 0) {
      write_or_throw(memory + "/memory.max", bytes);
      // Without an account of swap, the group's swap cannot hide its use either.
      if (group.swap_accounted) write_or_throw(memory + "/memory.swap.max", "0");
    }
    if (limits.processes > 0) {
      write_or_throw(memory + "/pids.max", std::to_string(limits.processes));
    }
    return;
  }
  if (limits.memory_bytes > 0) {
    write_or_throw(memory + "/memory.limit_in_bytes", bytes);
    // With swap accounted, memory and swap together are bounded; without it, the group does
    // not swap (where it cannot be said, swap is as the machine has it).
    if (group.swap_accounted) {
      write_or_throw(memory + "/memory.memsw.limit_in_bytes", bytes);
    } else {
      write_text(memory + "/memory.swappiness", "0");
    }
  }
  if (limits.processes > 0) {
    write_or_throw(group.pids_folder + "/pids.max", std::to_string(limits.processes));
  }
}

std::string own_name() {
  return "pascals-judge-" + std::to_string(::getpid());
}

// A group made, joined by a child and ended: whether it all held, or why not.
std::string trial(const GroupRoot& root) {
  try {
    CaseGroup group = make_case_group(root, "trial", trial_limits);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(join_case_group(group) ? 0 : 1);
    const int fork_error = errno;
    int status = -1;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const GroupEnd end = end_case_group(group);
    if (child < 0) return reason("cannot start a trial process", fork_error);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return "a process cannot join the group made in " + root.memory_folder;
    }
    if (!end.complete) return "the trial group in " + root.memory_folder + " cannot be removed";
    return {};
  } catch (const std::runtime_error& error) {
    return error.what();
  }
}

// Gives back what a v2 root changed in the judge's own group.
void undo_v2(const GroupRoot& root) {
  if (!root.enabled.empty()) {
    std::string disable;
    for (const std::string_view controller : split(root.enabled, ' ')) {
      disable += (disable.empty() ? "-" : " -") + std::string(controller);
    }
    write_text(root.own_folder + "/cgroup.subtree_control", disable);
  }
  if (!root.leaf_folder.empty()) {
    write_text(root.own_folder + "/cgroup.procs", "0");
    ::rmdir(root.leaf_folder.c_str());
  }
}

// v2 in the group `base`: memory and pids enabled for its children, the judge moved into a
// leaf of its own first when `may_move` and its processes forbid it, and case groups made in a
// folder of the judge's own there.
GroupRoot try_v2_in(const std::string& base, bool may_move, std::string& why) {
  const std::string controllers = read_or_empty(base + "/cgroup.controllers");
  if (!has_item(controllers, "memory", ' ') || !has_item(controllers, "pids", ' ')) {
    why = "the group " + base + " is not given the memory and pids controllers";
    return {};
  }
  GroupRoot root;
  root.own_folder = base;
  const std::string subtree = read_or_empty(base + "/cgroup.subtree_control");
  std::string missing;
  for (const char* controller : {"memory", "pids"}) {
    if (has_item(subtree, controller, ' ')) continue;
    missing += (missing.empty() ? "" : " ") + std::string(controller);
  }
  if (!missing.empty()) {
    std::string enable = "+" + missing;
    if (const std::size_t space = enable.find(' '); space != std::string::npos) {
      enable.insert(space + 1, "+");
    }
    const std::string control = base + "/cgroup.subtree_control";
    int error = write_text(control, enable);
    // A group with processes cannot give its children controllers: the judge leaves it first.
    if (error == EBUSY && may_move) {
      const std::string leaf = base + "/" + own_name() + "-self";
      if (::mkdir(leaf.c_str(), S_IRWXU) == 0) {
        root.leaf_folder = leaf;
        error = write_text(leaf + "/cgroup.procs", "0");
        if (error == 0) error = write_text(control, enable);
        if (error == EBUSY) {
          why = "the group " + base + " holds other processes than the judge";
          undo_v2(root);
          return {};
        }
      } else {
        error = errno;
      }
    }
    if (error != 0) {
      why = reason("cannot enable the memory and pids controllers in " + base, error);
      undo_v2(root);
      return {};
    }
    root.enabled = missing;
  }
  const std::string folder = base + "/" + own_name();
  if (::mkdir(folder.c_str(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) != 0) {
    why = reason("cannot make the cgroup " + folder, errno);
    undo_v2(root);
    return {};
  }
  root.kind = GroupKind::v2;
  root.memory_folder = folder;
  root.pids_folder = folder;
  root.swap_accounted = exists(folder + "/memory.swap.max");
  if (const int error = write_text(folder + "/cgroup.subtree_control", "+memory +pids");
      error != 0) {
    why = reason("cannot enable the memory and pids controllers in " + folder, error);
  } else {
    why = trial(root);
  }
  if (!why.empty()) {
    ::rmdir(folder.c_str());
    undo_v2(root);
    return {};
  }
  root.shown = "cgroup v2, in " + folder;
  return root;
}

GroupRoot try_v2(std::string_view mountinfo, std::string_view proc_cgroup, std::string& why) {
  const auto own = own_v2_group(mountinfo, proc_cgroup);
  if (!own) {
    why = "no hierarchy mounted that shows the judge's group";
    return {};
  }
  GroupRoot root = try_v2_in(own->second, true, why);
  // As root, the top of the hierarchy serves when the judge's own group does not.
  std::string why_top;
  if (root.kind == GroupKind::none && own->second != own->first.mount_point) {
    root = try_v2_in(own->first.mount_point, false, why_top);
    if (root.kind == GroupKind::none) why += ", and " + why_top;
  }
  return root;
}

GroupRoot try_v1(std::string_view mountinfo, std::string_view proc_cgroup, std::string& why) {
  GroupRoot root;
  const std::string memory = own_v1_folder(mountinfo, proc_cgroup, "memory");
  const std::string pids = own_v1_folder(mountinfo, proc_cgroup, "pids");
  if (memory.empty() || pids.empty()) {
    why = std::string("no ") + (memory.empty() ? "memory" : "pids") +
          " hierarchy mounted that shows the judge's group";
    return root;
  }
  root.kind = GroupKind::v1;
  try {
    root.memory_folder = make_folder(memory + "/" + own_name());
    root.pids_folder = make_folder(pids + "/" + own_name());
    root.swap_accounted = exists(root.memory_folder + "/memory.memsw.limit_in_bytes");
    why = trial(root);
  } catch (const std::runtime_error& error) {
    why = error.what();
  }
  if (why.empty()) {
    root.shown = "cgroup v1, memory in " + root.memory_folder + ", pids in " + root.pids_folder;
    return root;
  }
  for (const std::string& folder : {root.memory_folder, root.pids_folder}) {
    if (!folder.empty()) ::rmdir(folder.c_str());
  }
  return {};
}

}  // namespace

std::vector<Mount> parse_mountinfo(std::string_view text) {
  std::vector<Mount> mounts;
  for (const std::string_view line : split(text, '\n')) {
    const std::vector<std::string_view> fields = split(line, ' ');
    // id, parent, device, root, mount point, options, optional fields..., "-", type, source,
    // super block options.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 3 >= fields.size()) continue;
    mounts.push_back(Mount{unescape(fields[3]), unescape(fields[4]), std::string(fields[dash + 1]),
                           std::string(fields[dash + 3])});
  }
  return mounts;
}

std::vector<Membership> parse_proc_cgroup(std::string_view text) {
  std::vector<Membership> memberships;
  for (const std::string_view line : split(text, '\n')) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    memberships.push_back(Membership{std::string(line.substr(first + 1, second - first - 1)),
                                     std::string(line.substr(second + 1))});
  }
  return memberships;
}

std::string own_v2_folder(std::string_view mountinfo, std::string_view proc_cgroup) {
  const auto own = own_v2_group(mountinfo, proc_cgroup);
  return own ? own->second : std::string();
}

std::string own_v1_folder(std::string_view mountinfo, std::string_view proc_cgroup,
                          std::string_view controller) {
  for (const Membership& membership : parse_proc_cgroup(proc_cgroup)) {
    if (!has_item(membership.controllers, controller, ',')) continue;
    for (const Mount& mount : parse_mountinfo(mountinfo)) {
      if (mount.type != "cgroup" || !has_item(mount.options, controller, ',')) continue;
      std::string folder = folder_in(mount, membership.path);
      if (!folder.empty()) return folder;
    }
  }
  return {};
}

std::uint64_t event_count(std::string_view text, std::string_view key) {
  return find_count(text, key).value_or(0);
}

GroupRoot find_group_root() {
  const std::string mountinfo = read_or_empty("/proc/self/mountinfo");
  const std::string proc_cgroup = read_or_empty("/proc/self/cgroup");
  std::string why_v2;
  std::string why_v1;
  GroupRoot root = try_v2(mountinfo, proc_cgroup, why_v2);
  if (root.kind != GroupKind::none) return root;
  root = try_v1(mountinfo, proc_cgroup, why_v1);
  if (root.kind != GroupKind::none) return root;
  root.shown = "no cgroup (v2: " + why_v2 + "; v1: " + why_v1 + ")";
  return root;
}

std::string remove_group_root(const GroupRoot& root) {
  if (root.kind == GroupKind::none) return {};
  std::vector<std::string> names = subgroups(root.memory_folder);
  if (root.kind == GroupKind::v1) {
    for (std::string& name : subgroups(root.pids_folder)) names.push_back(std::move(name));
  }
  // A group the caller left, whole or in part (v1: in one of the two hierarchies).
  for (const std::string& name : names) {
    CaseGroup group;
    group.kind = root.kind;
    group.memory_folder = root.memory_folder + "/" + name;
    if (root.kind == GroupKind::v1) group.pids_folder = root.pids_folder + "/" + name;
    for (std::string* folder : {&group.memory_folder, &group.pids_folder}) {
      if (!exists(*folder)) folder->clear();
    }
    end_case_group(group);
  }
  std::vector<std::string> folders{root.memory_folder};
  if (root.kind == GroupKind::v1) folders.push_back(root.pids_folder);
  std::string left;
  for (const std::string& folder : folders) {
    if (::rmdir(folder.c_str()) != 0 && errno != ENOENT) {
      left += (left.empty() ? "" : ", ") + folder;
    }
  }
  if (root.kind == GroupKind::v2) undo_v2(root);
  return left.empty() ? left : "the cgroups " + left + " could not be removed";
}

CaseGroup make_case_group(const GroupRoot& root, std::string_view name, const GroupLimits& limits) {
  if (root.kind == GroupKind::none) throw std::runtime_error("no cgroup: " + root.shown);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    throw std::runtime_error("not a cgroup's name: " + std::string(name));
  }
  CaseGroup group;
  group.kind = root.kind;
  group.swap_accounted = root.swap_accounted;
  try {
    group.memory_folder = make_folder(root.memory_folder + "/" + std::string(name));
    if (root.kind == GroupKind::v1) {
      group.pids_folder = make_folder(root.pids_folder + "/" + std::string(name));
    }
    set_limits(group, limits);
    group.memory_procs = open_or_throw(group.memory_folder + "/cgroup.procs", O_WRONLY);
    if (!group.pids_folder.empty()) {
      group.pids_procs = open_or_throw(group.pids_folder + "/cgroup.procs", O_WRONLY);
    }
    // Open for writing where the kernel lets a write reset it; where it has no memory.peak,
    // the peak is not known.
    if (root.kind == GroupKind::v2) {
      const std::string peak = group.memory_folder + "/memory.peak";
      group.peak_file = ::open(peak.c_str(), O_RDWR | O_CLOEXEC);
      if (group.peak_file < 0) group.peak_file = ::open(peak.c_str(), O_RDONLY | O_CLOEXEC);
    }
  } catch (const std::runtime_error&) {
    end_case_group(group);
    throw;
  }
  return group;
}

bool join_case_group(const CaseGroup& group) noexcept {
  bool joined = true;
  for (const int procs : {group.memory_procs, group.pids_procs}) {
    if (procs >= 0 && ::write(procs, "0", 1) != 1) joined = false;
  }
  return joined;
}

GroupEnd ready_case_group(CaseGroup& group) {
  if (folders_of(group).empty()) return {};
  GroupEnd end = end_case(group, Clock::now() + end_bound);
  // A zombie has left cgroup.procs but still counts against the process limit until reaped.
  const std::string current = folders_of(group).back() + "/pids.current";
  const Clock::time_point reaped_by = Clock::now() + reaped_bound;
  while (leading_number(read_or_empty(current)) > 0 && Clock::now() < reaped_by) {
    std::this_thread::sleep_for(round_pause);
  }
  if (group.kind == GroupKind::v1) {
    write_text(v1_peak_file(group), "0");
  } else if (group.peak_file >= 0 && ::write(group.peak_file, "reset", 5) != 5) {
    // A kernel that cannot reset the peak would show the earlier cases' from now on.
    ::close(group.peak_file);
    group.peak_file = -1;
  }
  return end;
}

GroupEnd end_case_group(CaseGroup& group) {
  const std::vector<std::string> folders = folders_of(group);
  GroupEnd end;
  if (!folders.empty()) {
    const Clock::time_point deadline = Clock::now() + end_bound;
    end = end_case(group, deadline);
    end.complete = true;
    for (const std::string& folder : folders) {
      if (!remove_group(folders, folder, deadline)) end.complete = false;
    }
  }
  close_files(group);
  if (end.complete) {
    group.memory_folder.clear();
    group.pids_folder.clear();
  }
  return end;
}

}  // namespace pascals::judge
