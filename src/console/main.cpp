// pascals-scan: lists a source file line by line with the names of the symbols found on each.
#include "console/main_routine.h"
#include "platform/platform.h"

int main() {
  pascals::platform::ignore_write_signals();
  // Both records live for the whole run; the process ends without releasing them.
  static pascals::TextStreams io;
  static pascals::ScanState state;
  pascals::run_main_routine(io, state);
  pascals::platform::end_process(io.exit_status);
}
