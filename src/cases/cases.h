#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The cases a scanner under test is run on: what each one puts in its folder, what is typed at
// the prompt, and where the cases come from. Every failure is thrown as std::runtime_error whose
// what() is a message for people that names the file or folder concerned.
namespace pascals::cases {

enum class CaseSetup : std::uint8_t {
  source_file,  // `source` in a file named `typed_name`; typed on standard input when it is empty
  no_file,      // the typed name names nothing
  no_folder,    // a folder on the typed name's path does not exist
  directory,    // the typed name names a folder
};

struct Case {
  // As reports show it: "examples/primes.pas", "generated/0007-strings", "error/missing-file";
  // unique within a run.
  std::string name;
  CaseSetup setup = CaseSetup::source_file;
  std::string source;      // the source's bytes (source_file only)
  std::string typed_name;  // what is typed at the prompt: at most max_typed_name characters
  int report_number = 0;   // the run-time error number an error case ends with (2, 3, 5)
};

// The program takes the first 20 characters typed at the prompt as the file name.
inline constexpr std::size_t max_typed_name = 20;

// The name every source case's file has in its folder.
inline constexpr std::string_view source_file_name = "source.pas";

// A source case named `name` holding `source`.
Case source_case(std::string name, std::string source);

// Creates what `c` needs in `folder`, an existing empty folder: the source file, the folder named
// as typed, or nothing.
void prepare_case_folder(const Case& c, const std::string& folder);

// The three cases that end with a run-time error report before anything is listed: a missing
// file (2), a missing folder on the path (3), a folder named as the source (5).
std::vector<Case> error_cases();

// Every file whose name ends in ".pas" under `dir`, in every subfolder, in the byte order of its
// path relative to `dir`; named "<dir's last name>/<relative path>". Folders named *.pas are
// searched, not read. A missing `dir`, a file that cannot be read or a folder that cannot be
// listed is an error.
std::vector<Case> cases_under(const std::string& dir);

// Writes each source case to `dir`/<its name without its first part>, ".pas" added when the name
// lacks it, creating the folders needed; the other cases have no source and are skipped.
void keep_cases(std::span<const Case> cases, const std::string& dir);

}  // namespace pascals::cases
