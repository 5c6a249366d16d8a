#include "cases/case_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace pascals::cases {

namespace {
// Closes the descriptor however the function holding it ends.
struct Descriptor {
  explicit Descriptor(int opened) : handle(opened) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (handle >= 0) close(handle);
  }
  // Hands the descriptor over: the caller closes it.
  int release() { return std::exchange(handle, -1); }
  int handle;
};

int open_retrying(const char* path, int flags) {
  int handle = -1;
  do {
    handle = open(path, flags | O_CLOEXEC, 0644);
  } while (handle < 0 && errno == EINTR);
  return handle;
}
}  // namespace

void throw_file_error(std::string_view what, const std::string& path, int error_number) {
  throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(error_number));
}

std::string read_case_file(const std::string& path) {
  // Not blocking: a pipe named like a source is refused below instead of waited on.
  const Descriptor file(open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK));
  if (file.handle < 0) throw_file_error("cannot open", path, errno);
  struct stat status {};
  if (fstat(file.handle, &status) != 0) throw_file_error("cannot read", path, errno);
  if (!S_ISREG(status.st_mode)) {
    throw std::runtime_error("cannot read " + path + ": not a regular file");
  }
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t got = read(file.handle, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw_file_error("cannot read", path, errno);
    if (got == 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

void write_case_file(const std::string& path, std::string_view bytes) {
  Descriptor file(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC));
  if (file.handle < 0) throw_file_error("cannot create", path, errno);
  while (!bytes.empty()) {
    const ssize_t put = write(file.handle, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw_file_error("cannot write", path, errno);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  // A full disk may show only when the file is closed.
  if (close(file.release()) != 0) throw_file_error("cannot write", path, errno);
}

}  // namespace pascals::cases
