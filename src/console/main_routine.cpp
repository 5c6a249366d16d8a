/*
 * Holds the console dialogue in its fixed order: banner, prompt, name, opening, scan. Everything
 * passes through io, whose run_ended flag decides after the opening whether there is a source to
 * scan.
 */
#include "console/main_routine.h"

#include <algorithm>
#include <string_view>

#include "console/console_ending.h"
#include "console/console_input.h"
#include "console/open_source.h"
#include "pascals/listing_form.h"
#include "scanner/scanner.h"
#include "streams/run_end.h"
#include "streams/text_output.h"

namespace pascals {

// A call of its own, so that a report's chain of calls ends with it.
[[gnu::noinline]] void run_main_routine(TextStreams& io, ScanState& state) {
  io.ending = &console_ending;
  write_line_end(io);
  end_checked_statement(io);
  write_text(io, banner);
  write_line_end(io);
  end_checked_statement(io);
  write_text(io, prompt);
  end_checked_statement(io);

  SourceName source_name{};
  read_source_name(io, source_name);
  // The name reader stops after 20 characters or before the line end, so the rest of the line
  // still has to go.
  discard_console_line(io);
  check_io(io);

  const auto name_end = std::find(source_name.begin(), source_name.end(), '\0');
  open_source(io, std::string_view(source_name.data(),
                                   static_cast<std::size_t>(name_end - source_name.begin())));
  check_io(io);
  if (io.run_ended) return;

  scan_source(state, io);
}

}  // namespace pascals
