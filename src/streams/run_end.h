#pragma once

#include <cstdint>

#include "streams/text_output.h"
#include "streams/text_streams.h"

// The two ways a run ends: finish_run after the last source line, and fail_run after a failed
// console or file statement. Both note the end and its exit status in the streams' record and
// return: nothing more is read or written, every loop of the line reader and the scanner stops
// at the end, and the scanner's work in progress is abandoned. Ending needs no memory. What a
// program does beyond that (the console program's last line and its report) is its RunEnding.
namespace pascals {

// What a program does as its run ends, given to the run in its streams' record (TextStreams's
// `ending`); a run without one, as the library's, just ends.
struct RunEnding {
  // At the end of the source, before the end is noted; it may fail a statement of its own.
  void (*at_source_end)(TextStreams& io);
  // After a failed statement, once the end is noted: `failed_call` is the return address into
  // the function of the failed statement, where the chain of its callers starts.
  void (*after_failure)(TextStreams& io, std::uint16_t number, std::uint32_t place,
                        std::uintptr_t failed_call);
};

// Notes that the run has ended with `status`; only the first end counts.
inline void end_run(TextStreams& io, int status) {
  if (io.run_ended) return;
  io.run_ended = true;
  io.exit_status = status;
}

// A stable identification of a statement of the program, from its file and line.
std::uint32_t statement_place(const char* file, std::uint32_t line);

// Ends the run with exit status `number` after the statement at `place` failed, and hands it to
// the program's ending. io_error stays set. Does nothing once the run has ended.
void fail_run(TextStreams& io, std::uint16_t number, std::uint32_t place);

// Follows every statement that reads, writes or opens: a failed one ends the run. The place
// reported is the caller's.
inline void check_io(TextStreams& io, const char* file = __builtin_FILE(),
                     std::uint32_t line = __builtin_LINE()) {
  if (io.io_error != 0) [[unlikely]] {
    fail_run(io, io.io_error, statement_place(file, line));
  }
}

// check_io, then whether the run goes on.
inline bool checked(TextStreams& io, const char* file = __builtin_FILE(),
                    std::uint32_t line = __builtin_LINE()) {
  check_io(io, file, line);
  return !io.run_ended;
}

// Ends an output statement: hands it to the system and checks it.
inline void end_checked_statement(TextStreams& io, const char* file = __builtin_FILE(),
                                  std::uint32_t line = __builtin_LINE()) {
  end_statement(io);
  check_io(io, file, line);
}

// Ends the run at the end of the source with status 0, after the program's ending has had its
// say.
void finish_run(TextStreams& io);

}  // namespace pascals
