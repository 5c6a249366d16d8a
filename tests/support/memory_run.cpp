/*
 * Runs the scanner over memory files and turns what it finds into text that tests can compare. The
 * constructor connects three handles to the streams and then starts the listing. Both scan and
 * next go through run_step, which records the exit status once the streams report an ended run;
 * after that neither does further work. found_symbols stands apart and scans its text directly,
 * without a MemoryRun.
 */
#include "support/memory_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "console/console_ending.h"
#include "listing/listing.h"
#include "pascals/scan.h"
#include "scanner/scanner.h"
#include "scanner/vocabulary.h"
#include "streams/source_text.h"
#include "support/record_notation.h"

namespace pascals::testing {

MemoryRun::MemoryRun(std::string_view source, std::string_view console_input)
    : source_handle_(memory_file(source)),
      output_handle_(memory_file({})),
      console_handle_(memory_file(console_input)) {
  io.ending = &console_ending;
  io.console_output.system_handle = output_handle_;
  io.console_input.system_handle = console_handle_;
  attach_source(io.source, source_handle_);
  start_listing(state);
  state.found.wanted = true;
}

MemoryRun::~MemoryRun() {
  close(source_handle_);
  close(output_handle_);
  close(console_handle_);
}

template <typename Step>
bool MemoryRun::run_step(Step step) {
  // Once a status of zero or more is recorded, the step is not called again, so the first status
  // stays.
  if (ended()) return false;
  step();
  if (!io.run_ended) return true;
  exit_status_ = io.exit_status;
  return false;
}

bool MemoryRun::scan() {
  return run_step([this] {
    run_scan(state, io, [this](FoundRecords& found) {
      take_found(found, [this](const auto& record) { records.push_back(record_text(record)); });
      return !found.has_symbol;  // a comment or an illegal character only: on to the symbol
    });
  });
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

std::string found_symbols(std::string_view source) {
  struct Found {
    std::string text;
    std::int32_t line = 0;
    void add(std::int32_t on_line, std::string_view token) {
      if (!text.empty() && on_line == line) text += ' ';
      text.append(static_cast<std::size_t>(on_line - line), '|');
      text += token;
      line = on_line;
    }
  } found;
  const ScanStatus status = scan_text(
      source,
      [&found](const SymbolRecord& symbol) {
        found.add(symbol.last.line, symbol_name_text(symbol.symbol));
      },
      [&found](const MarkRecord& mark) {
        if (mark.shown) found.add(mark.place.line, "^" + std::to_string(mark.number));
      });
  EXPECT_TRUE(status.ok()) << status_message(status);
  return found.text;
}

}  // namespace pascals::testing
