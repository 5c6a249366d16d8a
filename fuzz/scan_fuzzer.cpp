// Feeds arbitrary bytes as the source through the real line reader and scanner, and checks what
// must hold for every input: the run ends normally, every source line is listed exactly once as
// the line-end, tab and control-character rules say, and the lines under them hold only symbol
// names and well-formed error marks. The records are checked too: in source order, inside the
// source, never overlapping, on the characters the listing shows where they say, with the names
// the listing prints; the library's listing of the bytes is the console program's; and the
// records of the bytes scanned in parts on threads are those of one scan.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/scan_parts.h"
#include "streams/source_text.h"
#include "pascals/scan.h"
#include "scanner/scanner.h"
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
// marks of one or more blanks, a caret and the number 21, 24 or 38. Returns whether it has marks;
// the names and marks it holds are added to `found`, a blank after each.
bool check_names_line(std::string_view line, std::string& found) {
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
      found.append(mark).append(" ");
      at += 3;
    } else {
      const std::size_t blank = line.find(' ', at);
      require(blank != std::string_view::npos, "a name is followed by a blank");
      require(is_symbol_name(line.substr(at, blank - at)), "every name written is a symbol name");
      found.append(line.substr(at, blank - at + 1));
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

// The records of a scan, as the library hands them over.
struct Records {
  std::vector<SymbolRecord> symbols;
  std::vector<MarkRecord> marks;
  std::vector<bool> order;         // true for a symbol, false for a mark, in the order handed over
  std::vector<std::string> texts;  // each symbol's, which its record shows only during the call
};

// What each listed line shows under it, from the records: names and shown marks, a blank after
// each.
std::vector<std::string> found_per_line(const Records& records, std::size_t lines) {
  std::vector<std::string> found(lines);
  std::size_t symbol = 0;
  std::size_t mark = 0;
  for (const bool is_symbol : records.order) {
    if (is_symbol) {
      const SymbolRecord& r = records.symbols[symbol++];
      found.at(static_cast<std::size_t>(r.last.line)).append(symbol_name_text(r.symbol)) += ' ';
    } else {
      const MarkRecord& r = records.marks[mark++];
      if (r.shown)
        found.at(static_cast<std::size_t>(r.place.line)) += "^" + std::to_string(r.number) + " ";
    }
  }
  return found;
}

// The character a place shows in the listed lines, or '\n' past a line's end.
char listed_at(const std::vector<std::string>& lines, const Place& place) {
  const std::string& line = lines.at(static_cast<std::size_t>(place.line));
  require(place.column >= 1 && static_cast<std::size_t>(place.column) <= line.size() + 1,
          "a place lies within its listed line or at its end");
  return static_cast<std::size_t>(place.column) <= line.size()
             ? line[static_cast<std::size_t>(place.column - 1)]
             : '\n';
}

// A place shows the byte at its offset: the byte itself, a tab's blank, or a line end's end.
void check_place(std::string_view source, const std::vector<std::string>& lines,
                 const Place& place) {
  require(place.offset >= 0 && static_cast<std::size_t>(place.offset) <= source.size(),
          "a place's offset lies inside the source");
  const char shown = listed_at(lines, place);
  const auto at = static_cast<std::size_t>(place.offset);
  const char byte = at < source.size() ? source[at] : '\n';
  if (byte == '\t') {
    require(shown == ' ', "a tab's place shows one of its blanks");
  } else if (byte == '\r' || byte == '\n' || byte == '\x1a') {
    require(shown == '\n', "a line end's place lies past the listed characters");
  } else {
    require(shown == byte, "a place shows the byte at its offset");
  }
}

void check_records(std::string_view source, const Records& records,
                   const std::vector<std::string>& lines) {
  std::int64_t symbols_end = 0;
  std::int64_t last_offset = 0;
  std::int32_t last_line = 0;
  std::size_t symbol = 0;
  std::size_t mark = 0;
  for (const bool is_symbol : records.order) {
    if (is_symbol) {
      const SymbolRecord& r = records.symbols[symbol++];
      require(r.first.offset >= symbols_end, "symbols come in source order and never overlap");
      require(r.first.offset <= r.last.offset && r.last.offset < r.end_offset &&
                  static_cast<std::size_t>(r.end_offset) <= source.size(),
              "a symbol's bytes lie inside the source");
      require(r.first.line < r.last.line ||
                  (r.first.line == r.last.line && r.first.column <= r.last.column),
              "a symbol's first character comes before its last");
      require(r.first.line >= last_line, "records come in the order of their lines");
      check_place(source, lines, r.first);
      check_place(source, lines, r.last);
      symbols_end = r.end_offset;
      last_offset = r.last.offset;
      last_line = r.last.line;
    } else {
      const MarkRecord& r = records.marks[mark++];
      require(r.place.offset >= last_offset && r.place.line >= last_line,
              "a mark comes after the characters before it");
      check_place(source, lines, r.place);
      last_offset = r.place.offset;
      last_line = r.place.line;
    }
  }
}

bool same_place(const Place& a, const Place& b) {
  return a.line == b.line && a.column == b.column && a.offset == b.offset;
}

bool same_symbol(const SymbolRecord& a, const SymbolRecord& b) {
  return a.symbol == b.symbol && same_place(a.first, b.first) && same_place(a.last, b.last) &&
         a.end_offset == b.end_offset && a.int_value == b.int_value &&
         std::memcmp(&a.real_value, &b.real_value, sizeof a.real_value) == 0 &&
         a.reserved == b.reserved;
}

bool same_records(const Records& a, const Records& b) {
  return a.order == b.order && a.texts == b.texts &&
         std::equal(a.symbols.begin(), a.symbols.end(), b.symbols.begin(), b.symbols.end(),
                    same_symbol) &&
         std::equal(a.marks.begin(), a.marks.end(), b.marks.begin(), b.marks.end(),
                    [](const MarkRecord& m, const MarkRecord& n) {
                      return m.number == n.number && same_place(m.place, n.place) &&
                             m.shown == n.shown;
                    });
}

RecordHandlers collecting(Records& records) {
  return {&records,
          [](void* context, const SymbolRecord& r) {
            auto& into = *static_cast<Records*>(context);
            into.symbols.push_back(r);
            into.order.push_back(true);
            into.texts.emplace_back(r.text);
          },
          [](void* context, const MarkRecord& r) {
            auto& into = *static_cast<Records*>(context);
            into.marks.push_back(r);
            into.order.push_back(false);
          }};
}

// The line start after `at` of the bytes, if there is one before their end; otherwise 0.
std::int64_t line_start_after(std::string_view bytes, std::size_t at) {
  const std::size_t line_feed = bytes.find('\n', at);
  return line_feed == std::string_view::npos || line_feed + 1 >= bytes.size()
             ? 0
             : static_cast<std::int64_t>(line_feed + 1);
}

// The bytes scanned in two waves: the first of two parts, cut at the line start after a
// quarter of them, stops at the line start after half of them; the second, from where the first
// stopped, of two parts too where the line start after three quarters of them allows.
Records scanned_in_waves(std::string_view bytes) {
  Records records;
  std::int32_t line = 0;
  std::vector<std::int64_t> starts{0};
  if (const std::int64_t quarter = line_start_after(bytes, bytes.size() / 4)) {
    starts.push_back(quarter);
  }
  const std::int64_t half = line_start_after(bytes, bytes.size() / 2);
  const std::int64_t stop = half > starts.back() ? half : INT64_MAX;
  const PartEnd end = scan_parts(bytes, starts, stop, line, collecting(records));
  require(end.status == 0, "the scan in parts ends normally");
  if (end.reached_stop) {
    starts = {end.end_offset};
    const std::int64_t three_quarters = line_start_after(bytes, 3 * bytes.size() / 4);
    if (three_quarters > end.end_offset) starts.push_back(three_quarters);
    require(scan_parts(bytes, starts, INT64_MAX, line, collecting(records)).status == 0,
            "the scan in parts ends normally");
  }
  return records;
}

// The console program's run on the bytes: its output, through the run's own streams.
std::string console_listing(std::string_view bytes) {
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
  std::string written = testing::memory_file_contents(output);
  close(source);
  close(output);
  close(console);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string written = console_listing(bytes);

  Records records;
  std::string listing;
  const ScanStatus status = scan_text(bytes, collecting(records), &listing);
  require(status == 0, "the library's scan ends normally");
  require(listing == written, "the library lists the bytes as the console program does");
  require(same_records(scanned_in_waves(bytes), records),
          "the records of the bytes scanned in parts are those of one scan");

  constexpr std::string_view closing = "\r\n Source completed\r\n";
  require(written.size() >= closing.size() &&
              written.compare(written.size() - closing.size(), closing.size(), closing) == 0,
          "the output ends with the closing message");
  const std::vector<std::string_view> lines = output_lines(written);
  const std::vector<std::string> expected = expected_lines(bytes);
  const std::vector<std::string> found = found_per_line(records, expected.size());
  require(lines.front().empty(), "the listing begins with a line end");
  std::size_t at = 1;
  for (std::size_t n = 0; n < expected.size(); ++n) {
    require(at + 1 < lines.size() && lines[at] == listed(n, expected[n]),
            "every source line is listed, in order, as it must be");
    std::string names;
    const bool marks = check_names_line(lines[at + 1], names);
    require(names == found[n], "the listing prints the records' names and shown marks");
    at += 2;
    if (marks && n + 1 < expected.size()) {
      require(lines[at].empty(), "an empty line follows a line with marks");
      ++at;
    }
  }
  require(at + 2 == lines.size() && lines[at] == " Source completed",
          "nothing but the closing message follows the last line");
  check_records(bytes, records, expected);
  return 0;
}
