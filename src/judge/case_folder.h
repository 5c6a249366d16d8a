#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// The fresh folder each run of the program under test starts in.
namespace pascals::judge {

// What the removal of a case folder came to.
enum class Removal : std::uint8_t {
  removed,       // the folder and everything in it are gone
  entries_left,  // some entries could not be removed and stay, with the folders holding them
  mount_left,    // a file system is mounted in it: that mount and the folders to it stay
  replaced,      // its name no longer leads to the folder made: nothing is removed
};

// Which folder a path led to when the folder was made: its file system, its file, and the mount
// it was reached through (0 where the kernel does not tell).
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t mount = 0;
};

// A new, empty folder of its own under $TMPDIR (or /tmp), removed with everything in it when
// the record goes. Removal follows no symbolic link the program made (a link is removed as a
// link), crosses no mount point (a mount is left, with the folders leading to it), and changes
// the mode of nothing outside the folder; folders the program made unreadable are opened up, and
// depth is no limit. A folder left because of a mount, or because its name has come to lead
// elsewhere, is said once on standard error.
class CaseFolder {
 public:
  // Throws std::runtime_error when no folder can be made.
  CaseFolder();
  ~CaseFolder();
  CaseFolder(CaseFolder&& other) noexcept;
  CaseFolder& operator=(CaseFolder&& other) noexcept;
  CaseFolder(const CaseFolder&) = delete;
  CaseFolder& operator=(const CaseFolder&) = delete;

  // Empty once the folder is removed, or moved from.
  const std::string& path() const { return path_; }

  // Removes the folder now, as the record's end would: what came of it.
  Removal remove();

 private:
  std::string path_;
  FolderIdentity identity_;
};

}  // namespace pascals::judge
