#include "driver/scan_parts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstring>

#include "driver/record_log.h"
#include "io/platform.h"

namespace pascals {

namespace {

// A thread pays for itself on a part of this size: starting one costs a tenth of a millisecond,
// scanning a megabyte about six.
constexpr std::int64_t least_part_bytes = std::int64_t{1} << 20;

// A part scanned ahead logs about 2.6 bytes of records for each byte of source, where its
// symbols have the common shape; its log may take four, and parts of at most this size keep a
// wave's logs within 7 * 4 * 2 MB, whatever the source. A part whose records take more (very
// long lines of one-character symbols, say) is left to the calling thread.
constexpr std::int64_t most_part_bytes = std::int64_t{2} << 20;
constexpr std::int64_t most_log_bytes_a_byte = 4;

// The first part is this many times as long as each other: its thread hands its records straight
// over and then hands over everyone else's, while the others log theirs, which takes them about
// one and a half times as long a byte.
constexpr std::int64_t first_part_shares = 2;

// The smallest source cut into parts: two, the first of two shares.
constexpr std::int64_t least_parted_bytes = (first_part_shares + 1) * least_part_bytes;

// A part after the first, scanned ahead on a thread of its own.
struct AheadPart {
  std::string_view source;
  std::int64_t start = 0;
  std::int64_t stop = 0;
  RecordLog log;
  PartEnd end;
  // Set by the calling thread when the part is not wanted, and by the log when it is
  // incomplete: the scan then stops at its next line.
  std::atomic<bool> abandoned{false};
  bool scanned = false;  // to its end, every record logged
  platform::Thread thread;
};

void scan_ahead(void* argument) {
  auto& part = *static_cast<AheadPart*>(argument);
  part.end =
      scan_part(part.source, part.start, part.stop, logging_handlers(part.log), &part.abandoned);
  part.scanned = !part.abandoned.load(std::memory_order_relaxed);
}

// However the scan ends (a handler may throw), every thread has ended with it, told first that
// its part is not wanted.
struct AheadParts {
  std::array<AheadPart, most_parts - 1> parts;
  std::size_t count = 0;

