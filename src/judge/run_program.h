#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "judge/case_group.h"

// One run of the program under test in a folder of its own: its standard input fed and kept
// open, its output gathered up to a limit, its time, memory and files limited, and every process
// it started killed when it ends.
namespace pascals::judge {

// The memory and process bounds hold for all of a run's processes together in a cgroup where the
// run is given one; else memory is bounded for each process, and processes by the count of a
// launch's own user.
struct RunLimits {
  double seconds = 10;                                  // wall-clock time from the start
  std::size_t output_bytes = std::size_t{64} * 1024;    // standard output beyond this stops the run
  std::uint64_t memory_bytes = 1024ULL << 20;           // memory in use, not reserved; 0: none
  int processes = 256;                                  // processes and threads; 0: none
  std::uint64_t write_bytes = std::uint64_t{64} << 20;  // the size of each file it writes
};

struct Launch;

// The bytes of standard error a run keeps.
inline constexpr std::size_t kept_standard_error = std::size_t{64} * 1024;

// What is typed at the program's standard input, as a person at the console types it.
struct Dialogue {
  std::string typed;      // at once: the name and Enter, and a source read from standard input
  bool then_end = false;  // standard input is closed after `typed`: that source ends there
  // The final Enter is typed once the output holds `closing` and the program waits to read;
  // empty: it is never typed.
  std::string_view closing;
};

enum class FinalEnter : std::uint8_t {
  not_typed,  // never typed: the closing text was not written, or the program ended first
  unread,     // typed, and still unread when the program ended
  read,       // typed and read
};

enum class RunEnd : std::uint8_t {
  exited,        // it ended by itself with an exit status
  signaled,      // a signal ended it
  time_limit,    // killed when the time ran out
  output_limit,  // killed when its output passed the limit
  not_started,   // the program could not be started at all
};

struct ProgramRun {
  RunEnd end = RunEnd::not_started;
  int status = -1;                // the exit status (exited)
  int signal = 0;                 // the signal that ended it (signaled)
  bool signal_as_status = false;  // the sandbox gave the signal as exit status 128 + signal
  std::string output;             // standard output, up to the limit and a little past it
  std::string errors;             // the first kept_standard_error bytes of standard error
  double seconds = 0;             // from the start to the end
  FinalEnter final_enter = FinalEnter::not_typed;
  std::string waiting;       // time_limit: what it was waiting at, for people
  std::string limit_passed;  // for people: the bound it passed ("the memory limit of ...")
  int start_error = 0;       // not_started: the system's error number
};

// Runs `launch` with `dialogue` typed at its standard input, which then stays open unless the
// dialogue ends it; in `group` (one made and not ended) unless it is null. The group is readied
// for the next run afterwards, or ended when it cannot be: its folders are then empty.
ProgramRun run_program(const Launch& launch, const Dialogue& dialogue, const RunLimits& limits,
                       CaseGroup* group = nullptr);

// The system's error number when `command` (its absolute path first) cannot be started in
// `folder`, or 0; a program that starts is killed at once.
int start_error(const std::vector<std::string>& command, const std::string& folder);

// "1024 MiB": a bound in bytes for people.
std::string mebibytes(std::uint64_t bytes);

// "SIGSEGV", or "signal N" for one without a name.
std::string signal_name(int signal);

}  // namespace pascals::judge
