// pascals-symbols: the symbols and error marks of Pascal-S sources as JSON Lines.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "json_lines/json_lines.h"
#include "json_lines/output_block.h"
#include "pascals/scan.h"

namespace {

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

// Whether the source `name` names ("-": standard input) is the regular file that standard output
// writes to: its lines would be read back as source without end.
bool is_output_file(const char* name) {
  struct stat output {};
  struct stat input {};
  if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode)) return false;
  const bool found = std::string_view(name) == "-" ? ::fstat(STDIN_FILENO, &input) == 0
                                                   : ::stat(name, &input) == 0;
  return found && input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

// Scans the source `name` names ("-": standard input) and writes its lines, each naming the file
// when `file` is not empty, and returns the scan's status. The name is opened as it is given; a
// directory is refused.
pascals::ScanStatus scan_one(const char* name, std::string_view file,
                             pascals::OutputBlock& output) {
  auto on_symbol = [&output, file](const pascals::SymbolRecord& record) {
    output.line_written(write_symbol_line(output.line_start(), record, file));
  };
  auto on_mark = [&output, file](const pascals::MarkRecord& record) {
    output.line_written(write_mark_line(output.line_start(), record, file));
  };
  return std::string_view(name) == "-" ? pascals::scan_descriptor(STDIN_FILENO, on_symbol, on_mark)
                                       : pascals::scan_file(name, on_symbol, on_mark);
}

// Writes an answer to --help or --version: 0; a failed write ends the program as a line's does.
int answer(std::string_view text) {
  if (const int failed = pascals::write_to_output(text.data(), text.size())) {
    pascals::OutputBlock::fail(failed);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A failed write, to a closed pipe or past the file-size limit, ends the run with status 1, not
  // with a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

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
    const char* shown = std::string_view(name) == "-" ? "standard input" : name;
    if (is_output_file(name)) {
      std::fprintf(stderr, "pascals-symbols: %s: input file is output file\n", shown);
      status = 1;
      continue;
    }
    const pascals::ScanStatus scanned =
        scan_one(name, name_each_line ? name : std::string_view(), output);
    output.flush();
    if (!scanned.ok()) {
      const std::string_view cause = scanned.system_error != 0
                                         ? std::strerror(scanned.system_error)
                                         : pascals::status_text(scanned.number);
      std::fprintf(stderr, "pascals-symbols: %s: %.*s\n", shown, static_cast<int>(cause.size()),
                   cause.data());
      status = 1;
    }
  }
  return status;
}
