/*
 * Runs programs as child processes with chosen standard handles, limits and directory, and turns
 * the way each ends into a RunResult. run_program and run_with_input go through run_with_files,
 * which starts the child, waits for it and reads its output back. TypedRun keeps its child running
 * instead, so a test can write to its pipe and poll the file it lists to. A process id is good for
 * one successful wait, after which it may belong to another process. The last functions run binary
 * tools to name the functions behind a report's addresses.
 */
#include "e2e/program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace pascals::e2e {

using namespace std::chrono_literals;

// The environment is consulted once, at the first call, and the choice is kept for the whole test
// process. An empty variable counts as unset.
const char* program_path() {
  static const char* const path = [] {
    const char* chosen = std::getenv("PASCALS_SCAN_BINARY");
    return chosen != nullptr && *chosen != '\0' ? chosen : PASCALS_SCAN_BINARY;
  }();
  return path;
}

const char* symbols_program_path() {
  static const char* const path = [] {
    const char* chosen = std::getenv("PASCALS_SYMBOLS_BINARY");
    return chosen != nullptr && *chosen != '\0' ? chosen : PASCALS_SYMBOLS_BINARY;
  }();
  return path;
}

namespace {

// Makes `handle` the child's standard handle `standard`, open across exec. A handle that already
// is it (the test's own standard input was closed, say) keeps its close-on-exec flag through
// dup2, so that flag is cleared instead.
void hand_to_child(int handle, int standard) {
  if (handle == standard) {
    fcntl(handle, F_SETFD, 0);
  } else {
    // The duplicate does not inherit close-on-exec, so it outlives execv while the original handle
    // closes there.
    dup2(handle, standard);
  }
}

}  // namespace

int start_program(const std::string& directory, const ChildSetup& setup) {
  const char* const program = setup.program != nullptr ? setup.program : program_path();
  // Checked before the fork, so a program that cannot be run shows as an exception here and not as
  // a child's status 127.
  if (access(program, X_OK) != 0) throw std::runtime_error(std::string("cannot start ") + program);
  // Built before the fork because allocating is not safe after it in a threaded process. The
  // pointers refer to the strings in `setup`, and execv needs the closing null.
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& argument : setup.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Only calls that are safe after fork from here on. An ignored signal would stay ignored
  // across exec and hide what the program does itself.
  if (setup.terminal >= 0) {
    // A terminal can become the controlling one only for a session leader that has none yet, so
    // the new session comes first.
    setsid();
    ioctl(setup.terminal, TIOCSCTTY, 0);
    hand_to_child(setup.terminal, 0);
    hand_to_child(setup.terminal, 1);
  }
  // These follow the terminal, so a handle given explicitly replaces it.
  if (setup.input >= 0) hand_to_child(setup.input, 0);
  if (setup.output >= 0) hand_to_child(setup.output, 1);
  if (setup.error >= 0) hand_to_child(setup.error, 2);
  for (const auto& [resource, value] : setup.limits) {
    // Soft and hard limit are the same, so an unprivileged program cannot raise its own limit.
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
  }
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (chdir(directory.c_str()) != 0) _exit(127);
  execv(program, argv.data());
  // _exit skips the exit handlers and stdio buffers copied from the test process, which exit would
  // run and flush a second time.
  _exit(127);
}

void read_into_until(int handle, std::string& received, std::string_view text,
                     std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The whole of `received` is searched, so text split between two reads is found, and text
  // already there needs no read. Polling in 50 ms slices keeps a silent handle from blocking past
  // the deadline.
  while (received.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{handle, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char block[4096];
    const ssize_t count = read(handle, block, sizeof block);
    if (count <= 0) break;
    received.append(block, static_cast<std::size_t>(count));
  }
}

RunResult result_of(int wait_status) {
  RunResult result;
  result.exited = WIFEXITED(wait_status);
  // Each macro is valid only for its own kind of ending: exit(101) gives exited and 101, SIGKILL
  // gives not exited and 9.
  result.status = result.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
  return result;
}

RunResult wait_program(int pid) {
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  return result_of(wait_status);
}

// On false the child is still unreaped and `ended` is untouched, so the caller can wait again or
// kill it.
bool ends_within(int pid, std::chrono::milliseconds limit, RunResult& ended) {
  for (const auto deadline = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = result_of(status);
      return true;
    }
  }
  return false;
}

RunResult run_with_files(const std::string& directory, const std::string& input,
                         const std::string& output, ChildSetup setup) {
  setup.input = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  setup.output = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (setup.input < 0 || setup.output < 0) throw std::runtime_error("cannot open " + output);
  const int pid = start_program(directory, setup);
  close(setup.input);
  close(setup.output);
  RunResult result = wait_program(pid);
  // /dev/full yields zero bytes without end, so reading it back would never finish.
  if (output != "/dev/null" && output != "/dev/full") result.output = read_file(output);
  return result;
}

RunResult run_program(const std::string& directory, const std::string& input,
                      const std::string& output,
                      const std::vector<std::pair<int, rlim_t>>& limits) {
  ChildSetup setup;
  setup.limits = limits;
  return run_with_files(directory, input, output, setup);
}

RunResult run_with_input(const std::string& directory, std::string_view input_bytes,
                         const ChildSetup& setup) {
  // A directory of its own keeps these two files out of the one the program runs in. The output is
  // in the result before the directory goes.
  TempDir io;
  io.write("stdin", input_bytes);
  return run_with_files(directory, io.file("stdin"), io.file("stdout"), setup);
}

TempDir::TempDir() {
  char pattern[] = "/tmp/pascals-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream(file(name), std::ios::binary) << bytes;
}

