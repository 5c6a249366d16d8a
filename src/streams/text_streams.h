#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace pascals {

inline constexpr int stream_buffer_size = 256;

// Bytes read from one handle a request at a time, or a source held in memory whole, handed out
// one at a time. Invariant: 0 <= read_position <= fill_count; read_position == fill_count: used
// up.
struct InputBuffer {
  platform::Handle system_handle = platform::no_handle;
  std::array<std::uint8_t, stream_buffer_size> buffer{};  // where requests go, unless block is set
  // A larger block of the caller's that requests go to instead (an in-process scan), or null.
  std::uint8_t* block = nullptr;
  std::size_t block_size = 0;
  // Where the bytes at hand lie when not in buffer: the block, or a source held in memory.
  const std::uint8_t* held = nullptr;
  bool in_memory = false;  // a source held in memory: all of it is at hand from the start
  std::int64_t read_position = 0;
  std::int64_t fill_count = 0;
  std::int64_t buffer_offset = 0;  // bytes of the stream before the first at hand
  // Standard input has delivered 0 bytes: it is at its end for the rest of the run, and no
  // further request is made (at a terminal, each one would wait for another Ctrl-D).
  bool input_ended = false;
};

// The bytes at hand, read_position to fill_count of them still to be handed out.
inline const std::uint8_t* held_bytes(const InputBuffer& in) {
  return in.held != nullptr ? in.held : in.buffer.data();
}

enum class OpenState : std::uint8_t { closed, open_for_reading };

// The source: a file, standard input or bytes held in memory. Never closed by the scan.
struct SourceText {
  InputBuffer stream;
  OpenState open_state = OpenState::closed;
  bool is_standard_input = false;
};

// Where the listing goes: to a handle, appended to a caller's string, or nowhere.
enum class OutputTarget : std::uint8_t { system, memory, none };

// Standard output, collected per statement and handed over at the end of each.
struct ConsoleOutput {
  OutputTarget target = OutputTarget::system;
  platform::Handle system_handle = platform::standard_output();
  std::string* memory = nullptr;  // the string appended to when target is memory
  std::array<std::uint8_t, stream_buffer_size> buffer{};
  std::int32_t fill_count = 0;
};

struct RunEnding;

// Every stream of the run, the error number of the last failed operation on any of them, and how
// the run ended. While io_error is not 0, reads, writes and opens do nothing; after a failure it
// stays set, so that nothing more is read or written once the report is out.
struct TextStreams {
  std::uint16_t io_error = 0;
  int system_error = 0;  // the system's own code behind io_error, when it came from the system
  // What the program does as the run ends (run_end.h), or null: the run just ends, as a scan
  // in-process does.
  const RunEnding* ending = nullptr;
  bool run_ended = false;
  int exit_status = 0;
  InputBuffer console_input{platform::standard_input()};
  ConsoleOutput console_output;
  SourceText source;
};

// Sets io_error from the system's code of a failed read, write or open.
void note_system_error(TextStreams& io, int error_code);

// Makes one read request into `in` if it is used up. A failed request sets io_error (and the
// system's code) and leaves it used up. Returns whether a byte is ready.
bool fill_if_used_up(InputBuffer& in, TextStreams& io);

// The next byte of `in` without taking it, after one read request if it is used up; -1 at the
// end of the data, and while or once io_error is set.
int peek_byte(InputBuffer& in, TextStreams& io);

// Moves the bytes `from` holds and has not handed out into `to`, which must be used up, and with
// them whether the input has ended: both read the same standard input.
void move_unread(InputBuffer& from, InputBuffer& to);

}  // namespace pascals
