/*
 * Prepares a source for the inline readers: open_source_file yields a handle only for a name that
 * opens and is not a directory, while attach_source and attach_memory_source point the stream at a
 * handle or at bytes in memory.
 */
#include "streams/source_text.h"

#include <cerrno>

#include "platform/system_error.h"

namespace pascals {

void attach_source(SourceText& source, platform::Handle handle, std::uint8_t* block,
                   std::size_t block_size) {
  InputBuffer& in = source.stream;
  in.system_handle = handle;
  in.block = block;
  in.block_size = block_size;
  in.held = nullptr;
  in.in_memory = false;
  in.read_position = 0;
  in.fill_count = 0;
  in.buffer_offset = 0;
  source.open_state = OpenState::open_for_reading;
  source.is_standard_input = handle == platform::standard_input();
}

void attach_memory_source(SourceText& source, std::string_view bytes) {
  // Has to come first: attach_source clears in_memory, held and fill_count, which are then set for
  // the bytes.
  attach_source(source, platform::no_handle);
  InputBuffer& in = source.stream;
  in.in_memory = true;
  in.held = reinterpret_cast<const std::uint8_t*>(bytes.data());
  in.fill_count = static_cast<std::int64_t>(bytes.size());
}

void refuse_directory(TextStreams& io) {
  io.io_error = access_refused;
  io.system_error = EISDIR;
}

platform::Handle open_source_file(TextStreams& io, const char* name) {
  const platform::Opened opened = platform::open_for_reading(name);
  int error = opened.error;
  if (opened.handle != platform::no_handle) {
    const platform::FileKind kind = platform::file_kind(opened.handle);
    if (kind.error == 0 && !kind.directory) return opened.handle;
    // Both failures below return no handle, so the one opened here must be closed first or it
    // would leak.
    platform::close_handle(opened.handle);
    if (kind.directory) {
      refuse_directory(io);
      return platform::no_handle;
    }
    error = kind.error;
  }
  io.io_error = map_open_error(error, name);
  io.system_error = error;
  return platform::no_handle;
}

}  // namespace pascals
