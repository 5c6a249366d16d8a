/*
 * Closes its descriptor once: a move leaves -1 behind, copying is barred, and a negative `fd` is
 * nothing to close.
 */
#pragma once

#include <unistd.h>

#include <utility>

// A descriptor owned: closed when its owner goes.
namespace pascals::judge {

struct Handle {
  int fd = -1;

  Handle() = default;
  explicit Handle(int opened) : fd(opened) {}
  Handle(Handle&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Handle& operator=(Handle&& other) noexcept {
    // Moving to itself would otherwise close the descriptor and keep its number.
    if (this != &other) {
      if (fd >= 0) ::close(fd);
      fd = std::exchange(other.fd, -1);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace pascals::judge
