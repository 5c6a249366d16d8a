#include "console/console_ending.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console_input.h"
#include "platform/platform.h"
#include "streams/text_output.h"

namespace pascals {

namespace {

constexpr int max_calls_to_console = 9;
constexpr int max_calls_otherwise = 257;

// The calls that enclose the failed statement, as platform::collect_call_chain gives them.
struct CallChain {
  std::array<std::uint32_t, max_calls_otherwise> places{};
  int count = 0;
};

void write_hex8(TextStreams& io, std::uint32_t value) {
  static constexpr std::string_view hex_digits = "0123456789ABCDEF";
  char text[8];
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = hex_digits[value & 0xF];
  write_text(io, std::string_view(text, sizeof text));
}

void write_place_line(TextStreams& io, std::uint32_t place) {
  write_text(io, "  0x");
  write_hex8(io, place);
  write_line_end(io);
  end_statement(io);
}

// The run-time error report of error `number` at `place`, on the console output.
void write_error_report(TextStreams& io, std::uint16_t number, std::uint32_t place,
                        std::uintptr_t failed_call) {
  io.io_error = 0;  // for the report's own writes
  CallChain chain;
  chain.count = platform::collect_call_chain(chain.places, failed_call);
  const int max_calls = platform::is_character_device(io.console_output.system_handle)
                            ? max_calls_to_console
                            : max_calls_otherwise;
  // The report's own writes are not checked: if the output has failed, it is lost.
  write_text(io, "Runtime error ");
  write_integer(io, number);
  write_text(io, " at 0x");
  write_hex8(io, place);
  write_line_end(io);
  end_statement(io);
  write_place_line(io, place);
  for (int i = 0; i < chain.count && i < max_calls; ++i) {
    write_place_line(io, chain.places[static_cast<std::size_t>(i)]);
  }
  // With no chain to show (no unwinder on the host), the place stands as its one call line, so
  // that every report has the same form.
  if (chain.count == 0) write_place_line(io, place);
  write_line_end(io);
  end_statement(io);
  io.io_error = number;
}

// Reads and discards the console line the user ends the run with (Enter).
void read_last_line(TextStreams& io) {
  // A source on standard input gives back what it buffered and did not use, so that the line
  // read here is the one after the source's end.
  if (io.source.is_standard_input) move_unread(io.source.stream, io.console_input);
  discard_console_line(io);
  check_io(io);
}

}  // namespace

const RunEnding console_ending{read_last_line, write_error_report};

}  // namespace pascals
