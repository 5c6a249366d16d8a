#include <cassert>

#include "listing/listing.h"
#include "pascals/listing_form.h"
#include "streams/run_end.h"
#include "streams/text_output.h"

namespace pascals {

namespace {
void add_mark(ScanState& state, const TextStreams& io, int number, bool shown) {
  if (!io.run_ended) add_mark_record(state, number, state.column, shown);
}
}  // namespace

void mark_error(ScanState& state, TextStreams& io, int number) {
  assert(number >= 0 && number <= 255);
  if (state.error_column == 0) {  // the first mark under this line
    write_text(io, " ****");
    end_checked_statement(io);
  }
  if (state.column <= state.error_column) {  // too close to the previous mark
    add_mark(state, io, number, false);
    return;
  }
  // The blanks are counted from error_column, not from what the output line holds.
  write_char(io, ' ', state.column - state.error_column);
  write_char(io, '^');
  write_integer(io, number, 2);
  end_checked_statement(io);
  state.error_column = state.column + caret_and_number;
  state.reported_errors.set(static_cast<std::size_t>(number));
  add_mark(state, io, number, true);
}

}  // namespace pascals
