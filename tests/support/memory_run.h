#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/scan_state.h"
#include "streams/text_streams.h"
#include "support/memory_file.h"

namespace pascals::testing {

// A run on an in-memory source: the source, the console input and standard output are
// anonymous memory files, so the real reading and writing code runs unchanged.
class MemoryRun {
 public:
  explicit MemoryRun(std::string_view source, std::string_view console_input = {});
  ~MemoryRun();
  MemoryRun(const MemoryRun&) = delete;
  MemoryRun& operator=(const MemoryRun&) = delete;

  // Scans one symbol, and the comments and illegal characters before it; false when the run
  // ended instead.
  bool scan();
  // Scans until the run ends and returns its exit status.
  int scan_to_end();
  // Delivers one character through the line reader; false when the run ended instead.
  bool next();

  // Everything written to standard output so far.
  std::string output() const;
  bool ended() const { return exit_status_ >= 0; }
  int exit_status() const { return exit_status_; }

  TextStreams io;
  ScanState state;
  // The records found so far, as record_text writes them.
  std::vector<std::string> records;

 private:
  template <typename Step>
  bool run_step(Step step);

  int source_handle_;
  int output_handle_;
  int console_handle_;
  int exit_status_ = -1;
};

// What the scanner finds in a source, from its records: the names of its symbols and the shown
// marks ("^24"), separated by a blank, with a '|' for every line between one and the next.
std::string found_symbols(std::string_view source);

}  // namespace pascals::testing
