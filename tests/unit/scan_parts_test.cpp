// A source scanned in parts on threads hands over what one scan would, wherever it is cut.
#include "driver/scan_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/record_log.h"
#include "pascals/scan.h"

namespace pascals {
namespace {

// Gives line:column@offset, such as 5:1@0.
std::string place_text(const Place& place) {
  return std::to_string(place.line) + ":" + std::to_string(place.column) + "@" +
         std::to_string(place.offset);
}

// Every field of every record, a line each.
struct Dump {
  std::string text;

  static void symbol(void* context, const SymbolRecord& r) {
    char real[32];
    // The hexadecimal form is exact, so two reals that differ in their last bit give different
    // dumps.
    std::snprintf(real, sizeof real, "%a", r.real_value);
    static_cast<Dump*>(context)->text +=
        std::string(symbol_name_text(r.symbol)) + " " + place_text(r.first) + " " +
        place_text(r.last) + " " + std::to_string(r.end_offset) + " " +
        std::to_string(r.int_value) + " " + real + " [" + std::string(r.text) + "]" +
        (r.reserved ? " reserved" : "") + "\n";
  }
  static void mark(void* context, const MarkRecord& r) {
    static_cast<Dump*>(context)->text += "^" + std::to_string(r.number) + " " +
                                         place_text(r.place) + (r.shown ? "" : " dropped") + "\n";
  }
  // The handlers keep a pointer to this Dump, which must stay where it is until the scan is over.
  RecordHandlers handlers() { return {this, symbol, mark}; }
};

// One scan of the whole source: a listing asked for keeps it in one part.
std::string scanned_whole(std::string_view source, ScanStatus expected = 0) {
  Dump dump;
  std::string listing;
  EXPECT_EQ(scan_text(source, dump.handlers(), &listing), expected);
  return dump.text;
}

// The records of `source` scanned in parts from `starts`, in a wave that stops at `stop`, and
// then in one more part from where that wave stopped.
std::string scanned_in_parts(std::string_view source, const std::vector<std::int64_t>& starts,
                             std::int64_t stop = INT64_MAX) {
  Dump dump;
  // Both calls share this variable, so that the second wave goes on with the line numbers where
  // the first left off.
  std::int32_t line = 0;
  const PartEnd end = scan_parts(source, starts, stop, line, dump.handlers());
  EXPECT_EQ(end.status, 0);
  if (end.reached_stop) {
    // The next part begins where the wave really ended, as scan_parts reports it, not at the
    // `stop` that was asked for.
    const std::int64_t from[] = {end.end_offset};
    EXPECT_EQ(scan_parts(source, from, INT64_MAX, line, dump.handlers()).status, 0);
  }
  return dump.text;
}

// Only \n counts, so a lone \r gives no start, and neither does a \n that ends the source:
// "a\nb\n" gives just 2. Offset 0 is never among them; callers put it in front themselves.
std::vector<std::int64_t> line_starts(std::string_view source) {
  std::vector<std::int64_t> starts;
  for (std::size_t at = 0; at < source.size(); ++at) {
    if (source[at] == '\n' && at + 1 < source.size())
      starts.push_back(static_cast<std::int64_t>(at + 1));
  }
  return starts;
}

struct PartsCase {
  const char* name;
  std::string source;
};

// Comments and strings that run over line ends matter most here, because a cut at a line start can
// then fall inside one. The case far_apart puts neighbouring records over 255 lines, or over 65535
// characters, apart.
std::vector<PartsCase> parts_cases() {
  return {
      {"plain", "program p;\r\nvar x: integer;\r\nbegin\r\n  x := 1\r\nend.\r\n"},
      {"comment_over_lines", "a (* one\nb 'c\n*) d\ne (* f\n\n*)\ng\n"},
      {"string_over_lines", "x := 'one\ntwo''s\n(* no comment\n' y\nz ''\n'q\n"},
      {"star_and_paren_on_two_lines", "(* a *\n) b *)\nc\n(*\n*)\nd\n"},
      {"ctrl_z_at_a_line_start", "a b\n\x1a c d\ne f\n"},
      {"lone_cr_and_crlf", "a\rb\r\nc\n\rd\re\n"},
      {"tabs_and_controls", "\tx\t:= 1;\n\x01y\x02z\n\t\t'\t'\n"},
      {"marks_and_numbers", "$ ? ! 1..9 1.5e3 99999999999 1e999 0.1e-9 ''\nx $$$$ y\n"},
      {"cut_off_at_the_end", "a\nb (* never closed\nc\nd\n"},
      {"string_cut_off_at_the_end", "a\nb 'never closed\nc\n"},
      {"far_apart", "begin\n" + std::string(300, '\n') + std::string(300, ' ') + "x\n(*" +
                        std::string(70000, '.') + "*) y\n" + std::string(40, 'w') + " z\n"},
      {"empty_lines", "\n\n\nx\n\n"},
      // Each symbol logged whole: a part's log is soon too long, and its part scanned again.
      {"long_lines_of_one_character_symbols",
       [] {
         std::string lines;
         for (int n = 0; n < 12; ++n) lines += std::string(1000, ';') + "\n";
         return lines;
       }()},
  };
}

class Parts : public ::testing::TestWithParam<PartsCase> {};

// Each source is cut at every line start, then at pairs of them, and each dump must equal that of
// the single scan.
TEST_P(Parts, AreOneScanWhereverTheyAreCut) {
  const std::string& source = GetParam().source;
  const std::string whole = scanned_whole(source);
  const std::vector<std::int64_t> starts = line_starts(source);
  for (const std::int64_t cut : starts) {
    EXPECT_EQ(scanned_in_parts(source, {0, cut}), whole) << "cut at " << cut;
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // A start is paired with the three after it at most, which keeps the number of scans in
    // proportion to the lines.
    for (std::size_t j = i + 1; j < starts.size() && j < i + 4; ++j) {
      EXPECT_EQ(scanned_in_parts(source, {0, starts[i], starts[j]}), whole)
          << "cut at " << starts[i] << " and " << starts[j];
      // The same two offsets again, but the second now ends the wave instead of beginning a part
      // in it.
      EXPECT_EQ(scanned_in_parts(source, {0, starts[i]}, starts[j]), whole)
          << "cut at " << starts[i] << ", the next wave from " << starts[j];
    }
  }
  // Offset 0 takes one of the places, so most_parts - 1 line starts fill the rest; sources with
  // fewer lines skip this check.
  if (starts.size() >= most_parts - 1) {
    std::vector<std::int64_t> many{0};
    many.insert(many.end(), starts.begin(), starts.begin() + (most_parts - 1));
    EXPECT_EQ(scanned_in_parts(source, many), whole) << "in the most parts";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Parts, ::testing::ValuesIn(parts_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A \n must follow `from`: without one, find returns npos, and adding 1 wraps round to 0.
std::int64_t next_line_after(std::string_view source, std::size_t from) {
  return static_cast<std::int64_t>(source.find('\n', from) + 1);
}

// A generated source of `lines` lines of a few symbols each.
std::string generated(std::size_t lines) {
  std::string source;
  for (std::size_t n = 0; n < lines; ++n) {
    source += "  count" + std::to_string(n % 97) + " := (* note *) " + std::to_string(n) +
              " + 'text' ; $\r\n";
  }
  return source;
}

// Whether every part of the wave begins a line of `source`, after the part before.
void expect_line_starts(std::string_view source, const Wave& wave) {
  // Begins at 1, because the first part starts where the wave does, with no part before it.
  for (std::size_t k = 1; k < wave.count; ++k) {
    EXPECT_EQ(source[static_cast<std::size_t>(wave.starts[k] - 1)], '\n');
    EXPECT_GT(wave.starts[k], wave.starts[k - 1]);
  }
}

TEST(Parts, ArePlannedAtLineStartsTheFirstTwiceAsLong) {
  const std::string source = generated(120000);  // about 5.4 MB
  const Wave wave = plan_wave(source, 0, 4);
  ASSERT_EQ(wave.count, 4u);
  EXPECT_EQ(wave.starts[0], 0);
  EXPECT_EQ(wave.stop, INT64_MAX) << "one wave to the end";
  expect_line_starts(source, wave);
  // Four parts make five shares, as the first part counts for two. A cut moves to a line start,
  // and lines here have about 44 characters, so a tolerance of 100 is enough.
  const double part = static_cast<double>(source.size()) / 5;
  EXPECT_NEAR(static_cast<double>(wave.starts[1]), 2 * part, 100);
  EXPECT_NEAR(static_cast<double>(wave.starts[2] - wave.starts[1]), part, 100);

  EXPECT_EQ(plan_wave(source, 0, 1).count, 1u) << "one processor";
  EXPECT_EQ(plan_wave(source, 0, 2).count, 1u) << "two processors";
  EXPECT_EQ(plan_wave(source, 0, 3).count, 3u);
  EXPECT_EQ(plan_wave(source, 0, 64).count, 4u) << "parts of 1 MB at least";
  EXPECT_EQ(plan_wave(std::string(3 << 20, 'x'), 0, 4).count, 1u) << "no line to cut at";
  EXPECT_EQ(plan_wave(source.substr(0, 2 << 20), 0, 4).count, 1u);
  // Two parts need three shares, so 3 MB gives the 1 MB each that is required; the 2 MB above
  // would give only two thirds of that.
  EXPECT_EQ(plan_wave(source.substr(0, 3 << 20), 0, 4).count, 2u);
  EXPECT_EQ(plan_wave(source, static_cast<std::int64_t>(source.size()) - (2 << 20), 4).count, 1u)
      << "what is left of the source";
}

// Follows the waves as a caller would, each from where the last one stopped, until the source is
// used up.
TEST(Parts, WavesOfBoundedPartsCoverTheSource) {
  const std::string source = generated(300000);  // about 13.5 MB
  const auto size = static_cast<std::int64_t>(source.size());
  EXPECT_EQ(plan_wave(source, 0, 64).count, most_parts);
  std::int64_t from = 0;
  int waves = 0;
  while (from < size) {
    const Wave wave = plan_wave(source, from, 4);
    ASSERT_EQ(wave.starts[0], from);
    expect_line_starts(source, wave);
    // The last wave has INT64_MAX as its stop, so the size of the source stands in for it.
    const std::int64_t end = std::min(wave.stop, size);
    // The first part is left out, since its double share may exceed the bound checked here.
    for (std::size_t k = 1; k < wave.count; ++k) {
      const std::int64_t next = k + 1 < wave.count ? wave.starts[k + 1] : end;
      EXPECT_LE(next - wave.starts[k], (2 << 20) + 100) << "a part scanned ahead is bounded";
    }
    if (waves == 0) {
      EXPECT_NEAR(static_cast<double>(end), 10 << 20, 100) << "five shares of 2 MB";
    }
    from = end;
    ++waves;
  }
  EXPECT_EQ(waves, 2) << "10 MB, then the rest";
}

TEST(Parts, LargeSourceInMemoryIsOneScan) {
  const std::string source = generated(120000);  // about 6 MB: parts wherever processors allow
  Dump dump;
  // Without a listing scan_text may cut the source. How many parts it makes depends on the
  // machine, but the records must not.
  EXPECT_EQ(scan_text(source, dump.handlers()), 0);
  EXPECT_EQ(dump.text, scanned_whole(source));
}

TEST(Parts, EveryThreadEndsWithAHandlerThatThrows) {
  const std::string source = generated(3000);
  const std::vector<std::int64_t> starts{0, next_line_after(source, 30000),
                                         next_line_after(source, 60000)};
  // In the first part, while the others are scanned ahead, and in the last one's log.
  struct Limit {
    int handed = 0;
    int last = 0;
  };
  // Lines here hold at least six symbols in about 42 characters. So the first part has over 4000
  // symbols and hands over the 3000th, while the 15000th lies in the third part, which begins
  // after roughly 8600.
  for (const int last : {3000, 15000}) {
    Limit limit{0, last};
    // Captures nothing, so that it converts to a plain function pointer; the count travels through
    // the context.
    const auto count_and_throw = [](void* context, const SymbolRecord&) {
      Limit& counted = *static_cast<Limit*>(context);
      if (++counted.handed == counted.last) throw std::runtime_error("enough");
    };
    std::int32_t line = 0;
    EXPECT_THROW(scan_parts(source, starts, INT64_MAX, line, {&limit, count_and_throw, nullptr}),
                 std::runtime_error);
    // A symbol handed over after the exception would raise the count above the limit.
    EXPECT_EQ(limit.handed, last);
  }
}

TEST(RecordLog, LinesStopAtTheLargestNumber) {
  RecordLog log;
  const std::string source = "abc";
  log.source = source;
  const RecordHandlers logging = logging_handlers(log);
  SymbolRecord record;
  record.symbol = Symbol::ident;
  record.first = {5, 1, 0};
  record.last = {5, 3, 2};
  record.end_offset = 3;
  record.text = source;
  logging.symbol(logging.context, record);
  logging.mark(logging.context, MarkRecord{24, {7, 2, 1}, true});
  Dump dump;
  hand_over_log(log, INT32_MAX - 6, dump.handlers());
  EXPECT_EQ(dump.text,
            "ident 2147483646:1@0 2147483646:3@2 3 0 0x0p+0 [abc]\n^24 2147483647:2@1\n");
}

TEST(RecordLog, BeyondItsBlocksIsIncompleteAndSaysSo) {
  RecordLog log;
  std::atomic<bool> incomplete{false};
  log.most_blocks = 1;
  log.incomplete = &incomplete;
  const RecordHandlers logging = logging_handlers(log);
  int logged = 0;
  // The limit of 100000 only ends the loop should the log never fill up. The refused mark is
  // counted in `logged` too, because the increment runs before `complete` is tested again.
  for (; logged < 100000 && log.complete; ++logged) {
    logging.mark(logging.context, MarkRecord{24, {0, logged + 1, logged}, true});
  }
  EXPECT_FALSE(log.complete);
  EXPECT_TRUE(incomplete.load());
  EXPECT_EQ(log.blocks, 1u);
  int handed = 0;
  // An incomplete log still hands over what it holds. Only marks were logged, so no symbol handler
  // is needed.
  hand_over_log(log, 0, {&handed, nullptr, [](void* context, const MarkRecord&) {
                           ++*static_cast<int*>(context);
                         }});
  EXPECT_EQ(handed, logged - 1) << "the records of the one block, the one refused missing";
}

}  // namespace
}  // namespace pascals
