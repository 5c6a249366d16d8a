#include "scanner/vocabulary.h"

namespace pascals {

void init_vocabulary(ScanState& state) {
  state.line_number = 0;
  state.line_length = 0;
  state.column = 0;
  state.current_char = ' ';
  state.error_column = 0;
  state.reported_errors.reset();
}

}  // namespace pascals
