#include "driver/scan_parts.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "driver/record_log.h"
#include "io/platform.h"

namespace pascals {

namespace {

// A thread pays for itself on a part of this size: starting one costs a tenth of a millisecond,
// scanning a megabyte about six.
constexpr std::int64_t least_part_bytes = std::int64_t{1} << 20;

// The first part is this many times as long as each other: its thread hands its records straight
// over and then hands over everyone else's, while the others log theirs, which takes them about
// twice as long a byte.
constexpr std::int64_t first_part_shares = 2;

// A part after the first, scanned ahead on a thread of its own.
struct AheadPart {
  std::string_view source;
  std::int64_t start = 0;
  std::int64_t stop = 0;
  RecordLog log;
  PartEnd end;
  bool scanned = false;
  platform::Thread thread;
};

void scan_ahead(void* argument) {
  auto& part = *static_cast<AheadPart*>(argument);
  part.end = scan_part(part.source, part.start, part.stop, logging_handlers(part.log));
  part.scanned = true;
}

// However the scan ends (a handler may throw), every thread has ended with it.
struct AheadParts {
  std::array<AheadPart, most_parts - 1> parts;
  std::size_t count = 0;

  AheadParts() = default;
  AheadParts(const AheadParts&) = delete;
  AheadParts& operator=(const AheadParts&) = delete;
  ~AheadParts() {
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

std::int32_t line_after(std::int32_t first_line, std::int32_t lines) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{first_line} + lines, INT32_MAX));
}

}  // namespace

std::size_t plan_parts(std::string_view source, int processors, PartStarts& starts) {
  const auto size = static_cast<std::int64_t>(source.size());
  // On two processors a second part costs in logging and handing over what it saves.
  const std::int64_t usable = processors >= 3 ? processors : 1;
  const std::int64_t parts = std::min<std::int64_t>(
      {most_parts, usable, size / least_part_bytes - (first_part_shares - 1)});
  starts[0] = 0;
  std::size_t count = 1;
  const std::int64_t shares = parts + first_part_shares - 1;
  for (std::int64_t k = 1; k < parts; ++k) {
    const std::int64_t start = next_line_start(source, (k + first_part_shares - 1) * size / shares);
    if (start > starts[count - 1] && start < size) starts[count++] = start;
  }
  return count;
}

ScanStatus scan_parts(std::string_view source, std::span<const std::int64_t> starts,
                      const RecordHandlers& handlers) {
  const auto stop_of = [&starts](std::size_t part) {
    return part + 1 < starts.size() ? starts[part + 1] : INT64_MAX;
  };
  AheadParts ahead;
  ahead.count = starts.size() - 1;
  for (std::size_t i = 0; i < ahead.count; ++i) {
    AheadPart& part = ahead.parts[i];
    part.source = source;
    part.log.source = source;
    part.start = starts[i + 1];
    part.stop = stop_of(i + 1);
    platform::start_thread(part.thread, scan_ahead, &part);  // if not, it is scanned below
  }

  PartEnd end = scan_part(source, 0, stop_of(0), handlers);
  std::int32_t first_line = end.lines;
  for (std::size_t i = 0; i < ahead.count; ++i) {
    AheadPart& part = ahead.parts[i];
    if (part.thread.started) platform::join_thread(part.thread);
    if (end.status != 0 || !end.reached_stop) break;  // the run ended before this part
    if (end.end_offset >= part.stop) continue;        // the part before ran through it
    if (part.scanned && part.start == end.end_offset && part.end.status == 0 &&
        !part.log.out_of_memory) {
      hand_over_log(part.log, first_line, handlers);
      end = part.end;
    } else {  // it began inside a comment or string, or could not be scanned ahead
      ShiftedHandlers shifted{handlers, first_line};
      end = scan_part(source, end.end_offset, part.stop, shifted_handlers(shifted));
    }
    first_line = line_after(first_line, end.lines);
  }
  return end.status;
}

ScanStatus scan_in_parts(std::string_view source, const RecordHandlers& handlers) {
  PartStarts starts{};
  const std::size_t parts = plan_parts(source, platform::usable_processors(), starts);
  return scan_parts(source, std::span<const std::int64_t>(starts.data(), parts), handlers);
}

}  // namespace pascals
