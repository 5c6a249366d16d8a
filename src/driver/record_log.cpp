#include "driver/record_log.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "state/scan_state.h"
#include "state/symbol.h"

namespace pascals {

// A symbol of the common shape (within one line, a column for each byte, near the symbol
// before it) is logged in 12 bytes, told from the symbol logged before it; any other symbol, and
// every mark, is logged whole. What a small symbol holds besides follows it: its real value when
// not 0, and its text unless the source holds it as it is.
namespace {
constexpr std::size_t block_bytes = std::size_t{256} * 1024;

enum Kind : std::uint8_t { mark_kind, whole_symbol_kind, first_small_kind };
constexpr std::uint8_t reserved_flag = 1;
constexpr std::uint8_t real_flag = 2;
constexpr std::uint8_t text_flag = 4;  // the text follows; otherwise it lies at first.offset

struct SmallSymbol {
  std::uint8_t kind;  // the symbol plus first_small_kind
  std::uint8_t flags;
  std::uint8_t text_size;
  std::uint8_t first_column;
  std::uint8_t first_line;     // after the previous symbol's
  std::uint8_t length;         // last.offset - first.offset, and last.column - first.column
  std::uint16_t first_offset;  // after the previous symbol's
  std::int32_t int_value;
};
static_assert(sizeof(SmallSymbol) == 12);
static_assert(first_small_kind + symbol_count <= 255);

// A word keeps at most 10 characters, a string or character literal max_string_length.
constexpr auto most_text_bytes = static_cast<std::size_t>(max_string_length);
constexpr std::size_t most_record_bytes = 1 + sizeof(SymbolRecord) + most_text_bytes;
}  // namespace

struct RecordLog::Block {
  Block* next = nullptr;
  std::size_t used = 0;
  std::uint8_t bytes[block_bytes];
};

void release(RecordLog& log) {
  for (RecordLog::Block* block = log.first; block != nullptr;) {
    RecordLog::Block* const next = block->next;
    std::free(block);
    block = next;
  }
  log.first = nullptr;
  log.last = nullptr;
  log.blocks = 0;
  log.previous = {};
}

RecordLog::~RecordLog() {
  release(*this);
}

std::size_t log_blocks_for(std::int64_t bytes) {
  return static_cast<std::size_t>(bytes) / block_bytes + 1;
}

namespace {

// Room for one more record, in a new block when the last is too full; null when none could be
// had.
std::uint8_t* room(RecordLog& log) {
  RecordLog::Block* last = log.last;
  if (last != nullptr && block_bytes - last->used >= most_record_bytes) [[likely]] {
    return last->bytes + last->used;
  }
  if (!log.complete) return nullptr;
  auto* block = log.blocks < log.most_blocks
                    ? static_cast<RecordLog::Block*>(std::malloc(sizeof(RecordLog::Block)))
                    : nullptr;
  if (block == nullptr) {
    log.complete = false;
    if (log.incomplete != nullptr) log.incomplete->store(true, std::memory_order_relaxed);
    return nullptr;
  }
  ++log.blocks;
  block->next = nullptr;
  block->used = 0;
  (last != nullptr ? last->next : log.first) = block;
  log.last = block;
  return block->bytes;
}

template <typename Value>
std::uint8_t* put(std::uint8_t* next, const Value& value) {
  std::memcpy(next, &value, sizeof value);
  return next + sizeof value;
}

template <typename Value>
const std::uint8_t* get(const std::uint8_t* next, Value& value) {
  std::memcpy(&value, next, sizeof value);
  return next + sizeof value;
}

// Whether `value` fits the small field `Field`, which takes it.
template <typename Field>
bool fits(std::int64_t value, Field& field) {
  field = static_cast<Field>(value);
  return value >= 0 && value <= std::numeric_limits<Field>::max();
}

bool has_real_value(const SymbolRecord& record) {
  return record.real_value != 0.0 || std::signbit(record.real_value);
}

// Whether the source holds the record's text where the record begins.
bool text_in_source(const SymbolRecord& record, std::string_view source) {
  if (record.text.empty()) return true;
  const auto first = static_cast<std::size_t>(record.first.offset);
  return first <= source.size() && source.size() - first >= record.text.size() &&
         std::memcmp(source.data() + first, record.text.data(), record.text.size()) == 0;
}

bool as_small(const SymbolRecord& record, const RecordLog& log, SmallSymbol& small) {
  const std::int64_t length = record.last.offset - record.first.offset;
  const bool common_shape = record.last.line == record.first.line &&
                            std::int64_t{record.last.column} - record.first.column == length &&
                            record.end_offset == record.last.offset + 1;
  if (!common_shape || !fits(length, small.length) ||
      !fits(record.first.column, small.first_column) ||
      !fits(std::int64_t{record.first.line} - log.previous.line, small.first_line) ||
      !fits(record.first.offset - log.previous.offset, small.first_offset)) {
    return false;
  }
  small.kind = static_cast<std::uint8_t>(first_small_kind + static_cast<int>(record.symbol));
  small.int_value = record.int_value;
  small.text_size = static_cast<std::uint8_t>(record.text.size());
  small.flags = static_cast<std::uint8_t>((record.reserved ? reserved_flag : 0) |
                                          (has_real_value(record) ? real_flag : 0) |
                                          (text_in_source(record, log.source) ? 0 : text_flag));
  return true;
}

void log_symbol(void* context, const SymbolRecord& record) {
  auto& log = *static_cast<RecordLog*>(context);
  std::uint8_t* next = room(log);
  if (next == nullptr) return;
  assert(record.text.size() <= most_text_bytes);
  const std::uint8_t* const start = next;
  SmallSymbol small;
  bool with_text = true;
  if (as_small(record, log, small)) [[likely]] {
    next = put(next, small);
    if ((small.flags & real_flag) != 0) next = put(next, record.real_value);
    with_text = (small.flags & text_flag) != 0;
  } else {
    next = put(next, whole_symbol_kind);
    next = put(next, record);
  }
  if (with_text && !record.text.empty()) {
    std::memcpy(next, record.text.data(), record.text.size());
    next += record.text.size();
  }
  log.last->used += static_cast<std::size_t>(next - start);
  log.previous = record.first;
}

void log_mark(void* context, const MarkRecord& record) {
  auto& log = *static_cast<RecordLog*>(context);
  std::uint8_t* next = room(log);
  if (next == nullptr) return;
  const std::uint8_t* const start = next;
  next = put(next, mark_kind);
  next = put(next, record);
  log.last->used += static_cast<std::size_t>(next - start);
}

// The symbol at `next`, told from `previous`, into `record`, every field of which it sets;
// returns what follows it.
const std::uint8_t* get_symbol(const std::uint8_t* next, const Place& previous,
                               std::string_view source, SymbolRecord& record) {
  const char* text = nullptr;
  if (*next == whole_symbol_kind) {
    next = get(next + 1, record);
    text = reinterpret_cast<const char*>(next);
    next += record.text.size();
  } else {
    SmallSymbol small;
    next = get(next, small);
    record.symbol = static_cast<Symbol>(small.kind - first_small_kind);
    record.reserved = (small.flags & reserved_flag) != 0;
    record.first = {previous.line + small.first_line, small.first_column,
                    previous.offset + small.first_offset};
    record.last = {record.first.line, record.first.column + small.length,
                   record.first.offset + small.length};
    record.end_offset = record.last.offset + 1;
    record.int_value = small.int_value;
    record.real_value = 0.0;
    if ((small.flags & real_flag) != 0) next = get(next, record.real_value);
    if ((small.flags & text_flag) != 0) {
      text = reinterpret_cast<const char*>(next);
      next += small.text_size;
    } else {
      text = source.data() + record.first.offset;
    }
    record.text = {text, small.text_size};
  }
  record.text =
      record.text.empty() ? std::string_view() : std::string_view(text, record.text.size());
  return next;
}

}  // namespace

RecordHandlers logging_handlers(RecordLog& log) {
  return {&log, log_symbol, log_mark};
}

void hand_over_log(const RecordLog& log, std::int32_t first_line, const RecordHandlers& handlers) {
  // One record of each kind, whose every field is set for each record in turn: constructing
  // them afresh would clear them first, which costs as much as the rest.
  SymbolRecord symbol;
  MarkRecord mark;
  Place previous;
  for (const RecordLog::Block* block = log.first; block != nullptr; block = block->next) {
    const std::uint8_t* next = block->bytes;
    const std::uint8_t* const end = block->bytes + block->used;
    while (next != end) {
      if (*next == mark_kind) {
        next = get(next + 1, mark);
        mark.place = place_in_source(mark.place, first_line);
        if (handlers.mark != nullptr) handlers.mark(handlers.context, mark);
        continue;
      }
      next = get_symbol(next, previous, log.source, symbol);
      previous = symbol.first;
      symbol.first = place_in_source(symbol.first, first_line);
      symbol.last = place_in_source(symbol.last, first_line);
      if (handlers.symbol != nullptr) handlers.symbol(handlers.context, symbol);
    }
  }
}

}  // namespace pascals
