#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bounds on a whole case, all of its processes and threads together, through the kernel's
// cgroups: a group per case, or one per worker readied between its cases, joined by the case's
// first process before its exec and ended, with every process in it, after it.
namespace pascals::judge {

enum class GroupKind : std::uint8_t { none, v2, v1 };

// Where case groups are made: found once, at the judge's start.
struct GroupRoot {
  GroupKind kind = GroupKind::none;
  std::string memory_folder;    // case groups are made in it for the memory bound (v2: and pids)
  std::string pids_folder;      // for the process bound; v2: the same folder as memory_folder
  std::string shown;            // for the report: which cgroups hold, or why none could be had
  bool swap_accounted = false;  // the kernel counts the groups' swap (v1 memory.memsw, v2 swap)
  // v2 only: what was changed to make room, undone by remove_group_root.
  std::string own_folder;   // the group the judge was found in
  std::string leaf_folder;  // the leaf the judge moved itself into; empty when it did not move
  std::string enabled;      // the controllers it enabled in own_folder, such as "memory pids"
};

// Finds where case groups can be made and proves it by a trial: a group made, given limits,
// joined by a child process and removed. v2 is tried first (the judge's own group, delegated,
// or the hierarchy's top as root), then v1's memory and pids controllers (as root). On v2 the
// judge may move itself into a leaf group of its own. To be called before any thread reaps
// children (the trial waits for its own). Never throws: kind `none` says why in `shown`.
GroupRoot find_group_root();

// At the judge's end: ends every case group still there and removes what find_group_root made,
// giving back what it changed. What could not be removed, for a warning; empty when all was.
std::string remove_group_root(const GroupRoot& root);

// 0: no bound.
struct GroupLimits {
  std::uint64_t memory_bytes = 0;  // memory used (not address space), swap included
  int processes = 0;               // processes and threads
};

// What the kernel counted in a group since it was made.
struct GroupCounts {
  std::uint64_t out_of_memory = 0;  // processes killed (or charges refused) for the memory limit
  std::uint64_t refused_forks = 0;  // forks and threads refused for the process limit
};

// One case's group, or a worker's, readied again for each case. Plain: every group made must be
// given to end_case_group.
struct CaseGroup {
  GroupKind kind = GroupKind::none;
  bool swap_accounted = false;
  std::string memory_folder;  // empty once removed
  std::string pids_folder;    // v1 only; empty on v2, where memory_folder holds both bounds
  int memory_procs = -1;      // each folder's cgroup.procs, open for writing, for the child
  int pids_procs = -1;
  int peak_file = -1;   // v2: memory.peak, open to read and reset it; -1: peak not known
  GroupCounts counted;  // as the last case ended, so that the next sees only its own
};

// A new group `name` (one path component, unique among the groups alive) with `limits`. Throws
// std::runtime_error with a message that names the file that failed.
CaseGroup make_case_group(const GroupRoot& root, std::string_view name, const GroupLimits& limits);

// In the child between fork and exec (async-signal-safe): moves the calling process into the
// group. To be called before the child drops privileges. False when a move failed; the child
// should then not run the program.
[[nodiscard]] bool join_case_group(const CaseGroup& group) noexcept;

struct GroupEnd {
  bool memory_limit_hit = false;        // the group ran out of memory: the kernel killed in it
  bool process_limit_hit = false;       // a fork or thread was refused for the process limit
  std::uint64_t peak_memory_bytes = 0;  // 0 where the kernel does not keep it
  bool complete = true;  // false: a process (or the folder) of the group could not be ended
};

// Kills every process still in the group, reads whether a limit was reached, and removes the
// group. Bounded in time (2 s at most), even against a process that forks in a loop; a zombie
// does not hold the group. Calling it again on an ended group does nothing and returns an empty
// end; on one left incomplete, it tries again.
GroupEnd end_case_group(CaseGroup& group);

// The same end without removing the group, for the next case to join: cheaper than a group
// per case (no folder made or removed). The limits stay; what the next end says counts from
// now. A zombie keeps its place under the process limit until reaped: this waits briefly
// (0.2 s at most) for the killed to be reaped, so call it once the case's first process was
// waited for, with the judge reaping the rest. When the end is not complete, end_case_group
// the group and make a new one.
GroupEnd ready_case_group(CaseGroup& group);

// The texts of /proc/self/mountinfo and /proc/self/cgroup, as the functions above parse them:
// pure, for the tests.

struct Mount {
  std::string root;         // the folder of the file system mounted, octal escapes undone
  std::string mount_point;  // octal escapes undone
  std::string type;         // "cgroup2", "cgroup", ...
  std::string options;      // the super block's, such as "rw,memory"
};
std::vector<Mount> parse_mountinfo(std::string_view text);

struct Membership {
  std::string controllers;  // "memory", "cpu,cpuacct", "name=systemd"; empty for v2's line
  std::string path;         // the group's path in its hierarchy, such as "/user.slice"
};
std::vector<Membership> parse_proc_cgroup(std::string_view text);

// The folder of the judge's own group: in the cgroup2 hierarchy, or in the v1 hierarchy of
// `controller`. Empty when there is none or it lies outside what is mounted.
std::string own_v2_folder(std::string_view mountinfo, std::string_view proc_cgroup);
std::string own_v1_folder(std::string_view mountinfo, std::string_view proc_cgroup,
                          std::string_view controller);

// The number after `key` in a "key value" text such as memory.events; 0 when absent.
std::uint64_t event_count(std::string_view text, std::string_view key);

}  // namespace pascals::judge
