#include "e2e/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace pascals::e2e {

const char* program_path() {
  static const char* const path = [] {
    const char* chosen = std::getenv("PASCALS_SCAN_BINARY");
    return chosen != nullptr && *chosen != '\0' ? chosen : PASCALS_SCAN_BINARY;
  }();
  return path;
}

int start_program(const std::string& directory, int input_handle, int output_handle) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input_handle, 0);
  posix_spawn_file_actions_adddup2(&actions, output_handle, 1);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  char* argv[] = {const_cast<char*>(program_path()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program_path(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + program_path());
  return pid;
}

void read_into_until(int handle, std::string& received, std::string_view text,
                     std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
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
  result.status = result.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
  return result;
}

RunResult wait_program(int pid) {
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  return result_of(wait_status);
}

RunResult run_program(const std::string& directory, const std::string& input,
                      const std::string& output) {
  const int input_handle = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  const int output_handle = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (input_handle < 0 || output_handle < 0) throw std::runtime_error("cannot open " + output);
  const int pid = start_program(directory, input_handle, output_handle);
  close(input_handle);
  close(output_handle);
  RunResult result = wait_program(pid);
  if (output != "/dev/null" && output != "/dev/full") result.output = read_file(output);
  return result;
}

RunResult run_with_input(const std::string& directory, std::string_view input_bytes) {
  TempDir io;
  io.write("stdin", input_bytes);
  return run_program(directory, io.file("stdin"), io.file("stdout"));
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

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool is_error_report(const std::string& text, int number, int max_calls) {
  const std::regex report("Runtime error " + std::to_string(number) +
                          " at 0x([0-9A-F]{8})\r\n  0x\\1\r\n(  0x[0-9A-F]{8}\r\n){1," +
                          std::to_string(max_calls) + "}\r\n");
  return std::regex_match(text, report);
}

}  // namespace pascals::e2e
