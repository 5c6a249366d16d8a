#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "judge/sandbox.h"

// The command line of pascals-judge: [OPTIONS] [--] COMMAND [ARG...].
namespace pascals::judge {

struct Options {
  std::vector<std::string> case_folders;  // --cases, in order
  std::optional<int> generate;            // --generate N
  std::uint64_t seed = 1;
  std::string keep;  // --keep DIR, empty for none
  double time_limit = 10;
  std::optional<std::size_t> output_limit;
  std::uint64_t memory_mb = 1024;
  int process_limit = 256;
  std::uint64_t write_mb = 64;
  int jobs = 0;  // 0: the processors this process may use
  SandboxMode sandbox = SandboxMode::automatic;
  bool shrink = false;
  bool error_cases = true;              // off with --no-error-cases
  bool standard_error_allowed = false;  // --allow-standard-error
  int max_time_limits = 3;              // 0: every case is run
  int cases_shown = 3;                  // the text report's failed cases for each fault
  std::string name;                     // --name; empty: the command's folder's name
  std::string json, junit, gradescope;  // report files, empty for none
  std::string gradescope_visibility;    // empty: Gradescope's own default
  std::vector<std::string> command;     // COMMAND and its arguments
};

enum class Request : std::uint8_t { judge, help, version, usage_error };

struct ParsedOptions {
  Request request = Request::judge;
  Options options;
  std::string error;  // usage_error: one line, without the program's name
};

ParsedOptions parse_options(const std::vector<std::string_view>& arguments);

// The answer to --help.
std::string usage_text();

// `text` as a whole number in [low, high], or nothing: the options' one way to read a count.
std::optional<long long> whole_number(std::string_view text, long long low, long long high);

}  // namespace pascals::judge
