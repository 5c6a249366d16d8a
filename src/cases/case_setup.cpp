// What each kind of case puts in its folder, and the built-in error cases.
#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

#include "cases/case_files.h"
#include "cases/cases.h"

namespace pascals::cases {

Case source_case(std::string name, std::string source) {
  Case c;
  c.name = std::move(name);
  c.setup = CaseSetup::source_file;
  c.source = std::move(source);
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

void prepare_case_folder(const Case& c, const std::string& folder) {
  if (c.typed_name.size() > max_typed_name) {
    throw std::runtime_error("case " + c.name + ": the typed name " + c.typed_name +
                             " is longer than the prompt takes");
  }
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) throw_file_error("cannot use the folder", folder, errno);
  if (!S_ISDIR(status.st_mode)) throw_file_error("cannot use the folder", folder, ENOTDIR);
  const std::string path = folder + "/" + c.typed_name;
  switch (c.setup) {
    case CaseSetup::source_file:
      // An empty name makes standard input the source: the folder holds nothing.
      if (!c.typed_name.empty()) write_case_file(path, c.source);
      return;
    case CaseSetup::directory:
      if (mkdir(path.c_str(), 0755) != 0) throw_file_error("cannot create the folder", path, errno);
      return;
    case CaseSetup::no_file:
    case CaseSetup::no_folder:
      return;
  }
}

}  // namespace pascals::cases
