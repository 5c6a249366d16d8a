#include <cassert>

#include "driver/run_end.h"
#include "io/console_output.h"
#include "listing/listing.h"

namespace pascals {

namespace {
constexpr std::int32_t caret_and_number = 3;
}

namespace {
void hand_over_mark(const ScanState& state, const TextStreams& io, int number, bool shown) {
  if (io.run_ended || state.records.mark == nullptr) return;
  state.records.mark(state.records.context,
                     MarkRecord{number, place_of(state, state.column), shown});
}
}  // namespace

void mark_error(ScanState& state, TextStreams& io, int number) {
  assert(number >= 0 && number <= 255);
  if (state.error_column == 0) {  // the first mark under this line
    write_text(io, " ****");
    end_checked_statement(io);
  }
  if (state.column <= state.error_column) {  // too close to the previous mark
    hand_over_mark(state, io, number, false);
    return;
  }
  // The blanks are counted from error_column, not from what the output line holds.
  write_char(io, ' ', state.column - state.error_column);
  write_char(io, '^');
  write_integer(io, number, 2);
  end_checked_statement(io);
  state.error_column = state.column + caret_and_number;
  state.reported_errors.set(static_cast<std::size_t>(number));
  hand_over_mark(state, io, number, true);
}

}  // namespace pascals
