#pragma once

#include <string_view>

#include "streams/text_streams.h"

namespace pascals {

// Opens the source the user typed the name of, by the dialogue's rules: either separator becomes
// the system's, and the name stops at a NUL or after 255 characters. An empty name makes standard
// input the source, taking over the bytes the console input has already buffered. A failure sets
// io_error: a directory is refused with 5, and a missing file whose directory is missing too gives
// 3.
void open_source(TextStreams& io, std::string_view name);

}  // namespace pascals
