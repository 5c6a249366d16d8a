#include "judge/case_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pascals::judge {
namespace {

// Removal runs after the program and its process group have ended, and never follows a link:
// folders are opened without following one, and what is removed is unlinked by name in its
// opened parent, so a process that escaped its group cannot lead it outside the folder.

// Gives the folder `name` in `parent` back its owner's permissions, so that it can be opened;
// a link is never followed. Where that fails, opening it fails and it stays.
void open_up(int parent, const char* name) {
  [[maybe_unused]] const int changed = ::fchmodat(parent, name, S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

// The folder `name` in `parent`, opened up first; -1 when it is no folder or cannot be opened.
int open_folder(int parent, const char* name) {
  open_up(parent, name);
  return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
  dev_t device = 0;
  ino_t inode = 0;
};

bool identify(int folder, Level& level) {
  struct stat status {};
  if (::fstat(folder, &status) != 0) return false;
  level.device = status.st_dev;
  level.inode = status.st_ino;
  return true;
}

// Removes the folder `name` in `parent` and everything in it. However deep it goes, only the
// folder being emptied is held open; the way back up is by "..", checked against the folder
// come from, and the path down is kept as names.
void remove_tree(int parent, const std::string& name) {
  int folder = open_folder(parent, name.c_str());
  std::vector<Level> path(1);
  path.back().name = name;
  if (folder < 0 || !identify(folder, path.back())) {
    if (folder >= 0) ::close(folder);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    return;
  }
  path.back().left = names_in(folder);
  while (folder >= 0) {
    Level& level = path.back();
    if (!level.left.empty()) {
      const std::string entry = std::move(level.left.back());
      level.left.pop_back();
      if (::unlinkat(folder, entry.c_str(), 0) == 0) continue;
      if (errno != EISDIR && errno != EPERM) continue;
      Level inner{entry, {}, 0, 0};
      const int opened = open_folder(folder, entry.c_str());
      if (opened < 0) continue;
      if (!identify(opened, inner)) {
        ::close(opened);
        continue;
      }
      inner.left = names_in(opened);
      ::close(folder);
      folder = opened;
      path.push_back(std::move(inner));
      continue;
    }
    // Emptied as far as it can be: back up to the folder holding it, which removes it.
    const std::string emptied = std::move(level.name);
    path.pop_back();
    if (path.empty()) {
      ::close(folder);
      ::unlinkat(parent, emptied.c_str(), AT_REMOVEDIR);
      return;
    }
    const int up = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = up;
    struct stat status {};
    if (folder < 0 || ::fstat(folder, &status) != 0 || status.st_dev != path.back().device ||
        status.st_ino != path.back().inode) {
      // Not the folder come from: nothing more is removed.
      if (folder >= 0) ::close(folder);
      return;
    }
    ::unlinkat(folder, emptied.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

std::string make_case_folder() {
  const char* const tmpdir = std::getenv("TMPDIR");
  std::string path = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  path += "/pascals-judge-XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder for a case in " +
                             path.substr(0, path.rfind('/')) + ": " + std::strerror(errno));
  }
  return path;
}

void remove_case_folder(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  const std::string parent_path = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : folder.substr(0, slash);
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  const int parent = ::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  remove_tree(parent, name);
  ::close(parent);
}

}  // namespace pascals::judge
