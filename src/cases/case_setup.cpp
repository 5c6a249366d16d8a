// What each kind of case puts in its folder, and the built-in error cases.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "cases/case_files.h"
#include "cases/cases.h"

namespace pascals::cases {

bool source_typed(const Case& c) {
  // An error case with an empty typed name doesn't count: the setup must match too.
  return c.setup == CaseSetup::source_file && c.typed_name.empty();
}

std::string typed_at_prompt(const Case& c) {
  std::string typed = c.typed_name + "\r\n";
  // An empty name gives CR LF followed directly by the source; a named case gives only its name
  // and CR LF.
  if (source_typed(c)) typed += c.source;
  return typed;
}

Case source_case(std::string name, std::string source) {
  Case c;
  c.name = std::move(name);
  c.setup = CaseSetup::source_file;
  c.source = std::move(source);
  // cases_under overwrites this when a .typed file exists; an empty one turns the case into a
  // typed source.
  c.typed_name = source_file_name;
  return c;
}

std::vector<Case> error_cases() {
  // The folder holds only what the setup makes, so each name fails for its one reason.
  return {
      {"error/missing-file", CaseSetup::no_file, {}, "missing.pas", 2},
      {"error/missing-folder", CaseSetup::no_folder, {}, "nofolder/x.pas", 3},
      {"error/directory", CaseSetup::directory, {}, "folder.pas", 5},
  };
}

std::string case_file_name(const Case& c) {
  // The 22 bytes "examples/long/name.pas" become "examples/long/name.p", and the file is created
  // under that cut name.
  std::string name = c.typed_name.substr(0, std::min(c.typed_name.size(), max_typed_name));
  // Without a NUL, find gives npos, the largest size, so the minimum keeps the whole name.
  name.resize(std::min(name.size(), name.find('\0')));
  // Done before the parts are checked, so that "..\x.pas" is seen to have a ".." part.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty()) return name;
  bool inside = !name.starts_with('/') && !name.ends_with('/');
  // For "a/b" the parts start at 0 and 2, then start is 4, past the size 3, and the loop ends.
  for (std::size_t start = 0; inside && start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = std::string_view(name).substr(start, end - start);
    inside = !part.empty() && part != "." && part != "..";
    start = end + 1;
  }
  if (!inside) {
    throw std::runtime_error("case " + c.name + ": the typed name '" + name +
                             "' names no file within the case's folder");
  }
  return name;
}

namespace {
// Makes the folders on the path of `name` within `folder`.
void make_folders_on_path(const std::string& folder, const std::string& name) {
  // For "a/b/c.pas" this makes "a", then "a/b"; the last part is left to the caller.
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    const std::string path = folder + "/" + name.substr(0, slash);
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      throw_file_error("cannot create the folder", path, errno);
    }
  }
}
}  // namespace

void prepare_case_folder(const Case& c, const std::string& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) throw_file_error("cannot use the folder", folder, errno);
  // stat succeeded and so left no error in errno; the reason is given outright.
  if (!S_ISDIR(status.st_mode)) throw_file_error("cannot use the folder", folder, ENOTDIR);
  // Must come before the path is built: an empty name would make it the folder itself.
  if (source_typed(c)) return;  // typed, not a file
  const std::string name = case_file_name(c);
  const std::string path = folder + "/" + name;
  switch (c.setup) {
    case CaseSetup::source_file:
      make_folders_on_path(folder, name);
      write_case_file(path, c.source);
      return;
    case CaseSetup::directory:
      // Unlike the folders on a path, one already here is an error.
      if (mkdir(path.c_str(), 0755) != 0) throw_file_error("cannot create the folder", path, errno);
      return;
    case CaseSetup::no_file:
    case CaseSetup::no_folder:
      return;
  }
}

}  // namespace pascals::cases
