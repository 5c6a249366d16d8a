/*
 * Walks a tar archive held in memory, header by header, and writes its folders and regular files
 * below an open folder. Each name is split and checked by parts_of, then folder_for opens the way
 * down from the top descriptor, and write_file creates the file there. Failures throw through
 * fail, and what was written before them stays in the folder.
 */
#include "course/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace pascals::course {

namespace {

constexpr std::size_t block = 512;

// Owns the descriptor and closes it on every way out, exceptions included; a copy would close it
// twice.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("the build's files cannot be taken out: " + what);
}

// Skips NULs and spaces until the value is no longer 0, then ends at the next one: "0000644" and a
// NUL give 6 * 64 + 4 * 8 + 4 = 420. A blank field gives 0.
std::uint64_t octal(std::string_view field) {
  std::uint64_t value = 0;
  for (const char c : field) {
    if (c == '\0' || c == ' ') {
      if (value != 0) break;
      continue;
    }
    if (c < '0' || c > '7') fail("a header's number is not octal");
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::string field_text(std::string_view field) {
  return std::string(field.substr(0, field.find('\0')));
}

// The parts of `name`, none of them "..", without "." and empty ones.
std::vector<std::string> parts_of(const std::string& name) {
  if (name.starts_with('/')) fail("an absolute name");
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, slash - start);
    if (part == "..") fail("a name with \"..\"");
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

// The folder holding the last part, opened part by part without following a link; each made
// where missing.
int folder_for(int top, const std::vector<std::string>& parts, std::size_t depth) {
  // A duplicate, because the loop closes `current` at each step and the caller's `top` must stay
  // open. The caller owns the descriptor returned.
  int current = ::dup(top);
  for (std::size_t i = 0; i < depth; ++i) {
    ::mkdirat(current, parts[i].c_str(), 0755);
    // The result of mkdirat is not looked at, since the folder may exist already; this open
    // decides. O_NOFOLLOW guards only a path's last part, which is why each part is opened by
    // itself.
    const int next =
        ::openat(current, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(current);
    if (next < 0) fail("cannot open the folder " + parts[i] + ": " + std::strerror(errno));
    current = next;
  }
  return current;
}

void write_file(int top, const std::vector<std::string>& parts, std::string_view bytes,
                bool executable) {
  const Descriptor folder(folder_for(top, parts, parts.size() - 1));
  const char* const name = parts.back().c_str();
  ::unlinkat(folder.fd, name, 0);
  // The old entry is removed first, so a name that comes twice ends up as the later file, and
  // O_EXCL refuses anything still in its place. The umask may cut the mode given here, so fchmod
  // sets it again at the end.
  const Descriptor file(::openat(folder.fd, name,
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 executable ? 0755 : 0644));
  if (file.fd < 0) fail(parts.back() + ": " + std::strerror(errno));
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the loop goes on with what is left.
    const ssize_t put = ::write(file.fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail(parts.back() + ": " + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  ::fchmod(file.fd, executable ? 0755 : 0644);
}

}  // namespace

int unpack_archive(std::string_view archive, const std::string& folder) {
  const Descriptor top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.fd < 0) fail(folder + ": " + std::strerror(errno));
  int left_out = 0;
  std::string long_name;
  std::size_t at = 0;
  while (at + block <= archive.size()) {
    const std::string_view header = archive.substr(at, block);
    // A block of zeros marks the end of the archive; nothing after it is read.
    if (header.find_first_not_of('\0') == std::string_view::npos) return left_out;
    const std::uint64_t size = octal(header.substr(124, 12));
    const char type = header[156];
    const std::size_t data = at + block;
    // The loop's condition keeps `data` within the archive, so the subtraction cannot wrap.
    if (size > archive.size() - data) fail("the archive is cut short");
    const std::string_view bytes = archive.substr(data, size);
    // Contents are padded to whole blocks: 513 bytes take 1024, and 0 bytes take none.
    at = data + (size + block - 1) / block * block;
    // GNU tar's long name: the contents of this member are the name of the next one, which is why
    // it is cleared after one use.
    if (type == 'L') {
      long_name = field_text(bytes);
      continue;
    }
    std::string name = long_name;
    long_name.clear();
    if (name.empty()) {
      name = field_text(header.substr(0, 100));
      if (header.substr(257, 5) == "ustar") {
        const std::string prefix = field_text(header.substr(345, 155));
        if (!prefix.empty()) name = prefix + "/" + name;
      }
    }
    const std::vector<std::string> parts = parts_of(name);
    if (type == '5') {
      if (!parts.empty()) {
        // The full depth makes the last part a folder too; the descriptor is closed at once.
        const Descriptor made(folder_for(top.fd, parts, parts.size()));
      }
    } else if ((type == '0' || type == '\0') && !parts.empty()) {
      write_file(top.fd, parts, bytes, (octal(header.substr(100, 8)) & 0111) != 0);
    } else if (!parts.empty()) {
      ++left_out;
    }
  }
  // An archive without a closing zero block is accepted only if its last member ends exactly at
  // the end of the data.
  if (at != archive.size() || archive.empty()) fail("the archive is cut short");
  return left_out;
}

}  // namespace pascals::course
