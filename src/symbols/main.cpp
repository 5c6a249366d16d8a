// pascals-symbols: the symbols and error marks of Pascal-S sources as JSON Lines.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pascals/scan.h"
#include "symbols/json_lines.h"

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

// Why a source could not be scanned, from the error number the scan gives.
std::string cause_of(int status) {
  switch (status) {
    case 2:
      return "no such file";
    case 3:
      return "a directory on its path does not exist";
    case 5:
      return "access refused, or it is a directory";
    case 162:
      return "input/output error";
    default:
      return std::strerror(status);
  }
}

// Standard output, written in large blocks; a failed write is remembered.
struct Output {
  std::string pending;
  bool failed = false;

  void flush() {
    std::size_t done = 0;
    while (!failed && done < pending.size()) {
      const ssize_t count = ::write(STDOUT_FILENO, pending.data() + done, pending.size() - done);
      if (count > 0) {
        done += static_cast<std::size_t>(count);
      } else if (count < 0 && errno != EINTR) {
        failed = true;
      }
    }
    pending.clear();
  }
  void flush_if_full() {
    if (pending.size() >= 1 << 16) flush();
  }
};

struct Collector {
  Output& output;
  std::string_view file;  // named in each line, when several are scanned
};

int read_standard_input(std::string& bytes) {
  char block[1 << 16];
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, block, sizeof block);
    if (count == 0) return 0;
    if (count > 0) {
      bytes.append(block, static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

// Scans one source and writes its lines: 0, or the error number of the failure.
int scan_one(const std::string& name, bool name_each_line, Output& output) {
  Collector collector{output, name_each_line ? std::string_view(name) : std::string_view()};
  auto on_symbol = [&collector](const pascals::SymbolRecord& record) {
    pascals::append_symbol_line(collector.output.pending, record, collector.file);
    collector.output.flush_if_full();
  };
  auto on_mark = [&collector](const pascals::MarkRecord& record) {
    pascals::append_mark_line(collector.output.pending, record, collector.file);
    collector.output.flush_if_full();
  };
  if (name != "-") return pascals::scan_file(name.c_str(), on_symbol, on_mark);
  std::string bytes;
  if (const int failed = read_standard_input(bytes)) return failed;
  return pascals::scan_text(bytes, on_symbol, on_mark);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!options_end && argument == "--") {
      options_end = true;
    } else if (!options_end && argument == "--help") {
      std::fwrite(usage_text.data(), 1, usage_text.size(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    } else if (!options_end && argument == "--version") {
      std::printf("pascals-symbols %s\n", PASCALS_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    } else if (!options_end && argument.size() > 1 && argument[0] == '-') {
      std::fprintf(stderr, "pascals-symbols: unknown option '%s'\n%s", argv[i],
                   "Try 'pascals-symbols --help' for more information.\n");
      return 2;
    } else {
      names.emplace_back(argument);
    }
  }
  if (names.empty()) names.emplace_back("-");

  Output output;
  int status = 0;
  for (const std::string& name : names) {
    const int failed = scan_one(name, names.size() > 1, output);
    output.flush();
    if (failed != 0) {
      const char* shown = name == "-" ? "standard input" : name.c_str();
      std::fprintf(stderr, "pascals-symbols: %s: %s\n", shown, cause_of(failed).c_str());
      status = 1;
    }
    if (output.failed) break;
  }
  if (output.failed) {
    std::fprintf(stderr, "pascals-symbols: standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}
