/*
 * Packs a folder into a tar archive in memory, and writes an archive's files and folders back to
 * disk. Packing sorts the paths, then appends a header block, the data and zero padding for each
 * member. Unpacking steps through the blocks with one offset, carries a long name over to the
 * header after it and splits each name into checked parts. Folders are then opened one part at a
 * time from a descriptor of the top folder, so that no member's path is resolved as a whole.
 */
#include "course/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pascals::course {

namespace {

constexpr std::size_t block_size = 512;

// Owns one descriptor and closes it; a copy would close the same number twice. A negative fd is a
// failed opening, which the user of the object checks.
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

// Leading NULs and spaces are skipped, and one after a nonzero value ends the number: "0000644"
// and a NUL give 420. The longest field read has 12 digits, 36 bits, so the value cannot overflow.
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
  // The bound includes name.size() so that an empty last part is seen and dropped: "a//./b/" gives
  // "a" and "b".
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
  // A duplicate, so that the loop can close each folder it leaves while top stays open. The caller
  // owns the descriptor returned, also at depth 0.
  int current = ::dup(top);
  for (std::size_t i = 0; i < depth; ++i) {
    ::mkdirat(current, parts[i].c_str(), 0755);
    // The result of mkdirat is not looked at, since the folder may well exist already; a part that
    // is missing, a link or no folder fails here.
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
  // Needs at least one part, or the depth would wrap around.
  const Descriptor folder(folder_for(top, parts, parts.size() - 1));
  const char* const name = parts.back().c_str();
  ::unlinkat(folder.fd, name, 0);
  // An earlier entry of this name has just been unlinked, and O_EXCL makes the call fail rather
  // than open one that is still there. The umask can reduce the mode given here, so fchmod sets it
  // again at the end.
  const Descriptor file(::openat(folder.fd, name,
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 executable ? 0755 : 0644));
  if (file.fd < 0) fail(parts.back() + ": " + std::strerror(errno));
  // A write may take only some of the bytes, so what it took is cut off and the rest is tried
  // again.
  while (!bytes.empty()) {
    const ssize_t put = ::write(file.fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail(parts.back() + ": " + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  ::fchmod(file.fd, executable ? 0755 : 0644);
}

std::string header(const std::string& name, char type, std::uint64_t size, unsigned mode,
                   const std::string& link) {
  std::string block(block_size, '\0');
  block.replace(0, std::min<std::size_t>(name.size(), 100), name.substr(0, 100));
  char field[24];
  std::snprintf(field, sizeof field, "%07o", mode & 07777U);
  block.replace(100, 7, field);
  block.replace(108, 7, "0000000");
  block.replace(116, 7, "0000000");
  // Eleven digits leave the field's twelfth byte as the NUL it was filled with: a size of 1000
  // becomes "00000001750".
  std::snprintf(field, sizeof field, "%011llo", static_cast<unsigned long long>(size));
  block.replace(124, 11, field);
  block.replace(136, 11, "00000000000");
  block[156] = type;
  block.replace(157, std::min<std::size_t>(link.size(), 100), link.substr(0, 100));
  // The length is given because the text holds a NUL, at which a plain literal would end.
  block.replace(257, 8, std::string("ustar  \0", 8));
  // The checksum counts its own field as eight spaces, so this comes after every other field is
  // set. Six digits and a NUL then replace seven of the spaces.
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  for (const char c : block) sum += static_cast<unsigned char>(c);
  std::snprintf(field, sizeof field, "%06o", sum);
  block.replace(148, 7, std::string(field, 6) + '\0');
  return block;
}

void add_member(std::string& archive, const std::string& name, char type, const std::string& data,
                unsigned mode, const std::string& link) {
  if (name.size() > 100) {
    archive += header("././@LongLink", 'L', name.size() + 1, 0644, "");
    archive += name;
    // Adds 1 to 512 NULs, so that the name is ended even when it fills its last block; the size in
    // the header counts one of them.
    archive.append(block_size - name.size() % block_size, '\0');
  }
  archive += header(name, type, data.size(), mode, link);
  archive += data;
  // The outer remainder keeps full blocks unpadded: 1000 bytes get 24 more, 1024 get none.
  archive.append((block_size - data.size() % block_size) % block_size, '\0');
}

}  // namespace

std::string pack_folder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    paths.push_back(entry.path());
  }
  // The iterator's order is unspecified; sorting fixes it and puts each folder before what it
  // holds.
  std::sort(paths.begin(), paths.end());
  std::string archive;
  for (const fs::path& path : paths) {
    const std::string name = fs::relative(path, folder).string();
    // The status of a link itself, so that it is stored as a link and not as its target.
    const fs::file_status status = fs::symlink_status(path);
    const auto mode = static_cast<unsigned>(status.permissions()) & 0777U;
    if (fs::is_symlink(status)) {
      add_member(archive, name, '2', "", 0777, fs::read_symlink(path).string());
    } else if (fs::is_directory(status)) {
      add_member(archive, name + "/", '5', "", mode | 0700U, "");
    } else if (fs::is_regular_file(status)) {
      std::ifstream file(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      // Inserting an empty file marks bytes as failed, not file, so only file's state is tested.
      if (!file) throw std::runtime_error("cannot read " + path.string());
      add_member(archive, name, '0', bytes.str(), mode | 0600U, "");
    }
  }
  // Two empty blocks end it; padded to tar's record of 20 blocks, which tar reads whole.
  archive.append(2 * block_size, '\0');
  constexpr std::size_t record = 20 * block_size;
  archive.append((record - archive.size() % record) % record, '\0');
  return archive;
}

int unpack_archive(std::string_view archive, const std::string& folder) {
  const Descriptor top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.fd < 0) fail(folder + ": " + std::strerror(errno));
  int left_out = 0;
  std::string long_name;
  std::size_t at = 0;
  while (at + block_size <= archive.size()) {
    const std::string_view header = archive.substr(at, block_size);
    if (header.find_first_not_of('\0') == std::string_view::npos) return left_out;
    const std::uint64_t size = octal(header.substr(124, 12));
    const char type = header[156];
    const std::size_t data = at + block_size;
    // The loop's condition keeps data within the archive, so the subtraction cannot wrap, whereas
    // data + size could.
    if (size > archive.size() - data) fail("the archive is cut short");
    const std::string_view bytes = archive.substr(data, size);
    // Rounded up to whole blocks: 1000 bytes move it by 1024. Where the padding is missing this
    // passes the end, and the check after the loop throws.
    at = data + (size + block_size - 1) / block_size * block_size;
    if (type == 'L') {
      long_name = field_text(bytes);
      continue;
    }
    std::string name = long_name;
    // A long name serves one member only.
    long_name.clear();
    if (name.empty()) {
      name = field_text(header.substr(0, 100));
      if (header.substr(257, 5) == "ustar") {
        std::string prefix = field_text(header.substr(345, 155));
        if (!prefix.empty()) name = prefix.append("/").append(name);
      }
    }
    const std::vector<std::string> parts = parts_of(name);
    if (type == '5') {
      if (!parts.empty()) {
        // The full depth makes the last part a folder too; the descriptor is closed at once.
        const Descriptor made(folder_for(top.fd, parts, parts.size()));
      }
    } else if ((type == '0' || type == '\0') && !parts.empty()) {
      // Of the stored mode only the execute bits count; write_file chooses between 0755 and 0644.
      write_file(top.fd, parts, bytes, (octal(header.substr(100, 8)) & 0111) != 0);
    } else if (!parts.empty()) {
      ++left_out;
    }
  }
  // An archive that stops right after a member, without empty blocks, is still accepted.
  if (at != archive.size() || archive.empty()) fail("the archive is cut short");
  return left_out;
}

}  // namespace pascals::course