  AheadParts() = default;
  AheadParts(const AheadParts&) = delete;
  AheadParts& operator=(const AheadParts&) = delete;
  ~AheadParts() {
    for (std::size_t i = 0; i < count; ++i) {
      parts[i].abandoned.store(true, std::memory_order_relaxed);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (parts[i].thread.started) platform::join_thread(parts[i].thread);
    }
  }
};

// The start of the first line that begins after `from`, or the source's size.
std::int64_t next_line_start(std::string_view source, std::int64_t from) {
  const auto first = static_cast<std::size_t>(from);
  const void* line_feed = std::memchr(source.data() + first, '\n', source.size() - first);
  return line_feed == nullptr ? static_cast<std::int64_t>(source.size())
                              : static_cast<const char*>(line_feed) - source.data() + 1;
}

// The caller's handlers, for records whose lines are counted from a part's first line.
struct ShiftedHandlers {
  const RecordHandlers& handlers;
  std::int32_t first_line;
};

RecordHandlers shifted_handlers(ShiftedHandlers& shifted) {
  return {&shifted,
          [](void* context, const SymbolRecord& record) {
            const auto& to = *static_cast<const ShiftedHandlers*>(context);
            if (to.handlers.symbol == nullptr) return;
            SymbolRecord moved = record;
            moved.first = place_in_source(record.first, to.first_line);
            moved.last = place_in_source(record.last, to.first_line);
            to.handlers.symbol(to.handlers.context, moved);
          },
          [](void* context, const MarkRecord& record) {
            const auto& to = *static_cast<const ShiftedHandlers*>(context);
            if (to.handlers.mark == nullptr) return;
            MarkRecord moved = record;
            moved.place = place_in_source(record.place, to.first_line);
            to.handlers.mark(to.handlers.context, moved);
          }};
}

// scan_part from `start` with lines counted from `first_line`.
PartEnd scan_part_from_line(std::string_view source, std::int64_t start, std::int64_t stop,
                            std::int32_t first_line, const RecordHandlers& handlers) {
  if (first_line == 0) return scan_part(source, start, stop, handlers);
  ShiftedHandlers shifted{handlers, first_line};
  return scan_part(source, start, stop, shifted_handlers(shifted));
}

}  // namespace

Wave plan_wave(std::string_view source, std::int64_t from, int processors) {
  const auto size = static_cast<std::int64_t>(source.size());
  const std::int64_t remaining = size - from;
  // On two processors a second part costs in logging and handing over what it saves.
  const std::int64_t usable = processors >= 3 ? processors : 1;
  const std::int64_t parts = std::min<std::int64_t>(
      {most_parts, usable, remaining / least_part_bytes - (first_part_shares - 1)});
  Wave wave;
  wave.starts[0] = from;
  if (parts < 2) return wave;
  const std::int64_t shares = parts + first_part_shares - 1;
  const std::int64_t share = std::min(remaining / shares, most_part_bytes);
  if (share * shares < remaining) wave.stop = next_line_start(source, from + share * shares);
  if (wave.stop >= size) wave.stop = INT64_MAX;
  for (std::int64_t k = 1; k < parts; ++k) {
    const std::int64_t start = next_line_start(source, from + (k + first_part_shares - 1) * share);
    if (start > wave.starts[wave.count - 1] && start < std::min(size, wave.stop)) {
      wave.starts[wave.count++] = start;
    }
  }
  return wave;
}

PartEnd scan_parts(std::string_view source, std::span<const std::int64_t> starts, std::int64_t stop,
                   std::int32_t& first_line, const RecordHandlers& handlers) {
  assert(!starts.empty() && starts.size() <= most_parts);
  const auto stop_of = [&starts, stop](std::size_t part) {
    return part + 1 < starts.size() ? starts[part + 1] : stop;
  };
  AheadParts ahead;
  ahead.count = starts.size() - 1;
  for (std::size_t i = 0; i < ahead.count; ++i) {
    AheadPart& part = ahead.parts[i];
    part.source = source;
    part.start = starts[i + 1];
    part.stop = stop_of(i + 1);
    part.log.source = source;
    part.log.most_blocks = log_blocks_for(
        most_log_bytes_a_byte *
        (std::min<std::int64_t>(part.stop, static_cast<std::int64_t>(source.size())) - part.start));
    part.log.incomplete = &part.abandoned;
    platform::start_thread(part.thread, scan_ahead, &part);  // if not, it is scanned below
  }

  PartEnd end = scan_part_from_line(source, starts[0], stop_of(0), first_line, handlers);
  first_line = line_in_source(first_line, end.lines);  // the line it stopped at
  for (std::size_t i = 0; i < ahead.count; ++i) {
    AheadPart& part = ahead.parts[i];
    const bool run_ended = end.status != 0 || !end.reached_stop;
    // Otherwise the scan before stopped inside it, or past it: it began in a comment or string.
    const bool begins_where_scan_stopped = end.end_offset == part.start;
    if (run_ended || !begins_where_scan_stopped) {
      part.abandoned.store(true, std::memory_order_relaxed);
    }
    if (part.thread.started) platform::join_thread(part.thread);
    if (run_ended) break;                       // the rest are abandoned and joined on the way out
    if (end.end_offset >= part.stop) continue;  // the scan before ran through it
    if (begins_where_scan_stopped && part.scanned && part.end.status == 0) {
      hand_over_log(part.log, first_line, handlers);
      end = part.end;
    } else {  // scanned again from where the scan before stopped
      end = scan_part_from_line(source, end.end_offset, part.stop, first_line, handlers);
    }
    release(part.log);
    first_line = line_in_source(first_line, end.lines);  // the line it stopped at
  }
  return end;
}

ScanStatus scan_in_parts(std::string_view source, const RecordHandlers& handlers) {
  // A scan that hands nothing over, or of a source too small to be cut, is one part, and the
  // processors need not be asked for.
  const bool wanted = handlers.symbol != nullptr || handlers.mark != nullptr;
  const int processors = wanted && static_cast<std::int64_t>(source.size()) >= least_parted_bytes
                             ? platform::usable_processors()
                             : 1;
  std::int32_t line = 0;
  std::int64_t from = 0;
  for (;;) {
    const Wave wave = plan_wave(source, from, processors);
    const PartEnd end = scan_parts(source, wave.part_starts(), wave.stop, line, handlers);
    if (end.status != 0 || !end.reached_stop) return end.status;
    from = end.end_offset;  // past the wave's stop: each wave goes further
  }
}

}  // namespace pascals
