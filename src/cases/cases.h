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
  source_file,  // `source` in the file `typed_name` opens, or typed after an empty name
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
  std::string typed_name;  // the bytes typed at the prompt before Enter: no CR, no LF
  int report_number = 0;   // the run-time error number an error case ends with (2, 3, 5)
};

// The program takes the first 20 characters typed at the prompt as the file name.
inline constexpr std::size_t max_typed_name = 20;

// The name every source case's file has in its folder unless the case says otherwise.
inline constexpr std::string_view source_file_name = "source.pas";

// The file the program opens for `c`, relative to the case's folder: the first max_typed_name
// bytes typed up to a NUL, each backslash a slash. Empty for an empty name, after which the
// program reads its source from standard input. A name whose file would lie outside the folder
// (an absolute name, a "." or ".." part, an empty part) is refused.
std::string case_file_name(const Case& c);

// A source case whose typed name is empty: its source is typed after the name's line end, and
// standard input then ends, so the program reads it from there.
bool source_typed(const Case& c);

// What is typed before the listing: the name and its line end, and after an empty name the
// source. Then, but for a typed source, the final Enter once the listing is written.
std::string typed_at_prompt(const Case& c);
inline constexpr std::string_view final_enter = "\r\n";

// A source case named `name` holding `source`.
Case source_case(std::string name, std::string source);

// Creates what `c` needs in `folder`, an existing empty folder: the source file (and the folders
// on its path), the folder named as typed, or nothing.
void prepare_case_folder(const Case& c, const std::string& folder);

// The three cases that end with a run-time error report before anything is listed: a missing
// file (2), a missing folder on the path (3), a folder named as the source (5).
std::vector<Case> error_cases();

// Every file whose name ends in ".pas" under `dir`, in every subfolder, in the byte order of its
// path relative to `dir`; named "<dir's last name>/<relative path>". Folders named *.pas are
// searched, not read. A file NAME.typed beside NAME.pas holds what is typed at the prompt for it
// (one line end at its end is dropped); without one, source_file_name is typed. A missing `dir`,
// a file that cannot be read, a folder that cannot be listed or a .typed file holding a line end
// before its last is an error.
std::vector<Case> cases_under(const std::string& dir);

// Writes each source case to `dir`/<its name without its first part>, ".pas" added when the name
// lacks it, creating the folders needed, and beside it NAME.typed when what is typed for it is
// not source_file_name; the other cases have no source and are skipped.
void keep_cases(std::span<const Case> cases, const std::string& dir);

}  // namespace pascals::cases
