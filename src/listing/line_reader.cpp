#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "listing/listing.h"
#include "pascals/listing_form.h"
#include "platform/system_error.h"
#include "streams/run_end.h"
#include "streams/source_text.h"
#include "streams/text_output.h"

namespace pascals {

namespace {

constexpr std::uint8_t tab = 9;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t blank = ' ';

// Makes room for `count` more stored positions while the line keeps within `most`. Past them the
// line is too long for its positions to be counted (error 75); running out of memory is
// error 12. Growing by doubling keeps the moves few.
bool make_room(ScanState& state, TextStreams& io, std::int64_t count, std::int32_t most) {
  LineBuffer& line = state.line_buffer;
  const std::int64_t needed = state.line_length + count;
  if (needed <= line.capacity) [[likely]] {
    return true;
  }
  if (needed > most) {
    note_system_error(io, platform::value_too_large);
    return false;
  }
  const std::int64_t doubled = std::max<std::int64_t>(256, std::int64_t{line.capacity} * 2);
  const auto capacity =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::max(needed, doubled), most));
  void* const grown = std::realloc(line.elements, static_cast<std::size_t>(capacity));
  if (grown == nullptr) {
    note_system_error(io, platform::out_of_memory);
    return false;
  }
  line.elements = static_cast<std::uint8_t*>(grown);
  line.capacity = capacity;
  return true;
}

// Stores `count` visible characters (or blanks of a tab) from `characters` at the line's next
// positions; the line end keeps the last position for itself.
bool store_visible(ScanState& state, TextStreams& io, const std::uint8_t* characters,
                   std::int64_t count) {
  if (!make_room(state, io, count, state.line_buffer.max_positions - 1)) return false;
  std::memcpy(state.line_buffer.elements + state.line_length, characters,
              static_cast<std::size_t>(count));
  state.line_length += static_cast<std::int32_t>(count);
  return true;
}

// Lists the `count` characters at `characters`, each a statement of its own, handed over from
// where it lies.
bool list_each(TextStreams& io, const std::uint8_t* characters, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    if (!write_byte_statement(io, characters + i)) return false;
  }
  return true;
}

// From the line's next position on, its positions lie at `offset` and on (linear), or all on the
// one byte at `offset` (the blanks of a tab).
bool set_offsets(ScanState& state, TextStreams& io, bool linear, std::int64_t offset) {
  if (set_offset_segment(state.line_offsets, state.line_length + 1, linear, offset)) return true;
  note_system_error(io, platform::out_of_memory);
  return false;
}

// Stores and lists the blanks of the tab at `offset`: at least one, and as many as reach the
// next position 8k + 1.
bool list_tab(ScanState& state, TextStreams& io, std::int64_t offset, bool lists) {
  if (!set_offsets(state, io, false, offset)) return false;
  do {
    if (!store_visible(state, io, &blank, 1)) return false;
    if (lists && !write_byte_statement(io, &blank)) return false;
  } while (state.line_length % tab_stop != 1);
  return set_offsets(state, io, true, offset + 1);
}

// Lists and stores the source bytes at hand, up to a line end: each run of visible characters is
// stored at once and listed a character at a time, each blank of a tab the same. Other control
// characters are dropped. When output goes nowhere, the characters are stored alone.
void list_held(ScanState& state, TextStreams& io) {
  InputBuffer& in = io.source.stream;
  const std::uint8_t* const bytes = held_bytes(in);
  const std::int64_t end = in.fill_count;
  const bool lists = takes_output(io);
  std::int64_t next = in.read_position;
  while (next < end) {
    const std::int64_t run_end =
        std::find_if(bytes + next, bytes + end, [](std::uint8_t c) { return c < blank; }) - bytes;
    if (run_end > next) {
      const std::int64_t count = run_end - next;
      if (!store_visible(state, io, bytes + next, count) ||
          (lists && !list_each(io, bytes + next, count))) {
        break;
      }
      next = run_end;
      continue;
    }
    const std::uint8_t character = bytes[next];
    if (character == line_feed || character == carriage_return) break;
    const std::int64_t offset = in.buffer_offset + next;
    const bool taken = character == tab ? list_tab(state, io, offset, lists)
                                        : set_offsets(state, io, true, offset + 1);  // dropped
    ++next;  // the character is read, even when it failed
    if (!taken) break;
  }
  in.read_position = next;
  check_io(io);
}

