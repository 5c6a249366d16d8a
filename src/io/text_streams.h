#pragma once

#include <array>
#include <cstdint>

#include "io/platform.h"

namespace pascals {

inline constexpr int stream_buffer_size = 256;

// Bytes read from one handle in requests of up to 256 bytes, handed out one at a time.
// Invariant: 0 <= read_position <= fill_count <= 256; read_position == fill_count: used up.
struct InputBuffer {
  platform::Handle system_handle = platform::no_handle;
  std::array<std::uint8_t, stream_buffer_size> buffer{};
  std::int32_t read_position = 0;
  std::int32_t fill_count = 0;
  // Standard input has delivered 0 bytes: it is at its end for the rest of the run, and no
  // further request is made (at a terminal, each one would wait for another Ctrl-D).
  bool input_ended = false;
};

enum class OpenState : std::uint8_t { closed, open_for_reading };

inline constexpr int max_source_name = 255;

// The source: a named file, or standard input when the name is empty. Never closed.
struct SourceText {
  InputBuffer stream;
  OpenState open_state = OpenState::closed;
  std::array<char, max_source_name + 1> name{};  // NUL ended
  bool is_standard_input = false;
};

// Standard output, collected per statement and handed over at the end of each.
struct ConsoleOutput {
  platform::Handle system_handle = platform::standard_output();
  std::array<std::uint8_t, stream_buffer_size> buffer{};
  std::int32_t fill_count = 0;
};

// Every stream of the run and the error number of the last failed operation on any of them.
// While io_error is not 0, reads, writes and opens do nothing.
struct TextStreams {
  std::uint16_t io_error = 0;
  InputBuffer console_input{platform::standard_input()};
  ConsoleOutput console_output;
  SourceText source;
};

// Makes one read request into `in` if it is used up. A failed request sets io_error and leaves
// it used up. Returns whether a byte is ready.
bool fill_if_used_up(InputBuffer& in, std::uint16_t& io_error);

// The next byte of `in` without taking it, after one read request if it is used up; -1 at the
// end of the data, and while or once io_error is set.
int peek_byte(InputBuffer& in, std::uint16_t& io_error);

// Moves the bytes `from` holds and has not handed out into `to`, which must be used up, and with
// them whether the input has ended: both read the same standard input.
void move_unread(InputBuffer& from, InputBuffer& to);

}  // namespace pascals
