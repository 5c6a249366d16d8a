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
  std::string errors;             // the first 64 KiB of standard error
  double seconds = 0;             // from the start to the end
  std::string waiting;            // time_limit: what it was waiting at, for people
  std::string limit_passed;       // for people: the bound it passed ("the memory limit of ...")
  int start_error = 0;            // not_started: the system's error number
};

// How a run's standard input goes on after what is typed.
enum class InputEnd : std::uint8_t {
  stays_open,  // a program that reads on waits
  closed,      // the program reads the end of the data: a source typed after an empty name
};

// Runs `launch` with `input` written to its standard input, which then stays open or is closed
// as `end` says; in `group` (one made and not ended) unless it is null. The group is readied for
// the next run afterwards, or ended when it cannot be: its folders are then empty.
ProgramRun run_program(const Launch& launch, std::string_view input, const RunLimits& limits,
                       CaseGroup* group = nullptr, InputEnd end = InputEnd::stays_open);

// The system's error number when `command` (its absolute path first) cannot be started in
// `folder`, or 0; a program that starts is killed at once.
int start_error(const std::vector<std::string>& command, const std::string& folder);

// "1024 MiB": a bound in bytes for people.
std::string mebibytes(std::uint64_t bytes);

// "SIGSEGV", or "signal N" for one without a name.
std::string signal_name(int signal);

}  // namespace pascals::judge
