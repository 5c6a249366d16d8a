#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a program that ran out of time was doing, as far as the system shows it.
namespace pascals::judge {

// For people: whether the process `pid` or one it started is blocked reading its standard input,
// how much of the `dialogue_size` bytes written to it are still unread in the pipe whose write end
// is `input`, and whether `output` already holds the closing text.
std::string what_it_waits_at(int pid, int input, std::size_t dialogue_size,
                             std::string_view output);

}  // namespace pascals::judge
