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
#include "pascals/scan.h"
#include "symbols/json_lines.h"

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

// The system's code for an error number the scan gives, so that every cause is told in the
// system's words: the scan numbers some as the console program's report does.
int system_error_of(pascals::ScanStatus status) {
  switch (status) {
    case 3:
      return ENOTDIR;
    case 4:
      return EMFILE;
    case 5:
      return EACCES;
    case 36:
      return ENAMETOOLONG;
    case 162:
      return EIO;
    default:
      return status;  // 2 and 12 are the system's own
  }
}

// Standard output, collected in a block and written when the next line might not fit. The block
// is had at the first line, so that a run that writes nothing needs no memory; when memory is
// short, a smaller one does.
struct Output {
  char* block = nullptr;
  std::size_t block_size = 0;  // lines start within it; the last may go past by line_room
  std::size_t used = 0;
  std::size_t line_room = 0;  // the most a line may take
  int error = 0;              // the system's code for a failed write, or ENOMEM

  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  explicit Output(std::size_t most_per_line) : line_room(most_per_line) {}
  ~Output() { std::free(block); }

  void flush() {
    if (error == 0 && used != 0) {
      error = platform::write_all(platform::standard_output(), block, used);
    }
    used = 0;
  }
  // Where the next line goes; null once output has failed.
  char* line_start() {
    if (block == nullptr && error == 0) {
      for (const std::size_t size : {std::size_t{1} << 16, line_room}) {
        block = static_cast<char*>(std::malloc(size + line_room));
        block_size = size;
        if (block != nullptr) break;
      }
      if (block == nullptr) error = ENOMEM;
    }
    if (used > block_size) flush();
    return error == 0 ? block + used : nullptr;
  }
  void line_written(const char* end) { used = static_cast<std::size_t>(end - block); }
};

// Scans the source `name` names ("-": standard input) and writes its lines, each naming the file
// when `file` is not empty: 0, or the system's code for why it could not be read. The name is
// opened as it is given.
int scan_one(const char* name, std::string_view file, Output& output) {
  auto on_symbol = [&output, file](const pascals::SymbolRecord& record) {
    if (char* at = output.line_start()) output.line_written(write_symbol_line(at, record, file));
  };
  auto on_mark = [&output, file](const pascals::MarkRecord& record) {
    if (char* at = output.line_start()) output.line_written(write_mark_line(at, record, file));
  };
  std::pair<decltype(on_symbol)&, decltype(on_mark)&> callbacks(on_symbol, on_mark);
  const pascals::RecordHandlers handlers = pascals::record_handlers(callbacks);
  if (std::string_view(name) == "-") {
    return system_error_of(pascals::scan_handle(platform::standard_input(), handlers));
  }
  const platform::Opened opened = platform::open_for_reading(name);
  if (opened.handle == platform::no_handle) return opened.error;
  const int failed = system_error_of(pascals::scan_handle(opened.handle, handlers));
  platform::close_handle(opened.handle);
  return failed;
}

// Writes an answer to --help or --version: 0, or 1 with a message when it could not be written.
int answer(std::string_view text) {
  const int failed = platform::write_all(platform::standard_output(), text.data(), text.size());
  if (failed == 0) return 0;
  std::fprintf(stderr, "pascals-symbols: standard output: %s\n", std::strerror(failed));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_write_signals();  // a write that fails is reported, with status 1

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
      char version[64];
      const int length =
          std::snprintf(version, sizeof version, "pascals-symbols %s\n", PASCALS_VERSION);
      return answer(std::string_view(version, static_cast<std::size_t>(length)));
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

  Output output(pascals::max_line_size(name_each_line ? longest_name : 0));
  int status = 0;
  for (int i = 0; i < sources && output.error == 0; ++i) {
    const char* const name = file_count == 0 ? "-" : files[i];
    const int failed = scan_one(name, name_each_line ? name : std::string_view(), output);
    output.flush();
    if (failed != 0) {
      const char* shown = std::string_view(name) == "-" ? "standard input" : name;
      std::fprintf(stderr, "pascals-symbols: %s: %s\n", shown, std::strerror(failed));
      status = 1;
    }
  }
  if (output.error != 0) {
    std::fprintf(stderr, "pascals-symbols: standard output: %s\n", std::strerror(output.error));
    return 1;
  }
  return status;
}
