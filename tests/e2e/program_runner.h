#pragma once

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/memory_file.h"

namespace pascals::e2e {

// The program under test: the one built beside the tests, or another build of it (a 32-bit one,
// say) named by the environment variable PASCALS_SCAN_BINARY.
const char* program_path();

struct RunResult {
  bool exited = false;  // by exit, not by a signal
  int status = -1;      // the exit status, or the signal
  std::string output;   // every byte of standard output
};

// The JSON Lines program under test: the one built beside the tests, or another named by the
// environment variable PASCALS_SYMBOLS_BINARY.
const char* symbols_program_path();

// What a started program gets: handles for its standard input, output and error (-1 keeps the
// test's own), a terminal to make its controlling one and its standard input and output, and
// resource limits. The program is the one under test unless another is named, with arguments.
struct ChildSetup {
  const char* program = nullptr;
  std::vector<std::string> arguments;
  int input = -1;
  int output = -1;
  int error = -1;
  int terminal = -1;
  std::vector<std::pair<int, rlim_t>> limits;
};

// Starts the program in `directory` as `setup` says, every signal at its default action, and
// returns its process id. The caller keeps its own copies of the handles.
int start_program(const std::string& directory, const ChildSetup& setup);

// Reads from `handle` into `received` until it holds `text`, the other end has closed or `limit`
// has passed.
void read_into_until(int handle, std::string& received, std::string_view text,
                     std::chrono::milliseconds limit);

// The result of a program that ended with `wait_status`, as waitpid gives it.
RunResult result_of(int wait_status);

// Waits for a started program to end.
RunResult wait_program(int pid);

// Whether the program ends within `limit`; if it does, its result is in `ended`.
bool ends_within(int pid, std::chrono::milliseconds limit, RunResult& ended);

// Runs the program `setup` names in `directory` with standard input read from the file `input`
// and standard output written to the file `output` (read back unless it is /dev/null or
// /dev/full), and waits for it.
RunResult run_with_files(const std::string& directory, const std::string& input,
                         const std::string& output, ChildSetup setup);

// Runs the program in `directory` with standard input read from the file `input`, standard
// output written to the file `output` and the given limits, and waits for it.
RunResult run_program(const std::string& directory, const std::string& input,
                      const std::string& output,
                      const std::vector<std::pair<int, rlim_t>>& limits = {});

// As run_program, with standard input holding `input_bytes` and standard output captured; the
// program and its arguments as `setup` names them.
RunResult run_with_input(const std::string& directory, std::string_view input_bytes,
                         const ChildSetup& setup = {});

// A fresh temporary directory, removed by its destructor.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(std::string_view name) const { return path + "/" + std::string(name); }
  void write(std::string_view name, std::string_view bytes) const;
  std::string path;
};

using testing::read_file;

// The lines `command` writes to its standard output.
std::vector<std::string> command_lines(const std::string& command);

// The Windows program's .exe when it is the one under test (PASCALS_SCAN_EXE, as the checks set
// it for a run under Wine), or null.
const char* windows_exe();

// The functions of the program under test that hold `calls` (addresses relative to where the
// program is loaded, as the report writes them), innermost first: named by addr2line for the ELF
// program, by the .exe's own symbol table and image base for the Windows one; "?" where none is.
std::vector<std::string> functions_holding(const std::vector<std::string>& calls);

// A source of about `lines` lines of several symbols each, with CR LF line ends.
std::string program_of(int lines);

// A run in `dir` that the test types into through a pipe, its output and its standard error
// going to the files "listing" and "errors" of `dir`. While it lives, a write to the program
// once it has ended fails instead of ending the test; a program still running at its end is
// killed.
class TypedRun {
 public:
  explicit TypedRun(const TempDir& dir, bool non_blocking_input = false);
  ~TypedRun();
  TypedRun(const TypedRun&) = delete;
  TypedRun& operator=(const TypedRun&) = delete;

  void type(std::string_view text) const;
  // Whether the listing comes to end with `text` within a minute.
  bool shows_at_end(std::string_view text) const;
  std::string listing() const { return read_file(listing_); }
  // Whether the program ends within `limit`; its result is then in `result`.
  bool ends_within(std::chrono::milliseconds limit);
  // Ends the input and waits for the program to end.
  RunResult end_input();

  int pid = -1;
  RunResult result;

 private:
  struct PipeSignalIgnored {
    PipeSignalIgnored();
    ~PipeSignalIgnored();
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;
    void (*previous)(int);
  };
  const PipeSignalIgnored writes_may_fail_;
  std::string listing_;
  int to_program_ = -1;
  bool ended_ = false;
};

inline const std::string greeting =
    "\r\nPascal-S compiler/interpreter\r\nEnter name of file to be compiled: ";
inline const std::string closing = "\r\n Source completed\r\n";

}  // namespace pascals::e2e
