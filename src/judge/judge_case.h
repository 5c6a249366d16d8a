#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cases/cases.h"
#include "comparison/comparison.h"
#include "judge/case_group.h"
#include "judge/sandbox.h"

// One case judged: its folder made, the program run in it, the output compared with what the
// console program gives, the verdict, every difference and its faults; a source shrunk to a
// smaller one that still shows a fault.
namespace pascals::judge {

// Runs and seconds the shrinker may spend on one fault.
inline constexpr int shrink_runs = 150;
inline constexpr double shrink_seconds = 30;

struct JudgeSettings {
  std::vector<std::string> command;  // the program's absolute path, then its arguments
  Sandbox sandbox;
  double seconds = 10;
  std::optional<std::size_t> output_limit;  // none: 4 x the expected output + 64 KiB
  std::uint64_t memory_bytes = 1024ULL << 20;
  int processes = 256;
  GroupRoot groups;                     // where each run's cgroup is made; kind none for none
  bool standard_error_allowed = false;  // writing to standard error is no fault
};

struct CaseResult {
  std::string name;
  comparison::Verdict verdict = comparison::Verdict::accepted;
  int expected_status = 0;
  int status = -1;  // the exit status, -1 when it did not exit by itself
  int signal = 0;   // the signal that ended it, 0 for none
  double seconds = 0;
  // Every difference, in output order, then the dialogue's: the final Enter not waited for,
  // standard error written to. None when it agrees.
  comparison::Comparison comparison;
  std::vector<comparison::Fault> faults;  // of the differences, each once, in their order
  std::string explanation;       // for people, every byte already safe to show; empty when accepted
  std::size_t source_bytes = 0;  // the size of the case's source
};

// One of the judgings that run at once: its number, from 0, and its cgroup, made at its first
// case and readied between cases.
struct Worker {
  int index = 0;
  CaseGroup group;      // kind none until made, or where none can be had
  int groups_made = 0;  // a group that could not be readied is ended, and another made
};

CaseResult judge_case(const cases::Case& c, const JudgeSettings& settings, Worker& worker);

// The result of a case not run: the program met the time limit `time_limits` times.
CaseResult skipped_case(const cases::Case& c, int time_limits);

// The smallest source found from `c`'s that still shows `fault`.
std::string shrink_for_fault(const cases::Case& c, comparison::Fault fault,
                             const JudgeSettings& settings, Worker& worker);

// Ends the worker's cgroup: once it judges no more.
void end_worker(Worker& worker);

// For the reports: each bound and what holds it ("memory 1024 MiB for each case (cgroup v1),
// ...").
std::string bounds_shown(const JudgeSettings& settings);

}  // namespace pascals::judge
