#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a running program waits at, as far as the system shows it.
namespace pascals::judge {

enum class InputWait : std::uint8_t {
  reading,      // blocked reading its standard input, with nothing typed left unread
  not_reading,  // running, or waiting for something else, or with typed bytes still unread
  unknown,      // the system does not show what its processes wait at
};

// Whether the process `pid` or one it started waits to read its standard input, the pipe whose
// write end is `input`.
InputWait input_wait(int pid, int input);

// The same, cheaply, once the program has written all it should: whether it has read every
// byte typed and the process `pid` is asleep (reading being all it has left to do).
InputWait waits_after_reading(int pid, int input);

// For a program that ran out of time, for people: whether the process `pid` or one it started is
// blocked reading its standard input, how much of the `typed` bytes written to it are still
// unread in the pipe whose write end is `input`, whether the final Enter was among them, and
// whether `output` already holds the closing text.
std::string what_it_waits_at(int pid, int input, std::size_t typed, bool final_enter_typed,
                             std::string_view output);

}  // namespace pascals::judge
