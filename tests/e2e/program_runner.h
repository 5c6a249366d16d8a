#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pascals::e2e {

// The program under test: the one built beside the tests, or another build of it (a 32-bit one,
// say) named by the environment variable PASCALS_SCAN_BINARY.
const char* program_path();

struct RunResult {
  bool exited = false;  // by exit, not by a signal
  int status = -1;      // the exit status, or the signal
  std::string output;   // every byte of standard output
};

// Starts the built program in `directory` with the given standard input and output (the
// caller keeps its own copies of the handles) and returns its process id.
int start_program(const std::string& directory, int input_handle, int output_handle);

// Reads from `handle` into `received` until it holds `text`, the other end has closed or `limit`
// has passed.
void read_into_until(int handle, std::string& received, std::string_view text,
                     std::chrono::milliseconds limit);

// The result of a program that ended with `wait_status`, as waitpid gives it.
RunResult result_of(int wait_status);

// Waits for a started program to end.
RunResult wait_program(int pid);

// Runs the built program in `directory` with standard input read from the file `input` and
// standard output written to the file `output`, and waits for it.
RunResult run_program(const std::string& directory, const std::string& input,
                      const std::string& output);

// As run_program, with standard input holding `input_bytes` and standard output captured.
RunResult run_with_input(const std::string& directory, std::string_view input_bytes);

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

std::string read_file(const std::string& path);

// Whether `text` is a run-time error report for `number` with 1 to `max_calls` call lines.
bool is_error_report(const std::string& text, int number, int max_calls);

inline constexpr std::string_view greeting =
    "\r\nPascal-S compiler/interpreter\r\nEnter name of file to be compiled: ";

}  // namespace pascals::e2e
