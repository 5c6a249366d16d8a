#pragma once

#include <cstdint>

#include "io/console_output.h"
#include "io/text_streams.h"
#include "state/hot_path.h"

// The two ways a run ends: finish_run after the last source line, and fail_run after a failed
// console or file statement. Both throw RunEnded, so that the scanner's work in progress is
// abandoned; the program's entry then ends the process with its exit status.
namespace pascals {

struct RunEnded {
  int exit_status;
};

// A stable identification of a statement of the program, from its file and line.
std::uint32_t statement_place(const char* file, std::uint32_t line);

// Writes the run-time error report for error `number` at `place` and ends the run with exit
// status `number`.
[[noreturn]] void fail_run(TextStreams& io, std::uint16_t number, std::uint32_t place);

// Follows every statement that reads, writes or opens: a failed one ends the run. The place
// reported is the caller's.
PASCALS_HOT_PATH void check_io(TextStreams& io, const char* file = __builtin_FILE(),
                               std::uint32_t line = __builtin_LINE()) {
  if (io.io_error != 0) [[unlikely]] {
    const std::uint16_t number = io.io_error;
    io.io_error = 0;
    fail_run(io, number, statement_place(file, line));
  }
}

// Ends an output statement: hands it to the system and checks it.
PASCALS_HOT_PATH void end_checked_statement(TextStreams& io, const char* file = __builtin_FILE(),
                                            std::uint32_t line = __builtin_LINE()) {
  end_statement(io);
  check_io(io, file, line);
}

// Reads and discards one console line (the user presses Enter), then ends the run with status 0.
[[noreturn]] void finish_run(TextStreams& io);

}  // namespace pascals
