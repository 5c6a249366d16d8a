/*
 * Puts bytes into anonymous kernel memory behind an ordinary descriptor, which the caller then
 * owns and must close, and reads such memory or a disk file back whole.
 */
#include "support/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pascals::testing {

int memory_file(std::string_view bytes) {
  const int handle = memfd_create("pascals-test", 0);
  if (handle < 0) throw std::runtime_error("memfd_create failed");
  // A write may take fewer bytes than asked, so the rest is sent until all are in.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t count = write(handle, bytes.data() + done, bytes.size() - done);
    if (count <= 0) {
      close(handle);
      throw std::runtime_error("writing a memory file failed");
    }
    done += static_cast<std::size_t>(count);
  }
  // The writes left the position at the end, where a reader would find nothing.
  lseek(handle, 0, SEEK_SET);
  return handle;
}

std::string memory_file_contents(int handle) {
  std::string contents;
  char block[65536];
  for (off_t offset = 0;;) {
    // Reading at an explicit offset leaves the descriptor's own position alone.
    const ssize_t count = pread(handle, block, sizeof block, offset);
    if (count <= 0) return contents;
    contents.append(block, static_cast<std::size_t>(count));
    offset += count;
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace pascals::testing
