// Cases read from a folder of sources, and source cases kept in one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "cases/case_files.h"
#include "cases/cases.h"

namespace pascals::cases {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view source_suffix = ".pas";
constexpr std::string_view typed_suffix = ".typed";

bool is_source_name(const fs::path& path) {
  return path.filename().string().ends_with(source_suffix);
}

[[noreturn]] void throw_folder_error(const std::string& dir, const std::error_code& error) {
  throw std::runtime_error("cannot read the cases folder " + dir + ": " + error.message());
}

// The name the folder's cases go by: its last part, as "examples" for "../examples/".
std::string folder_name(const std::string& dir) {
  fs::path path = fs::path(dir).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  if (path.empty() || path.filename() == "." || path.filename() == "..") {
    std::error_code error;
    path = fs::weakly_canonical(fs::absolute(dir), error);
  }
  const std::string name = path.filename().string();
  return name.empty() ? "cases" : name;
}

// The paths relative to `dir` of the sources under it, in byte order.
std::vector<std::string> source_paths_under(const std::string& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    throw_folder_error(dir, error ? error : std::make_error_code(std::errc::not_a_directory));
  }
  std::vector<std::string> paths;
  fs::recursive_directory_iterator entry(dir, error);
  for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (!is_source_name(entry->path())) continue;
    // A folder named like a source is only searched; anything else so named must be readable.
    if (entry->is_directory(error) && !error) continue;
    error.clear();
    paths.push_back(entry->path().lexically_relative(dir).generic_string());
  }
  if (error) throw_folder_error(dir, error);
  // std::string compares its characters as unsigned bytes.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Where a kept case goes in its folder: its name without the first part, with the source
// suffix.
std::string kept_name(const std::string& name) {
  const std::size_t slash = name.find('/');
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (!file.ends_with(source_suffix)) file += source_suffix;
  return file;
}

// The folder `name` in the folder open at `parent` (`path` in messages), made when missing and
// opened without following a link: a link found there is refused.
int open_kept_folder(int parent, const std::string& name, const std::string& path) {
  if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
    throw_file_error("cannot create the folder", path, errno);
  }
  const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) return folder;
  const int error = errno;
  struct stat status {};
  if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
    throw std::runtime_error("refusing to write in " + path + ": it is a symbolic link");
  }
  throw_file_error("cannot open the folder", path, error);
}
}  // namespace

std::vector<Case> cases_under(const std::string& dir) {
  const std::string prefix = folder_name(dir) + "/";
  std::vector<Case> cases;
  for (const std::string& relative : source_paths_under(dir)) {
    std::string path = dir;
    path += "/";
    path += relative;
    Case c = source_case(prefix + relative, read_case_file(path));
    const std::string typed =
        path.substr(0, path.size() - source_suffix.size()) + std::string(typed_suffix);
    std::error_code error;
    if (fs::exists(typed, error)) {
      c.typed_name = read_typed_name(typed);
      case_file_name(c);  // refused here, before any case is run
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

void keep_cases(std::span<const Case> cases, const std::string& dir) {
  // The folders leading to `dir` are the user's to choose; from `dir` on, each folder is opened
  // from the one before without following a link, and every file written is one the judge made.
  std::string top_path = dir;
  // A trailing slash would have a link at the end followed.
  while (top_path.size() > 1 && top_path.back() == '/') top_path.pop_back();
  const fs::path leading = fs::path(top_path).parent_path();
  std::error_code error;
  if (!leading.empty()) fs::create_directories(leading, error);
  if (error) {
    throw std::runtime_error("cannot create the folder " + leading.string() + ": " +
                             error.message());
  }
  const Descriptor top(open_kept_folder(AT_FDCWD, top_path, dir));
  for (const Case& c : cases) {
    if (c.setup != CaseSetup::source_file) continue;
    const std::string name = kept_name(c.name);
    std::string path = top_path;
    Descriptor inner(-1);
    std::size_t start = 0;
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         start = slash + 1, slash = name.find('/', start)) {
      const std::string part = name.substr(start, slash - start);
      path += "/" + part;
      if (part.empty() || part == "." || part == "..") {
        throw std::runtime_error("refusing to write in " + path + ": not a folder's name");
      }
      const int next = open_kept_folder(inner.handle >= 0 ? inner.handle : top.handle, part, path);
      if (inner.handle >= 0) close(inner.handle);
      inner.handle = next;
    }
    const std::string file = name.substr(start);
    path += "/";
    path += file;
    const int folder = inner.handle >= 0 ? inner.handle : top.handle;
    replace_case_file(folder, file, path, c.source);
    if (c.typed_name != source_file_name) {
      // Beside it what is typed for it, so that the kept case is judged again as it was.
      const std::string typed =
          file.substr(0, file.size() - source_suffix.size()) + std::string(typed_suffix);
      replace_case_file(folder, typed, path.substr(0, path.size() - file.size()) + typed,
                        c.typed_name);
    }
  }
}

}  // namespace pascals::cases
