// The floor of the program's cost: the same system calls and nothing else. Reads the source in
// 256-byte requests as the program does, and hands the recorded output to the system in exactly
// the recorded writes. Usage: floor SOURCE OUTPUT SIZES, where SIZES holds one 32-bit size per
// write (as record_writes leaves it); both recordings are mapped, not read. The requests are made
// through the program's own platform layer, so that both make them the same way.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

namespace {
const void* map_file(const char* name, std::size_t& size) {
  const int handle = open(name, O_RDONLY);
  struct stat status {};
  if (handle < 0 || fstat(handle, &status) != 0) return nullptr;
  size = static_cast<std::size_t>(status.st_size);
  return size == 0 ? "" : mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, handle, 0);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor SOURCE OUTPUT SIZES\n");
    return 2;
  }
  std::size_t output_size = 0;
  std::size_t sizes_bytes = 0;
  const auto* output = static_cast<const char*>(map_file(argv[2], output_size));
  const auto* sizes = static_cast<const std::uint32_t*>(map_file(argv[3], sizes_bytes));
  const int source = open(argv[1], O_RDONLY);
  if (output == nullptr || sizes == nullptr || source < 0) return 2;

  // One read per 256 written bytes spreads the reads over the run, as the listing does.
  char block[256];
  std::size_t written = 0;
  std::size_t read_due = 0;
  bool source_left = true;
  for (std::size_t i = 0; i < sizes_bytes / sizeof *sizes; ++i) {
    while (source_left && read_due <= written) {
      source_left = pascals::platform::read_some(source, block, sizeof block) > 0;
      read_due += sizeof block;
    }
    if (pascals::platform::write_all(1, output + written, sizes[i]) != 0) return 1;
    written += sizes[i];
  }
  while (source_left) {
    source_left = pascals::platform::read_some(source, block, sizeof block) > 0;
  }
  return 0;
}
