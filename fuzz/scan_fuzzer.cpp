// Feeds arbitrary bytes as the source through the real line reader and scanner, and checks what
// must hold for every input: the run ends normally, every source line is listed exactly once as
// the line-end, tab and control-character rules say, and the lines under them hold only symbol
// names and well-formed error marks.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/main_routine.h"
#include "driver/run_end.h"
#include "io/source_text.h"
#include "scanner/vocabulary.h"
#include "support/memory_file.h"

namespace {

using namespace pascals;

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

// The source's lines as they must be listed: any of CR LF, CR and LF ends a line, a Ctrl-Z at
// the start of a line or the end of the data ends the source, tabs expand to the next position
// 8k + 1 and other control characters are dropped.
std::vector<std::string> expected_lines(std::string_view source) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < source.size() && source[at] != '\x1a') {
    std::string line;
    for (; at < source.size() && source[at] != '\r' && source[at] != '\n'; ++at) {
      const auto c = static_cast<unsigned char>(source[at]);
      if (c >= 32) {
        line += static_cast<char>(c);
      } else if (c == '\t') {
        do line += ' ';
        while (line.size() % 8 != 1);
      }
    }
    if (at < source.size() && source[at] == '\r') {
      ++at;
      if (at < source.size() && source[at] == '\n') ++at;
    } else if (at < source.size() && source[at] == '\n') {
      ++at;
    }
    lines.push_back(line);
  }
  return lines;
}

bool is_symbol_name(std::string_view text) {
  return std::any_of(symbol_names.begin(), symbol_names.end(), [text](const SymbolName& name) {
    const auto end = std::find(name.begin(), name.end(), '\0');
    return text == std::string_view(name.data(), static_cast<std::size_t>(end - name.begin()));
  });
}

// A line under a listed line: names each followed by a blank, " ****" opening the marks, and
// marks of one or more blanks, a caret and the number 21, 24 or 38. Returns whether it has marks.
bool check_names_line(std::string_view line) {
  bool marks = false;
  for (std::size_t at = 0; at < line.size();) {
    if (line.substr(at, 5) == " ****") {
      require(!marks, "marks open once a line");
      marks = true;
      at += 5;
    } else if (line[at] == ' ') {
      require(marks, "a caret follows the opening of the marks");
      while (at < line.size() && line[at] == ' ') ++at;
      const std::string_view mark = line.substr(at, 3);
      require(mark == "^21" || mark == "^24" || mark == "^38",
              "a mark is a caret and 21, 24 or 38");
      at += 3;
    } else {
      const std::size_t blank = line.find(' ', at);
      require(blank != std::string_view::npos, "a name is followed by a blank");
      require(is_symbol_name(line.substr(at, blank - at)), "every name written is a symbol name");
      at = blank + 1;
    }
  }
  return marks;
}

std::vector<std::string_view> output_lines(std::string_view output) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start <= output.size();) {
    const std::size_t end = output.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(output.substr(start));
      break;
    }
    lines.push_back(output.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string listed(std::size_t number, const std::string& text) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%5zu  ", number);
  return prefix + text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int source = testing::memory_file(bytes);
  const int output = testing::memory_file({});
  const int console = testing::memory_file({});
  static TextStreams io;  // reused: it holds no heap state of its own
  io = TextStreams{};
  ScanState state;  // its line store is released after each input
  io.console_output.system_handle = output;
  io.console_input.system_handle = console;
  attach_source(io.source, source);
  scan_source(state, io);
  require(io.run_ended && io.exit_status == 0, "the run ends normally");
  const std::string written = testing::memory_file_contents(output);
  close(source);
  close(output);
  close(console);

  constexpr std::string_view closing = "\r\n Source completed\r\n";
  require(written.size() >= closing.size() &&
              written.compare(written.size() - closing.size(), closing.size(), closing) == 0,
          "the output ends with the closing message");
  const std::vector<std::string_view> lines = output_lines(written);
  const std::vector<std::string> expected = expected_lines(bytes);
  require(lines.front().empty(), "the listing begins with a line end");
  std::size_t at = 1;
  for (std::size_t n = 0; n < expected.size(); ++n) {
    require(at + 1 < lines.size() && lines[at] == listed(n, expected[n]),
            "every source line is listed, in order, as it must be");
    const bool marks = check_names_line(lines[at + 1]);
    at += 2;
    if (marks && n + 1 < expected.size()) {
      require(lines[at].empty(), "an empty line follows a line with marks");
      ++at;
    }
  }
  require(at + 2 == lines.size() && lines[at] == " Source completed",
          "nothing but the closing message follows the last line");
  return 0;
}
