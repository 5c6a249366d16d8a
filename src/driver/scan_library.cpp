// The in-process scan: a run without a console, its output to the caller's string or nowhere.
#include <cerrno>
#include <cstring>

#include "driver/scan_handle.h"
#include "driver/scan_parts.h"
#include "io/source_text.h"
#include "io/text_streams.h"
#include "pascals/scan.h"
#include "scanner/scanner.h"
#include "state/scan_state.h"

namespace pascals {

namespace {

// Each scan builds its own streams and scanner state, so parts scanned on different threads share
// neither.
struct InProcessRun {
  TextStreams io;
  ScanState state;

  InProcessRun(const RecordHandlers& handlers, std::string* listing) {
    // Without a console, fail_run ends the run with no report and finish_run does not wait for a
    // line.
    io.has_console = false;
    io.console_input.system_handle = platform::no_handle;
    io.console_output.target = listing != nullptr ? OutputTarget::memory : OutputTarget::none;
    io.console_output.memory = listing;
    state.records = handlers;
  }

  ScanStatus scan() {
    scan_source(state, io);
    return io.exit_status;
  }
};

}  // namespace

PartEnd scan_part(std::string_view source, std::int64_t start, std::int64_t stop,
                  const RecordHandlers& handlers, const std::atomic<bool>* abandoned) {
  InProcessRun run(handlers, nullptr);
  // The text runs on to the source's end, not just to `stop`, because a comment or string still
  // open at `stop` has to be read through.
  attach_memory_source(run.io.source, source.substr(static_cast<std::size_t>(start)));
  // Makes offsets count from the whole source: with `start` 1000, the part's sixth byte is at
  // 1005. The stop, the next part's start and the log's text lookups are all in these terms.
  run.io.source.stream.buffer_offset = start;
  run.state.stop_offset = stop;
  run.state.abandoned = abandoned;
  const ScanStatus status = run.scan();
  return {status, run.state.reached_stop, source_offset(run.io.source), run.state.line_number};
}

ScanStatus scan_text(std::string_view source, const RecordHandlers& handlers,
                     std::string* listing) {
  // scan_part passes no listing, so a scan that wants one is done as a single run in order.
  if (listing == nullptr) return scan_in_parts(source, handlers);
  InProcessRun run(handlers, listing);
  attach_memory_source(run.io.source, source);
  return run.scan();
}

ScanStatus scan_handle(platform::Handle handle, const RecordHandlers& handlers,
                       std::string* listing) {
  InProcessRun run(handlers, listing);
  attach_source(run.io.source, handle);
  return run.scan();
}

ScanStatus scan_file(const char* path, const RecordHandlers& handlers, std::string* listing) {
  const std::size_t length = std::strlen(path);
  if (length > static_cast<std::size_t>(max_source_name)) return ENAMETOOLONG;
  if (length == 0) return ENOENT;  // an empty name would be standard input
  InProcessRun run(handlers, listing);
  open_source(run.io, std::string_view(path, length));
  // A failed open returns here before scanning starts, so no record has been handed over.
  if (run.io.io_error != 0) return run.io.io_error;
  const ScanStatus status = run.scan();
  platform::close_handle(run.io.source.stream.system_handle);
  return status;
}

}  // namespace pascals