// Lists and stores the characters in front of the line end, the bytes at hand at a time.
void list_line(ScanState& state, TextStreams& io) {
  while (!at_line_end(io)) {  // a failed read makes this true; the checks after it end the run
    list_held(state, io);
    if (io.run_ended) return;
  }
}

void close_listing(TextStreams& io) {
  write_line_end(io);
  end_checked_statement(io);
  write_text(io, closing_line);
  write_line_end(io);
  end_checked_statement(io);
  finish_run(io);
}

// Reads the line end after the visible characters: CR LF, a lone CR and a lone LF are each one
// line end and are stored as LF; at the end of the data 26 is stored. Its position lies where its
// first byte does, whatever was dropped before it.
void store_line_end(ScanState& state, TextStreams& io) {
  const std::int64_t offset = source_offset(io.source);
  const std::uint8_t line_end = read_char(io);
  if (!checked(io)) return;
  if (line_end == carriage_return) {
    read_char_if(io, line_feed);
    if (!checked(io)) return;
  }
  if (make_room(state, io, 1, state.line_buffer.max_positions)) {
    set_offsets(state, io, true, offset);
  }
  if (!checked(io)) return;
  state.line_buffer.elements[state.line_length++] =
      line_end == carriage_return ? line_feed : line_end;
}

// Lists the next line and stores it, or closes the listing at the end of the source.
void list_next_line(ScanState& state, TextStreams& io) {
  const bool source_ended = at_end(io);
  if (!checked(io)) return;
  if (source_ended) {
    close_listing(io);
    return;
  }

  if (state.error_column != 0) {  // an empty line after a line of marks
    write_statement(io, line_end_text);
    if (!checked(io)) return;
    state.error_column = 0;
  }
  write_statement(io, line_end_text);
  if (!checked(io)) return;
  write_integer(io, state.line_number, 5);
  write_text(io, "  ");
  end_statement(io);
  if (!checked(io)) return;
  // A quoted literal going on past the line keeps its characters on it.
  if (state.carry_from != 0) {
    if (!carry_positions(state, io, state.carry_from, state.line_length)) return;
    state.carry_from = 1;
  }
  state.current_line = state.line_number;
  if (state.line_number < INT32_MAX) ++state.line_number;
  state.line_length = 0;
  state.column = 0;
  if (!start_line_offsets(state.line_offsets, source_offset(io.source))) {
    note_system_error(io, platform::out_of_memory);
  }
  if (!checked(io)) return;

  list_line(state, io);
  if (io.run_ended) return;
  write_statement(io, line_end_text);
  if (!checked(io)) return;
  store_line_end(state, io);
  if (io.run_ended) return;

  state.column = 1;
  state.current_char = state.line_buffer[0];
}

}  // namespace

bool carry_positions(ScanState& state, TextStreams& io, std::int32_t from, std::int32_t to) {
  LineBuffer& carried = state.carried;
  const std::int64_t count = std::int64_t{to} - from + 1;
  const std::int64_t needed = state.carried_length + count;
  if (needed > carried.max_positions) {
    note_system_error(io, platform::value_too_large);
    check_io(io);
    return false;
  }
  if (needed > carried.capacity) {
    const std::int64_t doubled = std::max<std::int64_t>(256, std::int64_t{carried.capacity} * 2);
    const auto capacity = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max(needed, doubled), carried.max_positions));
    void* const grown = std::realloc(carried.elements, static_cast<std::size_t>(capacity));
    if (grown == nullptr) {
      note_system_error(io, platform::out_of_memory);
      check_io(io);
      return false;
    }
    carried.elements = static_cast<std::uint8_t*>(grown);
    carried.capacity = capacity;
  }
  std::memcpy(carried.elements + state.carried_length, state.line_buffer.elements + from - 1,
              static_cast<std::size_t>(count));
  state.carried_length = static_cast<std::int32_t>(needed);
  return true;
}

void start_listing(ScanState& state) {
  state.line_number = 0;
  state.line_length = 0;
  state.column = 0;
  state.current_char = ' ';
  state.error_column = 0;
  state.reported_errors.reset();
}

void read_next_line(ScanState& state, TextStreams& io) {
  if (io.run_ended) return;
  list_next_line(state, io);
  // An ended run leaves the line used up, so that every later request comes back here at once.
  if (io.run_ended) state.column = state.line_length;
}

}  // namespace pascals
