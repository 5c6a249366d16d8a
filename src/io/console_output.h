#pragma once

#include <cstdint>
#include <string_view>

#include "io/text_streams.h"
#include "state/symbol.h"

// The console output helpers. Each adds to the statement being collected; end_statement hands it
// to the system, and a statement longer than the buffer goes out one full buffer at a time.
// A failed hand-over sets io_error to 101; while io_error is set they all do nothing.
namespace pascals {

void write_text(TextStreams& io, std::string_view text);

// `character` right-justified in a field of `width`: width - 1 blanks first when width > 1.
void write_char(TextStreams& io, std::uint8_t character, std::int32_t width = 0);

// Decimal, right-justified in a field of `width`, never cut.
void write_integer(TextStreams& io, std::int32_t value, std::int32_t width = 0);

// The name up to its first NUL, or all ten characters when it has none.
void write_symbol_name(TextStreams& io, const SymbolName& name);

// CR LF.
void write_line_end(TextStreams& io);

void end_statement(TextStreams& io);

}  // namespace pascals
