#include "cases/case_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace pascals::cases {

Descriptor::~Descriptor() {
  if (handle >= 0) close(handle);
}

namespace {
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

std::string read_typed_name(const std::string& path) {
  std::string typed = read_case_file(path);
  if (typed.ends_with('\n')) typed.pop_back();
  if (typed.ends_with('\r')) typed.pop_back();
  if (typed.find_first_of("\r\n") != std::string::npos) {
    throw std::runtime_error("cannot use " + path + ": it holds more than one line");
  }
  return typed;
}

namespace {
// Writes every byte to `file` and closes it.
void write_and_close(Descriptor& file, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(file.handle, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw_file_error("cannot write", path, errno);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  // A full disk may show only when the file is closed.
  if (close(file.release()) != 0) throw_file_error("cannot write", path, errno);
}

// Refuses what lies at `name` in `folder` unless it is nothing or a regular file of one link.
void refuse_unless_plain(int folder, const std::string& name, const std::string& path) {
  struct stat status {};
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;
    throw_file_error("cannot write", path, errno);
  }
  const char* const why = S_ISLNK(status.st_mode)    ? "it is a symbolic link"
                          : !S_ISREG(status.st_mode) ? "it is not a regular file"
                          : status.st_nlink > 1      ? "it has other hard links"
                                                     : nullptr;
  if (why != nullptr) throw std::runtime_error("refusing to write " + path + ": " + why);
}
}  // namespace

void write_case_file(const std::string& path, std::string_view bytes) {
  Descriptor file(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC));
  if (file.handle < 0) throw_file_error("cannot create", path, errno);
  write_and_close(file, path, bytes);
}

void replace_case_file(int folder, const std::string& name, const std::string& path,
                       std::string_view bytes) {
  refuse_unless_plain(folder, name, path);
  // A name of the judge's own beside it, not yet taken.
  std::string made;
  Descriptor file(-1);
  for (int attempt = 0; file.handle < 0; ++attempt) {
    made = "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
    file.handle =
        openat(folder, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file.handle < 0 && (errno != EEXIST || attempt == 100)) {
      throw_file_error("cannot create", path, errno);
    }
  }
  try {
    write_and_close(file, path, bytes);
    // Replaces the name, whatever it has come to hold meanwhile, and never follows it.
    if (renameat(folder, made.c_str(), folder, name.c_str()) != 0) {
      throw_file_error("cannot write", path, errno);
    }
  } catch (...) {
    unlinkat(folder, made.c_str(), 0);
    throw;
  }
}

}  // namespace pascals::cases
