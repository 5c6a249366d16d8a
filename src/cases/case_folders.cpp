// Cases read from a folder of sources, and source cases kept in one.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "cases/case_files.h"
#include "cases/cases.h"

namespace pascals::cases {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view source_suffix = ".pas";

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

// Where a kept case goes in `dir`: its name without the first part, with the source suffix.
fs::path kept_path(const std::string& dir, const std::string& name) {
  const std::size_t slash = name.find('/');
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (!file.ends_with(source_suffix)) file += source_suffix;
  return fs::path(dir) / file;
}
}  // namespace

std::vector<Case> cases_under(const std::string& dir) {
  const std::string prefix = folder_name(dir) + "/";
  std::vector<Case> cases;
  for (const std::string& relative : source_paths_under(dir)) {
    std::string path = dir;
    path += "/";
    path += relative;
    cases.push_back(source_case(prefix + relative, read_case_file(path)));
  }
  return cases;
}

void keep_cases(std::span<const Case> cases, const std::string& dir) {
  for (const Case& c : cases) {
    if (c.setup != CaseSetup::source_file) continue;
    const fs::path path = kept_path(dir, c.name);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
      throw std::runtime_error("cannot create the folder " + path.parent_path().string() + ": " +
                               error.message());
    }
    write_case_file(path.string(), c.source);
  }
}

}  // namespace pascals::cases
