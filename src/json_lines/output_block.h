#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pascals {

// Writes all `size` bytes to standard output, continuing short and interrupted writes and waiting
// for a non-blocking stream to be ready: 0, or the errno of the failed write.
inline int write_to_output(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written == 0) {
      return EIO;  // a device that takes nothing would loop forever
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Standard output of the JSON Lines program, collected in a block and written when the next
// line might not fit. The block is allocated at the first line, so that a run that writes nothing
// needs no memory; when memory is short, each line is written as it comes. A write that fails
// ends the program with status 1 at once, with a message unless the reader has gone (a closed
// pipe): nothing it scans after that could be shown.
class OutputBlock {
 public:
  explicit OutputBlock(std::size_t most_per_line) : line_room_(most_per_line) {}
  ~OutputBlock() { std::free(block_); }
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;

  // Where the next line goes: room for the most a line may take.
  char* line_start() {
    if (block_ == nullptr) {
      for (const std::size_t size : {std::size_t{1} << 16, std::size_t{0}}) {
        block_ = static_cast<char*>(std::malloc(size + line_room_));
        block_size_ = size;
        if (block_ != nullptr) break;
      }
      if (block_ == nullptr) fail(ENOMEM);
    }
    if (used_ > block_size_) flush();
    return block_ + used_;
  }
  void line_written(const char* end) { used_ = static_cast<std::size_t>(end - block_); }

  void flush() {
    if (used_ == 0) return;
    if (const int failed = write_to_output(block_, used_)) fail(failed);
    used_ = 0;
  }

  // Ends the program for a failed write with the system's code `error`.
  [[noreturn]] static void fail(int error) {
    if (error != EPIPE) {
      std::fprintf(stderr, "pascals-symbols: standard output: %s\n", std::strerror(error));
    }
    std::_Exit(1);
  }

 private:
  char* block_ = nullptr;
  std::size_t block_size_ = 0;  // lines start within it; the last may go past by line_room_
  std::size_t used_ = 0;
  std::size_t line_room_;  // the most a line may take
};

}  // namespace pascals
