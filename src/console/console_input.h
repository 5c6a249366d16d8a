#pragma once

#include <array>

#include "streams/text_streams.h"

namespace pascals {

inline constexpr int source_name_length = 20;

// 20 characters; a name of fewer is followed by one NUL.
using SourceName = std::array<char, source_name_length>;

// Takes characters from the console input until a CR or LF is next, 20 are taken or the input
// is at its end; a NUL follows a shorter name. Does not discard the rest of the line.
void read_source_name(TextStreams& io, SourceName& name);

// Discards the console input up to and including the next line end: an LF, or a CR with an LF
// right after it. Returns at once when the input is at its end.
void discard_console_line(TextStreams& io);

}  // namespace pascals
