// Feeds arbitrary bytes as the source through the real line reader and scanner, and checks what
// must hold for every input: the run ends normally, every source line is listed exactly once as
// the line-end, tab and control-character rules say, and the lines under them hold only symbol
// names and well-formed error marks. The records are checked too: in source order, inside the
// source, never overlapping, on the characters the listing shows where they say, with the names
// the listing prints; the library's listing of the bytes is the console program's; the pull form,
// the callback form and a scan of the bytes read from a file give the same records; and the end
// record says where the source ended.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_ending.h"
#include "pascals/scan.h"
#include "scanner/scanner.h"
#include "scanner/vocabulary.h"
#include "streams/source_text.h"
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
  return std::find(std::begin(symbol_name_texts), std::end(symbol_name_texts), text) !=
         std::end(symbol_name_texts);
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

// The records of a scan in the order given, each symbol's text kept beside it (its record views
// it only until the next), the end's last.
struct Records {
  std::vector<Record> records;
  std::vector<std::string> texts;
  std::vector<std::string> spellings;

  void add(const Record& record) {
    records.push_back(record);
    texts.emplace_back();
    spellings.emplace_back();
    if (auto* symbol = std::get_if<SymbolRecord>(&records.back())) {
      texts.back() = std::string(symbol->text);
      symbol->text = {};
      spellings.back() = std::string(symbol->spelling);
      symbol->spelling = {};
    }
  }
  bool operator==(const Records&) const = default;
};

Records pulled(Scanner& scanner) {
  Records kept;
  do kept.add(scanner.next());
  while (!std::holds_alternative<EndRecord>(kept.records.back()));
  return kept;
}

RecordHandlers collecting(Records& records) {
  return {&records,
          [](void* context, const SymbolRecord& r) { static_cast<Records*>(context)->add(r); },
          [](void* context, const MarkRecord& r) { static_cast<Records*>(context)->add(r); }};
}

// What each listed line shows under it, from the records: names and shown marks, a blank after
// each.
std::vector<std::string> found_per_line(const Records& kept, std::size_t lines) {
  std::vector<std::string> found(lines);
  for (const Record& record : kept.records) {
    if (const auto* r = std::get_if<SymbolRecord>(&record)) {
      found.at(static_cast<std::size_t>(r->last.line)).append(symbol_name_text(r->symbol)) += ' ';
    } else if (const auto* m = std::get_if<MarkRecord>(&record); m != nullptr && m->shown) {
      found.at(static_cast<std::size_t>(m->place.line)) += "^" + std::to_string(m->number) + " ";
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

void check_records(std::string_view source, const Records& kept,
                   const std::vector<std::string>& lines) {
  std::int64_t symbols_end = 0;
  std::int64_t last_offset = 0;
  std::int32_t last_line = 0;
  for (const Record& record : kept.records) {
    if (const auto* r = std::get_if<SymbolRecord>(&record)) {
      require(r->first.offset >= symbols_end, "symbols come in source order and never overlap");
      require(r->first.offset <= r->last.offset && r->last.offset < r->end_offset &&
                  static_cast<std::size_t>(r->end_offset) <= source.size(),
              "a symbol's bytes lie inside the source");
      require(r->first.line < r->last.line ||
                  (r->first.line == r->last.line && r->first.column <= r->last.column),
              "a symbol's first character comes before its last");
      require(r->first.line >= last_line, "records come in the order of their lines");
      check_place(source, lines, r->first);
      check_place(source, lines, r->last);
      symbols_end = r->end_offset;
      last_offset = r->last.offset;
      last_line = r->last.line;
    } else if (const auto* m = std::get_if<MarkRecord>(&record)) {
      require(m->place.offset >= last_offset && m->place.line >= last_line,
              "a mark comes after the characters before it");
      check_place(source, lines, m->place);
      last_offset = m->place.offset;
      last_line = m->place.line;
    } else {
      const EndRecord& end = std::get<EndRecord>(record);
      require(end.status.ok(), "the scan ends normally");
      require(end.place.offset >= symbols_end && end.place.offset >= last_offset,
              "the end comes after every record");
      const auto at = static_cast<std::size_t>(end.place.offset);
      require(at == source.size() || (source[at] == '\x1a' && (at == 0 || source[at - 1] == '\n' ||
                                                               source[at - 1] == '\r')),
              "the source ends at its end or at a Ctrl-Z that starts a line");
    }
  }
}

// The console program's run on the bytes: its output, through the run's own streams.
std::string console_listing(std::string_view bytes) {
  const int source = testing::memory_file(bytes);
  const int output = testing::memory_file({});
  const int console = testing::memory_file({});
  static TextStreams io;  // reused: it holds no heap state of its own
  io = TextStreams{};
  ScanState state;  // its line store is released after each input
  io.ending = &console_ending;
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

  std::string listing;
  Scanner scanner(bytes, &listing);
  const Records records = pulled(scanner);
  require(listing == written, "the library lists the bytes as the console program does");
  Records called;
  require(scan_text(bytes, collecting(called)).ok(), "the callback form ends normally");
  called.add(records.records.back());
  require(called == records, "the callback form gives the pull form's records");
  const int file = testing::memory_file(bytes);
  Records from_file;
  require(scan_descriptor(file, collecting(from_file)).ok(), "a file's scan ends normally");
  close(file);
  from_file.add(records.records.back());
  require(from_file == records, "the bytes read from a file give the records of memory's");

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
