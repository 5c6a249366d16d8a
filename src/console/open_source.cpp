/*
 * Makes a typed name into the run's source: an empty name takes standard input, another is opened
 * as a file.
 */
#include "console/open_source.h"

#include <algorithm>
#include <array>

#include "streams/source_text.h"

namespace pascals {

namespace {
constexpr std::size_t max_source_name = 255;
}

void open_source(TextStreams& io, std::string_view name) {
  if (io.io_error != 0) return;
  std::array<char, max_source_name + 1> stored{};  // NUL ended
  // Without a NUL, find gives npos, so the minimum is 255 and the array's last byte stays the
  // ending NUL.
  name = name.substr(0, std::min(name.find('\0'), max_source_name));
  const auto stored_end = std::copy(name.begin(), name.end(), stored.begin());
  std::replace(stored.begin(), stored_end, platform::other_separator, platform::separator);

  if (name.empty()) {
    attach_source(io.source, platform::standard_input());
    move_unread(io.console_input, io.source.stream);
    return;
  }
  const platform::Handle file = open_source_file(io, stored.data());
  if (file != platform::no_handle) attach_source(io.source, file);
}

}  // namespace pascals
