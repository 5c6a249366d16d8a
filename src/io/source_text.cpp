/*
 * Chooses where the source bytes come from, a named file, standard input or memory, and starts
 * their offsets at 0. A named file is opened and checked before it is attached, so a failure
 * leaves the stream as it was, though the new name is already stored.
 */
#include "io/source_text.h"

#include <algorithm>

#include "io/system_error.h"

namespace pascals {

void attach_source(SourceText& source, platform::Handle handle) {
  source.stream.system_handle = handle;
  source.stream.read_position = 0;
  source.stream.fill_count = 0;
  source.stream.buffer_offset = 0;
  source.open_state = OpenState::open_for_reading;
  source.is_standard_input = handle == platform::standard_input();
}

void attach_memory_source(SourceText& source, std::string_view bytes) {
  attach_source(source, platform::no_handle);
  // Never null, so that an empty source is still read from memory.
  static constexpr std::uint8_t nothing = 0;
  const auto* first =
      bytes.empty() ? &nothing : reinterpret_cast<const std::uint8_t*>(bytes.data());
  source.stream.memory_next = first;
  source.stream.memory_end = first + bytes.size();
}

void open_source(TextStreams& io, std::string_view name) {
  if (io.io_error != 0) return;
  SourceText& source = io.source;
  // Cut to 255 characters, so that the 256-byte array keeps a NUL at its end for open_file.
  // Without a NUL in the name, find gives npos and the limit decides.
  name = name.substr(0, std::min(name.find('\0'), std::size_t{max_source_name}));
  auto stored_end = std::copy(name.begin(), name.end(), source.name.begin());
  std::fill(stored_end, source.name.end(), '\0');
  std::replace(source.name.begin(), stored_end, platform::other_separator, platform::separator);

  if (name.empty()) {
    // Comes first because move_unread needs a used-up target. Offset 0 is then the first byte the
    // console had not handed out.
    attach_source(source, platform::standard_input());
    move_unread(io.console_input, source.stream);
    return;
  }
  // A directory is refused as access is; a file that cannot even be looked at, by its own error.
  const OpenedFile file = open_file(source.name.data());
  if (file.handle == platform::no_handle) {
    io.io_error = file.directory ? access_refused : map_open_error(file.error, source.name.data());
    return;
  }
  attach_source(source, file.handle);
}

OpenedFile open_file(const char* name) {
  const platform::Opened opened = platform::open_for_reading(name);
  if (opened.handle == platform::no_handle) return {platform::no_handle, opened.error, false};
  // Asked of the open handle, not the name, so the answer is about the very file that will be
  // read.
  const platform::FileKind kind = platform::file_kind(opened.handle);
  if (kind.error != 0 || kind.directory) {
    platform::close_handle(opened.handle);
    return {platform::no_handle, kind.error, kind.directory};
  }
  return {opened.handle, 0, false};
}

}  // namespace pascals
