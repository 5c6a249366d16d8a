// pascals-symbols: the symbols and error marks of Pascal-S sources as JSON Lines.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "driver/scan_handle.h"
#include "io/platform.h"
#include "io/source_text.h"
#include "io/system_error.h"
#include "pascals/scan.h"
#include "symbols/json_lines.h"
#include "symbols/output_block.h"

namespace {

namespace platform = pascals::platform;

constexpr std::string_view usage_text =
    "Usage: pascals-symbols [FILE...]\n"
    "Writes one JSON object per line for every symbol and every error mark of each Pascal-S\n"
    "source FILE, in the order its listing shows them. With no FILE, or when FILE is -,\n"
    "reads standard input. With more than one FILE, each object names its file.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every source was scanned, 1 when one could not be read or the\n"
    "output could not be written, 2 for a wrong option.\n";

// Scans the source `name` names ("-": standard input) and writes its lines, each naming the file
// when `file` is not empty: 0, or the system's code for why it could not be read. The name is
// opened as it is given; a directory is refused.
int scan_one(const char* name, std::string_view file, pascals::OutputBlock& output) {
  auto on_symbol = [&output, file](const pascals::SymbolRecord& record) {
    output.line_written(write_symbol_line(output.line_start(), record, file));
  };
  auto on_mark = [&output, file](const pascals::MarkRecord& record) {
    output.line_written(write_mark_line(output.line_start(), record, file));
  };
  std::pair<decltype(on_symbol)&, decltype(on_mark)&> callbacks(on_symbol, on_mark);
  const pascals::RecordHandlers handlers = pascals::record_handlers(callbacks);
  if (std::string_view(name) == "-") {
    return pascals::system_error_code(pascals::scan_handle(platform::standard_input(), handlers));
  }
  const pascals::OpenedFile opened = pascals::open_file(name);
  if (opened.handle == platform::no_handle) return opened.directory ? EISDIR : opened.error;
  const int failed = pascals::system_error_code(pascals::scan_handle(opened.handle, handlers));
  platform::close_handle(opened.handle);
  return failed;
}

// Writes an answer to --help or --version: 0; a failed write ends the program as a line's does.
int answer(std::string_view text) {
  const int failed = platform::write_all(platform::standard_output(), text.data(), text.size());
  if (failed != 0) pascals::OutputBlock::fail(failed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_write_signals();  // a failed write ends the run with status 1, not a signal

  // The file arguments are gathered at the front of argv, in order.
  char** const files = argv + 1;
  int file_count = 0;
  std::size_t longest_name = 0;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!options_end && argument == "--") {
      options_end = true;
    } else if (!options_end && argument == "--help") {
      return answer(usage_text);
    } else if (!options_end && argument == "--version") {
      return answer("pascals-symbols " PASCALS_VERSION "\n");
    } else if (!options_end && argument.size() > 1 && argument[0] == '-') {
      std::fprintf(stderr, "pascals-symbols: unknown option '%s'\n%s", argv[i],
                   "Try 'pascals-symbols --help' for more information.\n");
      return 2;
    } else {
      files[file_count++] = argv[i];
      longest_name = std::max(longest_name, argument.size());
    }
  }
  const bool name_each_line = file_count > 1;
  const int sources = file_count == 0 ? 1 : file_count;

  pascals::OutputBlock output(pascals::max_line_size(name_each_line ? longest_name : 0));
  int status = 0;
  for (int i = 0; i < sources; ++i) {
    const char* const name = file_count == 0 ? "-" : files[i];
    const int failed = scan_one(name, name_each_line ? name : std::string_view(), output);
    output.flush();
    if (failed != 0) {
      const char* shown = std::string_view(name) == "-" ? "standard input" : name;
      std::fprintf(stderr, "pascals-symbols: %s: %s\n", shown, std::strerror(failed));
      status = 1;
    }
  }
  return status;
}