std::string program_of(int lines) {
  std::string text = "program edges;\r\nvar x: integer;\r\nbegin\r\n";
  // With three lines before and one after, program_of(40) has 44 lines.
  for (int i = 0; i < lines; ++i) text += "  x := x + " + std::to_string(i) + "; (* step *)\r\n";
  return text + "end.\r\n";
}

// The setting is process-wide. The child does not keep it, since start_program restores the
// default before execv.
TypedRun::PipeSignalIgnored::PipeSignalIgnored() : previous(signal(SIGPIPE, SIG_IGN)) {}
TypedRun::PipeSignalIgnored::~PipeSignalIgnored() {
  signal(SIGPIPE, previous);
}

TypedRun::TypedRun(const TempDir& dir, bool non_blocking_input) : listing_(dir.file("listing")) {
  int input[2];
  // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
  // open and never see it end.
  if (pipe2(input, O_CLOEXEC) != 0) std::abort();
  // The flag belongs to the open pipe end, which the child shares, so the program's own reads
  // become non-blocking.
  if (non_blocking_input && fcntl(input[0], F_SETFL, O_NONBLOCK) != 0) std::abort();
  ChildSetup setup;
  setup.input = input[0];
  setup.output = open(listing_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  setup.error = open(dir.file("errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid = start_program(dir.path, setup);
  // With no reader left but the child, a write after it has ended fails instead of filling the
  // pipe.
  close(input[0]);
  close(setup.output);
  close(setup.error);
  to_program_ = input[1];
}

TypedRun::~TypedRun() {
  if (to_program_ >= 0) close(to_program_);
  // Once the child has been reaped its id may be reused, so only one still unreaped is killed.
  if (!ended_) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

void TypedRun::type(std::string_view text) const {
  if (write(to_program_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ADD_FAILURE() << "the program did not take what was typed";
  }
}

bool TypedRun::shows_at_end(std::string_view text) const {
  const auto length = static_cast<std::streamoff>(text.size());
  // 6000 tries 10 ms apart make up the minute. The file is reopened at its end each time, so tellg
  // gives the current size, or -1 if opening failed, which is below every length.
  for (int tries = 0; tries < 6000; ++tries, std::this_thread::sleep_for(10ms)) {
    std::ifstream file(listing_, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::streamoff>(file.tellg());
    if (size < length) continue;
    std::string tail(text.size(), '\0');
    file.seekg(size - length);
    file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    if (tail == text) return true;
  }
  return false;
}

bool TypedRun::ends_within(std::chrono::milliseconds limit) {
  // Remembering the outcome keeps the destructor from signalling a process that has been reaped.
  ended_ = e2e::ends_within(pid, limit, result);
  return ended_;
}

RunResult TypedRun::end_input() {
  // Closing comes before the wait, as a program still reading would otherwise never end. The -1
  // stops the destructor from closing the handle again.
  close(to_program_);
  to_program_ = -1;
  result = wait_program(pid);
  ended_ = true;
  return result;
}

std::vector<std::string> command_lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return lines;
  char line[4096];
  while (std::fgets(line, sizeof line, output) != nullptr) {
    // strcspn stops at the line end, or at the terminator when the last line has none. A line of
    // over 4095 characters arrives in pieces.
    lines.emplace_back(line, std::strcspn(line, "\n"));
  }
  pclose(output);
  return lines;
}

const char* windows_exe() {
  const char* exe = std::getenv("PASCALS_SCAN_EXE");
  return exe != nullptr && *exe != '\0' ? exe : nullptr;
}

namespace {
// The .exe's function symbols by address, and the address it asks to be loaded at.
std::map<unsigned long long, std::string> exe_functions(const std::string& exe,
                                                        unsigned long long& image_base) {
  static const std::regex base_line("ImageBase\\s+([0-9a-f]+)");
  for (const std::string& line : command_lines("x86_64-w64-mingw32-objdump -p " + exe)) {
    std::smatch match;
    if (std::regex_match(line, match, base_line)) image_base = std::stoull(match[1], nullptr, 16);
  }
  // T and t mark global and local code symbols. Names that start with a dot, such as sections, are
  // left out so they cannot pass for functions.
  static const std::regex symbol_line("([0-9a-f]{16}) [tT] ([^.].*)");
  std::map<unsigned long long, std::string> functions;
  for (const std::string& line : command_lines("x86_64-w64-mingw32-nm -C " + exe)) {
    std::smatch match;
    if (std::regex_match(line, match, symbol_line)) {
      // When several symbols share an address, emplace keeps the first one listed.
      functions.emplace(std::stoull(match[1], nullptr, 16), match[2]);
    }
  }
  return functions;
}
}  // namespace

std::vector<std::string> functions_holding(const std::vector<std::string>& calls) {
  std::vector<std::string> names;
  if (const char* exe = windows_exe()) {
    unsigned long long image_base = 0;
    const auto functions = exe_functions(exe, image_base);
    for (const std::string& call : calls) {
      // upper_bound finds the first function that starts after the call, so the one before it
      // holds the call. With base 0x140000000, call 1234 is 0x140001234; between functions at
      // 0x140001200 and 0x140001300 it belongs to the former. If none starts at or before it, the
      // name is "?".
      const auto holder = functions.upper_bound(image_base + std::stoull(call, nullptr, 16));
      names.push_back(holder == functions.begin() ? "?" : std::prev(holder)->second);
    }
    return names;
  }
  std::string command = std::string("addr2line -f -C -e ") + program_path();
  for (const std::string& call : calls) command += " 0x" + call;
  const std::vector<std::string> lines = command_lines(command);
  // addr2line prints two lines for each address, so the names are at the even indexes.
  for (std::size_t i = 0; i < lines.size(); i += 2) names.push_back(lines[i]);  // then file:line
  return names;
}

}  // namespace pascals::e2e
