#include "judge/case_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pascals::judge {
namespace {

// Removal runs after the program and its process group have ended, but a process that escaped
// its group may still be changing the folder. So a folder is entered only through a descriptor
// opened without following a link and checked to lie on the case folder's own mount; its mode
// is given back through that descriptor, never by name; what is removed is unlinked by name in
// its opened parent. Nothing outside the folder is reached, changed or removed.

// What a descriptor is open on.
struct Found {
  FolderIdentity identity;
  mode_t mode = 0;
};

// The mount `handle` was reached through, from `status` where the kernel gave it there, else
// from the file handle call; 0 when neither tells.
std::uint64_t mount_of(int handle, const struct statx& status) {
#ifdef STATX_MNT_ID
  if ((status.stx_mask & STATX_MNT_ID) != 0) return status.stx_mnt_id;
#endif
  file_handle probe{};
  int mount = 0;
  // Too small for any handle: the call fails with EOVERFLOW, and gives the mount all the same.
  if (::name_to_handle_at(handle, "", &probe, &mount, AT_EMPTY_PATH) == 0 || errno == EOVERFLOW) {
    return static_cast<std::uint64_t>(mount);
  }
  return 0;
}

bool find(int handle, Found& found) {
  struct statx status {};
  unsigned int wanted = STATX_TYPE | STATX_MODE | STATX_INO;
#ifdef STATX_MNT_ID
  wanted |= STATX_MNT_ID;
#endif
  if (::statx(handle, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, wanted, &status) != 0) return false;
  found.identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
  found.identity.inode = status.stx_ino;
  found.identity.mount = mount_of(handle, status);
  found.mode = status.stx_mode;
  return true;
}

bool same_file(const FolderIdentity& one, const FolderIdentity& other) {
  return one.device == other.device && one.inode == other.inode && one.mount == other.mount;
}

enum class Entered : std::uint8_t { folder, mount, other };

// The folder `name` in `parent` opened for listing, when it is a folder on the file system and
// mount of `within`: `opened` is then its descriptor and `found` what it is. A folder the
// program made unreadable gets its owner's permissions back first.
Entered enter(int parent, const char* name, const FolderIdentity& within, int& opened,
              Found& found) {
  const int path = ::openat(parent, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (path < 0) return Entered::other;
  Found checked;
  Entered entered = Entered::other;
  if (!find(path, checked) || !S_ISDIR(checked.mode)) {
    entered = Entered::other;
  } else if (checked.identity.device != within.device || checked.identity.mount != within.mount) {
    entered = Entered::mount;
  } else {
    if ((checked.mode & S_IRWXU) != S_IRWXU) {
      // Through the descriptor: the folder checked, whatever its name leads to now.
      const std::string checked_folder = "/proc/self/fd/" + std::to_string(path);
      [[maybe_unused]] const int changed = ::chmod(checked_folder.c_str(), S_IRWXU);
    }
    opened = ::openat(path, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened >= 0 && find(opened, found) && same_file(found.identity, checked.identity)) {
      entered = Entered::folder;
    } else if (opened >= 0) {
      ::close(opened);
    }
  }
  ::close(path);
  return entered;
}

// The names in the folder open at `folder` but "." and "..".
std::vector<std::string> names_in(int folder) {
  std::vector<std::string> names;
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return names;
  DIR* const listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

// One folder on the way down: its name, its entries not yet removed, and its identity, which
// the way back up through ".." must meet.
struct Level {
  std::string name;
  std::vector<std::string> left;
  FolderIdentity identity;
};

// Empties the folder open at `top`, met as `identity`, and removes everything in it, crossing
// no mount point; `top` is closed. However deep it goes, only the folder being emptied is held
// open; the way back up is by "..", checked against the folder come from, and the path down is
// kept as names. Whether a mount was met.
bool empty_tree(int top, const FolderIdentity& identity) {
  bool mount_met = false;
  int folder = top;
  std::vector<Level> path(1);
  path.back().identity = identity;
  path.back().left = names_in(folder);
  while (folder >= 0) {
    Level& level = path.back();
    if (!level.left.empty()) {
      const std::string entry = std::move(level.left.back());
      level.left.pop_back();
      if (::unlinkat(folder, entry.c_str(), 0) == 0) continue;
      // A file mounted on.
      if (errno == EBUSY) mount_met = true;
      if (errno != EISDIR && errno != EPERM) continue;
      Level inner{entry, {}, {}};
      int opened = -1;
      Found found;
      const Entered entered = enter(folder, entry.c_str(), identity, opened, found);
      if (entered == Entered::mount) mount_met = true;
      if (entered != Entered::folder) continue;
      inner.identity = found.identity;
      inner.left = names_in(opened);
      ::close(folder);
      folder = opened;
      path.push_back(std::move(inner));
      continue;
    }
    // Emptied as far as it can be: back up to the folder holding it, which removes it.
    const std::string emptied = std::move(level.name);
    path.pop_back();
    if (path.empty()) break;
    const int up = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = up;
    Found found;
    if (folder < 0 || !find(folder, found) || !same_file(found.identity, path.back().identity)) {
      // Not the folder come from: nothing more is removed.
      if (folder >= 0) ::close(folder);
      return mount_met;
    }
    ::unlinkat(folder, emptied.c_str(), AT_REMOVEDIR);
  }
  if (folder >= 0) ::close(folder);
  return mount_met;
}

// The folder's parent and its own name.
std::pair<std::string, std::string> split(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return {".", folder};
  return {slash == 0 ? "/" : folder.substr(0, slash), folder.substr(slash + 1)};
}

// Removes the folder `name` in `parent`, made as `identity`.
Removal remove_folder(int parent, const std::string& name, const FolderIdentity& identity) {
  int top = -1;
  Found found;
  const Entered entered = enter(parent, name.c_str(), identity, top, found);
  if (entered == Entered::mount) return Removal::mount_left;
  if (entered == Entered::other) {
    // It cannot be entered: removed only if it is an empty folder.
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? Removal::removed
                                                               : Removal::entries_left;
  }
  if (found.identity.inode != identity.inode) {
    ::close(top);
    return Removal::replaced;
  }
  const bool mount_met = empty_tree(top, identity);
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) return Removal::removed;
  return mount_met ? Removal::mount_left : Removal::entries_left;
}

}  // namespace

CaseFolder::CaseFolder() {
  const char* const tmpdir = std::getenv("TMPDIR");
  std::string path = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  path += "/pascals-judge-XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder for a case in " +
                             path.substr(0, path.rfind('/')) + ": " + std::strerror(errno));
  }
  const int made = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  Found found;
  const bool known = made >= 0 && find(made, found);
  const int error = errno;
  if (made >= 0) ::close(made);
  if (!known) {
    ::rmdir(path.c_str());
    throw std::runtime_error("cannot use the folder made for a case, " + path + ": " +
                             std::strerror(error));
  }
  path_ = std::move(path);
  identity_ = found.identity;
}

CaseFolder::~CaseFolder() {
  try {
    remove();
  } catch (...) {
    // Out of memory on the way: the folder stays.
  }
}

CaseFolder::CaseFolder(CaseFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), identity_(other.identity_) {}

CaseFolder& CaseFolder::operator=(CaseFolder&& other) noexcept {
  if (this != &other) {
    try {
      remove();
    } catch (...) {
      // As in the destructor.
    }
    path_ = std::exchange(other.path_, {});
    identity_ = other.identity_;
  }
  return *this;
}

Removal CaseFolder::remove() {
  if (path_.empty()) return Removal::removed;
  const std::string folder = std::exchange(path_, {});
  const auto [parent_path, name] = split(folder);
  const int parent = ::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return Removal::entries_left;
  const Removal removal = remove_folder(parent, name, identity_);
  ::close(parent);
  if (removal == Removal::mount_left) {
    std::fprintf(stderr, "pascals-judge: left the case folder %s: a file system is mounted in it\n",
                 folder.c_str());
  } else if (removal == Removal::replaced) {
    std::fprintf(stderr, "pascals-judge: left the case folder %s: its name leads elsewhere now\n",
                 folder.c_str());
  }
  return removal;
}

}  // namespace pascals::judge
