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
#include <vector>

namespace pascals::judge {
namespace {

// Removes everything inside the folder open at `folder`; closes it.
void empty_folder(int folder) {
  DIR* const listing = ::fdopendir(folder);
  if (listing == nullptr) {
    ::close(folder);
    return;
  }
  // Names first, removals after: a folder is not changed while it is being read.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    if (::unlinkat(folder, name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) continue;
    // O_NOFOLLOW | O_DIRECTORY: a link put in the entry's place meanwhile is not entered.
    const int inner =
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) continue;
    // A folder the program made unwritable or unreadable is opened up before it is emptied.
    ::fchmod(inner, S_IRWXU);
    empty_folder(inner);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(listing);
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
  const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) return;
  ::fchmod(opened, S_IRWXU);
  empty_folder(opened);
  ::rmdir(folder.c_str());
}

}  // namespace pascals::judge
