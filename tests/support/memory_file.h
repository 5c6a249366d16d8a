#pragma once

#include <string>
#include <string_view>

namespace pascals::testing {

// An anonymous memory file holding `bytes`, positioned at its start. Throws when the system
// refuses.
int memory_file(std::string_view bytes);

// Everything a memory file holds, whatever its position.
std::string memory_file_contents(int handle);

// Every byte of the file at `path`; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace pascals::testing
