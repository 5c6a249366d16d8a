// Preloaded into a run of the program (LD_PRELOAD), records the size of every write to standard
// output and counts the read requests, so that the floor program can replay the same calls.
// When the process ends through _exit, the sizes go to the file named by RECORD_WRITES_LOG as
// 32-bit numbers, and the number of read requests to standard error.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
std::vector<size_t>* write_sizes = nullptr;
unsigned long read_calls = 0;

using WriteFunction = ssize_t (*)(int, const void*, size_t);
using ReadFunction = ssize_t (*)(int, void*, size_t);
}  // namespace

extern "C" ssize_t write(int handle, const void* data, size_t size) {
  static const auto real_write = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  if (handle == 1) {
    if (write_sizes == nullptr) write_sizes = new std::vector<size_t>();
    write_sizes->push_back(size);
  }
  return real_write(handle, data, size);
}

extern "C" ssize_t read(int handle, void* data, size_t size) {
  static const auto real_read = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  if (handle != 0) ++read_calls;  // the source's requests; the console's are few
  return real_read(handle, data, size);
}

extern "C" void _exit(int status) {
  if (const char* log_name = std::getenv("RECORD_WRITES_LOG")) {
    if (FILE* log = std::fopen(log_name, "wb")) {
      if (write_sizes != nullptr) {
        for (const size_t size : *write_sizes) {
          const auto size32 = static_cast<std::uint32_t>(size);
          std::fwrite(&size32, sizeof size32, 1, log);
        }
      }
      std::fclose(log);
    }
    std::fprintf(stderr, "writes %zu reads %lu\n", write_sizes ? write_sizes->size() : 0,
                 read_calls);
  }
  syscall(SYS_exit_group, status);
  __builtin_unreachable();
}
