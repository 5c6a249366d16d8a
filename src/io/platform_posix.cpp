#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "io/platform.h"

// The chain of calls is read with the system's unwinder, within the bounds of the program's own
// code that its program headers give. Hosts without them have no chain (the browser's is inline).
#if __has_include(<unwind.h>) && __has_include(<link.h>) && !defined(__EMSCRIPTEN__)
#define PASCALS_CALL_CHAIN 1
#include <link.h>
#include <unwind.h>
#else
#define PASCALS_CALL_CHAIN 0
#endif

namespace pascals::platform {

namespace {
bool would_block(long error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until `handle` is ready for `events`: 0, or the errno of a failed wait.
int wait_until_ready(int handle, short events) {
  pollfd ready{handle, events, 0};
  for (;;) {
    if (::poll(&ready, 1, -1) >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}
}  // namespace

long read_some(Handle handle, void* data, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(handle, data, size);
    if (count >= 0) return static_cast<long>(count);
    if (would_block(errno)) {
      if (const int failed = wait_until_ready(handle, POLLIN)) return -failed;
    } else if (errno != EINTR) {
      return -errno;
    }
  }
}

int write_rest(Handle handle, const void* data, std::size_t size, long written) {
  const auto* next = static_cast<const unsigned char*>(data);
  for (;;) {
    if (written < 0) {
      if (would_block(-written)) {
        if (const int failed = wait_until_ready(handle, POLLOUT)) return failed;
      } else if (written != -EINTR) {
        return static_cast<int>(-written);
      }
    } else if (written == 0) {
      return EIO;  // a device that takes nothing would loop forever
    } else {
      next += written;
      size -= static_cast<std::size_t>(written);
      if (size == 0) return 0;
    }
    written = write_some(handle, next, size);
  }
}

Opened open_for_reading(const char* name) {
  for (;;) {
    const int handle = ::open(name, O_RDONLY);
    if (handle >= 0) return Opened{handle};
    if (errno != EINTR) return Opened{no_handle, errno};
  }
}

void close_handle(Handle handle) {
  ::close(handle);
}

namespace {
bool has_file_type(Handle handle, mode_t type) {
  struct stat status {};
  return ::fstat(handle, &status) == 0 && (status.st_mode & S_IFMT) == type;
}
}  // namespace

bool is_directory(Handle handle) {
  return has_file_type(handle, S_IFDIR);
}
bool is_character_device(Handle handle) {
  return has_file_type(handle, S_IFCHR);
}

bool path_exists(const char* name) {
  struct stat status {};
  return ::stat(name, &status) == 0;
}

void ignore_write_signals() {
  ::signal(SIGPIPE, SIG_IGN);
#ifdef SIGXFSZ
  // Blocked, not ignored: the write past the limit fails with EFBIG either way, and an ignored
  // SIGXFSZ was measured to make every write request about a tenth slower on Linux.
  sigset_t file_size{};
  sigemptyset(&file_size);
  sigaddset(&file_size, SIGXFSZ);
  sigprocmask(SIG_BLOCK, &file_size, nullptr);
#endif
}

void end_process(int status) {
  ::_exit(status);
}

#if PASCALS_CALL_CHAIN
namespace {
// The loaded code segment that holds `address`, and the bias between run-time and file addresses.
struct CodeSegment {
  std::uintptr_t address = 0;
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uintptr_t bias = 0;
};

int find_code_segment(dl_phdr_info* object, std::size_t /*size*/, void* segment_pointer) {
  auto& found = *static_cast<CodeSegment*>(segment_pointer);
  for (std::size_t i = 0; i < object->dlpi_phnum; ++i) {
    const auto& header = object->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
    const std::uintptr_t start = object->dlpi_addr + header.p_vaddr;
    if (found.address >= start && found.address - start < header.p_memsz) {
      found.start = start;
      found.end = start + header.p_memsz;
      found.bias = object->dlpi_addr;
      return 1;
    }
  }
  return 0;
}

// The code segment is the one that holds the failed call: where the function of the failed
// statement called fail_run.
struct ChainWalk {
  std::span<std::uint32_t> places;
  CodeSegment code;
  std::size_t count = 0;
  bool past_failed_function = false;
};

_Unwind_Reason_Code note_call(_Unwind_Context* context, void* walk_pointer) {
  auto& walk = *static_cast<ChainWalk*>(walk_pointer);
  const auto address = static_cast<std::uintptr_t>(_Unwind_GetIP(context));
  // The frames of the unwinder and of fail_run come first, then the failed statement's own,
  // which returns to the failed call: the chain starts at the next.
  if (!walk.past_failed_function) {
    walk.past_failed_function = address == walk.code.address;
    return _URC_NO_REASON;
  }
  // The first call from outside the program's code is the one that started it.
  if (address <= walk.code.start || address > walk.code.end) return _URC_END_OF_STACK;
  walk.places[walk.count++] = static_cast<std::uint32_t>(address - 1 - walk.code.bias);
  return walk.count == walk.places.size() ? _URC_END_OF_STACK : _URC_NO_REASON;
}
}  // namespace

int collect_call_chain(std::span<std::uint32_t> places, std::uintptr_t failed_call) {
  ChainWalk walk{places, CodeSegment{failed_call}};
  if (places.empty() || dl_iterate_phdr(find_code_segment, &walk.code) == 0) return 0;
  _Unwind_Backtrace(note_call, &walk);
  return static_cast<int>(walk.count);
}
#elif !defined(__EMSCRIPTEN__)
int collect_call_chain(std::span<std::uint32_t> /*places*/, std::uintptr_t /*failed_call*/) {
  return 0;
}
#endif

}  // namespace pascals::platform
