#include "support/memory_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "driver/run_end.h"
#include "io/source_text.h"
#include "listing/listing.h"
#include "scanner/scanner.h"
#include "scanner/vocabulary.h"

namespace pascals::testing {

MemoryRun::MemoryRun(std::string_view source, std::string_view console_input)
    : source_handle_(memory_file(source)),
      output_handle_(memory_file({})),
      console_handle_(memory_file(console_input)) {
  io.console_output.system_handle = output_handle_;
  io.console_input.system_handle = console_handle_;
  attach_source(io.source, source_handle_);
  init_vocabulary(state);
}

MemoryRun::~MemoryRun() {
  close(source_handle_);
  close(output_handle_);
  close(console_handle_);
}

template <typename Step>
bool MemoryRun::run_step(Step step) {
  if (ended()) return false;
  step();
  if (!io.run_ended) return true;
  exit_status_ = io.exit_status;
  return false;
}

bool MemoryRun::scan() {
  return run_step([this] { scan_symbol(state, io); });
}

bool MemoryRun::next() {
  return run_step([this] { next_char(state, io); });
}

int MemoryRun::scan_to_end() {
  while (scan()) {
  }
  return exit_status_;
}

std::string MemoryRun::output() const {
  return memory_file_contents(output_handle_);
}

std::string scanned_names(std::string_view source) {
  MemoryRun run(source);
  EXPECT_EQ(run.scan_to_end(), 0);
  // Keep the output lines that follow listed lines, without their line ends.
  const std::string output = run.output();
  std::string names;
  bool first = true;
  bool after_listed_line = false;
  for (std::size_t start = 0; start < output.size();) {
    std::size_t end = output.find("\r\n", start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (after_listed_line) {
      if (!first) names += '|';
      names += line;
      first = false;
    }
    // A listed line is its number right-justified in width 5, two blanks and the text; a line
    // of names never has a digit in its fifth position.
    after_listed_line =
        line.size() >= 7 && line[4] >= '0' && line[4] <= '9' && line.compare(5, 2, "  ") == 0;
    start = end + 2;
  }
  return names;
}

}  // namespace pascals::testing
