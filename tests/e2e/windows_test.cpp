// What only the Windows program does, run under Wine: PASCALS_SCAN_BINARY starts the .exe (a
// script that runs it with wine), PASCALS_SCAN_EXE names the .exe itself, PASCALS_WINE is wine,
// PASCALS_PIPE_FEEDER the helper that feeds it a pipe of Windows' own and PASCALS_WINDOWS_ZIP the
// zip. Sharing modes, separators, pipes that break, names and Ctrl-Z typed at a console, the
// system's stack capture and the calls made; the version resource, the zip's texts and the
// README's commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"
#include "support/error_report.h"

extern char** environ;

namespace pascals::e2e {
namespace {

using namespace std::chrono_literals;

const std::string closing = "\r\n Source completed\r\n";

// Whether `text` is, whole, a run-time error report for `number`.
bool is_report_of(std::string_view text, int number) {
  const auto report = testing::parse_error_report(text);
  return report && report->number == number;
}

// Pipes for standard input and output that the test holds the other ends of.
struct PipedRun {
  explicit PipedRun(const std::string& directory) {
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) std::abort();
    ChildSetup setup;
    setup.input = input[0];
    setup.output = output[1];
    pid = start_program(directory, setup);
    close(input[0]);
    close(output[1]);
    to_program = input[1];
    from_program = output[0];
  }
  ~PipedRun() {
    close_input();
    close_output();
  }
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  void type(const std::string& text) const {
    ASSERT_EQ(write(to_program, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::string read_until(const std::string& text) {
    read_into_until(from_program, seen, text, 20s);
    return seen;
  }
  void close_input() {
    if (to_program >= 0) close(to_program);
    to_program = -1;
  }
  void close_output() {
    if (from_program >= 0) close(from_program);
    from_program = -1;
  }

  int pid = -1;
  int to_program = -1;
  int from_program = -1;
  std::string seen;
};

const std::string nested_listing =
    "\r\n    0  program nested;\r\nprogramsy ident semicolon " + closing;

struct NameCase {
  const char* label;
  const char* typed;
  int status;
};

class Names : public ::testing::TestWithParam<NameCase> {};

// Either separator, in any mix, names the same file; a missing directory on the path is 3, a
// directory named as the source is refused (5), and so is one named with a separator at its end.
TEST_P(Names, EitherSeparatorOpensTheSameFile) {
  TempDir dir;
  std::filesystem::create_directories(dir.path + "/sub/dir");
  dir.write("sub/dir/prog.pas", "program nested;\r\n");
  const NameCase& name = GetParam();
  const RunResult result = run_with_input(dir.path, std::string(name.typed) + "\r\n\r\n");
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, name.status);
  const std::string after_prompt =
      result.output.substr(std::min(greeting.size(), result.output.size()));
  if (name.status == 0) {
    EXPECT_EQ(after_prompt, nested_listing);
  } else {
    EXPECT_TRUE(is_report_of(after_prompt, name.status)) << after_prompt;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, Names,
                         ::testing::Values(NameCase{"slashes", "sub/dir/prog.pas", 0},
                                           NameCase{"backslashes", "sub\\dir\\prog.pas", 0},
                                           NameCase{"mixed", "sub/dir\\prog.pas", 0},
                                           NameCase{"missing_directory_slash", "nodir/x.pas", 3},
                                           NameCase{"missing_directory_backslash",
                                                    "sub\\nodir\\x.pas", 3},
                                           NameCase{"directory", "sub/dir", 5},
                                           NameCase{"directory_with_separator", "sub\\dir\\", 5},
                                           NameCase{"nothing_with_separator", "sub\\nothere\\", 3}),
                         [](const auto& test) { return std::string(test.param.label); });

// The source is opened for exclusive use: while a first run waits for its final Enter, it still
// holds its source, and a second run that names it is refused.
TEST(Windows, FileHeldOpenByAnotherRunIsError5) {
  TempDir dir;
  dir.write("held.pas", "begin end.\r\n");
  PipedRun first(dir.path);
  first.type("held.pas\r\n");
  ASSERT_TRUE(first.read_until(closing).ends_with(closing)) << first.seen;
  const RunResult second = run_with_input(dir.path, "held.pas\r\n");
  EXPECT_EQ(second.status, 5);
  EXPECT_TRUE(is_report_of(second.output.substr(greeting.size()), 5)) << second.output;
  first.type("\r\n");
  EXPECT_EQ(wait_program(first.pid).status, 0);
  EXPECT_EQ(run_with_input(dir.path, "held.pas\r\n\r\n").status, 0);  // released with the run
}

// The reader of the listing goes away after the prompt: the next write fails, and that is 101.
TEST(Windows, OutputPipeClosedEarlyIsError101) {
  TempDir dir;
  dir.write("x.pas", "begin end.\r\n");
  PipedRun run(dir.path);
  run.read_until("compiled: ");
  run.close_output();
  run.type("x.pas\r\n\r\n");
  const RunResult result = wait_program(run.pid);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 101);
}

// The Windows name of a Linux path, on Wine's drive Z:, which is the root.
std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// Runs the .exe under windows_pipe_feeder (PASCALS_PIPE_FEEDER, run by PASCALS_WINE): its
// standard input is a pipe of the system's own that is fed `bytes` and then closed by its writer.
RunResult run_on_closed_pipe(const std::string& bytes) {
  TempDir dir;
  dir.write("bytes", bytes);
  const char* wine = std::getenv("PASCALS_WINE");
  std::string feeder = std::getenv("PASCALS_PIPE_FEEDER");
  std::string exe = windows_path(std::getenv("PASCALS_SCAN_EXE"));
  std::string bytes_file = windows_path(dir.file("bytes"));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, dir.file("stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path.c_str());
  char* argv[] = {const_cast<char*>(wine), feeder.data(), exe.data(), bytes_file.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, wine, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return RunResult{};
  RunResult result = wait_program(pid);
  result.output = read_file(dir.file("stdout"));
  return result;
}

// A read from a pipe whose writer has closed it fails with ERROR_BROKEN_PIPE: that is the end of
// the data. At the prompt the name is empty and the source at its end; a source on the pipe is
// listed to its end; either way the run ends at once with status 0.
TEST(Windows, PipeClosedByItsWriterIsTheEndOfTheData) {
  const RunResult at_prompt = run_on_closed_pipe("");
  EXPECT_EQ(at_prompt.status, 0);
  EXPECT_EQ(at_prompt.output, std::string(greeting) + closing);
  const RunResult source = run_on_closed_pipe("\r\nbegin end.\r\n");
  EXPECT_EQ(source.status, 0);
  EXPECT_EQ(source.output,
            std::string(greeting) + "\r\n    0  begin end.\r\nbeginsy endsy period " + closing);
}

// A run with a console of Wine's own: standard input is a terminal whose other end the test
// types into, standard output the file "listing" of `dir`. The terminal passes every key on as
// it is (raw), so that Ctrl-Z reaches the console as a key instead of stopping the run, and
// Enter as CR even before the console has taken the terminal over. `arguments` are wine's.
class ConsoleRun {
 public:
  ConsoleRun(const TempDir& dir, std::vector<std::string> arguments)
      : listing_(dir.file("listing")) {
    terminal_end_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_end_ < 0 || grantpt(terminal_end_) != 0 || unlockpt(terminal_end_) != 0)
      std::abort();
    ChildSetup setup;
    setup.program = std::getenv("PASCALS_WINE");
    setup.arguments = std::move(arguments);
    setup.input = open(ptsname(terminal_end_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    setup.output = open(listing_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (setup.input < 0 || setup.output < 0) std::abort();
    termios modes{};
    tcgetattr(setup.input, &modes);
    cfmakeraw(&modes);
    tcsetattr(setup.input, TCSANOW, &modes);
    pid = start_program(dir.path, setup);
    close(setup.input);
    close(setup.output);
  }
  ~ConsoleRun() {
    RunResult ignored;
    if (!ended_ && !pascals::e2e::ends_within(pid, 1ms, ignored)) {
      kill(pid, SIGKILL);
      wait_program(pid);
    }
    close(terminal_end_);
  }
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  // Types `keys` once the listing holds `shown`: the console is set up and the program waits.
  void type_after(const std::string& shown, const std::string& keys) const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (listing().find(shown) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(write(terminal_end_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  std::string listing() const { return read_file(listing_); }
  bool ends_within(std::chrono::milliseconds limit) {
    ended_ = pascals::e2e::ends_within(pid, limit, result);
    return ended_;
  }

  int pid = -1;
  RunResult result;

 private:
  std::string listing_;
  int terminal_end_ = -1;
  bool ended_ = false;
};

// Wine's arguments that start the .exe in cmd after `chcp page`: the console's code page.
std::vector<std::string> in_code_page(int page) {
  return {"cmd",
          "/c",
          "chcp",
          std::to_string(page),
          ">nul",
          "&",
          windows_path(std::getenv("PASCALS_SCAN_EXE"))};
}

struct ConsoleNameCase {
  const char* label;
  int code_page;
  // In UTF-8: the keys as the terminal sends them, and the file's name as Linux holds it (Wine
  // maps Linux names as UTF-8).
  const char* name;
  int status;
};

class ConsoleNames : public ::testing::TestWithParam<ConsoleNameCase> {};

// A name typed at a console opens the file it names whatever the console's code page, also where
// the ANSI code page lacks its characters; a character the console's code page lacks reaches
// the program as '?', which no name may hold (123).
TEST_P(ConsoleNames, TypedNameOpensTheFileItNames) {
  const ConsoleNameCase& name = GetParam();
  TempDir dir;
  dir.write(name.name, "begin end.\r\n");
  ConsoleRun run(dir, in_code_page(name.code_page));
  run.type_after("compiled: ", std::string(name.name) + "\r");
  if (name.status == 0) run.type_after(closing, "\r");
  ASSERT_TRUE(run.ends_within(60s)) << run.listing();
  EXPECT_EQ(run.result.status, name.status) << run.listing();
  const std::string listing = run.listing();
  const std::string after_prompt = listing.substr(std::min(greeting.size(), listing.size()));
  if (name.status == 0) {
    EXPECT_EQ(after_prompt, "\r\n    0  begin end.\r\nbeginsy endsy period " + closing);
  } else {
    EXPECT_TRUE(is_report_of(after_prompt, name.status)) << after_prompt;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, ConsoleNames,
                         ::testing::Values(ConsoleNameCase{"latin_437", 437, "café.pas", 0},
                                           ConsoleNameCase{"latin_850", 850, "café.pas", 0},
                                           ConsoleNameCase{"latin_1252", 1252, "café.pas", 0},
                                           ConsoleNameCase{"cyrillic_866", 866, "жук.pas", 0},
                                           ConsoleNameCase{"cyrillic_65001", 65001, "жук.pas", 0},
                                           ConsoleNameCase{"cyrillic_1252", 1252, "жук.pas", 123}),
                         [](const auto& test) { return std::string(test.param.label); });

struct PipedNameCase {
  const char* label;
  const char* piped;  // bytes
  int status;
};

class PipedNames : public ::testing::TestWithParam<PipedNameCase> {};

// A name that comes through a pipe is bytes in the ANSI code page (1252 in Wine's English
// setting), whatever a console would make of them: 0xE9 is é there, 0x82 a low quotation mark.
TEST_P(PipedNames, PipedNameIsReadInTheAnsiCodePage) {
  const PipedNameCase& name = GetParam();
  TempDir dir;
  dir.write("café.pas", "begin end.\r\n");
  const RunResult result = run_with_input(dir.path, std::string(name.piped) + "\r\n\r\n");
  EXPECT_EQ(result.status, name.status) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Windows, PipedNames,
                         ::testing::Values(PipedNameCase{"ansi_e_acute", "caf\xE9.pas", 0},
                                           PipedNameCase{"oem_e_acute", "caf\x82.pas", 2}),
                         [](const auto& test) { return std::string(test.param.label); });

struct CtrlZCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> keys;  // typed once the listing shows `first`
  std::string after_prompt;
};

class CtrlZ : public ::testing::TestWithParam<CtrlZCase> {};

// Ctrl-Z Enter at a console ends what is typed, as Windows' own console read does (it hands over
// no bytes): at the prompt the name is empty and the source at its end; after a typed source's
// lines it ends the source. Either way the run ends at once with status 0, waiting for no Enter.
TEST_P(CtrlZ, CtrlZEnterEndsWhatIsTyped) {
  const CtrlZCase& typed = GetParam();
  TempDir dir;
  ConsoleRun run(dir, {windows_path(std::getenv("PASCALS_SCAN_EXE"))});
  for (const auto& [shown, keys] : typed.keys) run.type_after(shown, keys);
  ASSERT_TRUE(run.ends_within(60s)) << run.listing();
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.listing(), greeting + typed.after_prompt);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CtrlZ,
    ::testing::Values(CtrlZCase{"at_the_prompt", {{"compiled: ", "\x1a\r"}}, closing},
                      CtrlZCase{
                          "after_a_typed_source",
                          {{"compiled: ", "\r"}, {"compiled: ", "begin\r"}, {"0  begin", "\x1a\r"}},
                          "\r\n    0  begin\r\nbeginsy " + closing}),
    [](const auto& test) { return std::string(test.param.label); });

// Runs the program with Wine's trace of its calls into the system (WINEDEBUG=+pid,+relay) on
// standard error, and gives back the calls of the process that opened the file whose name, as
// the trace writes it, `source` matches.
std::vector<std::string> traced_calls(const TempDir& dir, const std::string& source) {
  const std::string trace_file = dir.file("trace");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, dir.file("input").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, trace_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path.c_str());
  std::vector<std::string> environment = {"WINEDEBUG=+pid,+relay"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string_view(*variable).starts_with("WINEDEBUG=")) environment.emplace_back(*variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program_path()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program_path(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  std::vector<std::string> calls;
  if (spawned != 0) return calls;
  wait_program(pid);

  const std::string trace = read_file(trace_file);
  const std::regex opener("([0-9a-f]{4}):[0-9a-f]{4}:Call KERNEL32\\.CreateFileA\\([0-9a-f]+ \"" +
                          source + "\"");
  std::smatch match;
  if (!std::regex_search(trace, match, opener)) return calls;
  const std::regex call("\n" + match[1].str() +
                        ":[0-9a-f]{4}:Call KERNEL32\\.((CreateFileA|ReadFile|WriteFile|ExitProcess)"
                        "\\([^)]*\\))");
  for (std::sregex_iterator it(trace.begin(), trace.end(), call), end; it != end; ++it) {
    calls.push_back((*it)[1]);
  }
  return calls;
}

// Exactly the calls that the system layer names, with their arguments: the open for reading
// only, for exclusive use, with an inheritable handle; one WriteFile per output statement;
// ReadFile requests of 256 bytes; ExitProcess with the status.
TEST(Windows, MakesTheSystemCallsWithTheirArguments) {
  TempDir dir;
  std::filesystem::create_directory(dir.path + "/sub");
  dir.write("sub/s.pas", "begin\r\n\tx\r\n" + std::string(300, 'y'));
  dir.write("input", "sub/s.pas\r\n\r\n");
  // The trace writes the name as a C string: the slash typed has become a backslash.
  const std::string traced_name = R"(sub\\\\s\.pas)";
  const std::vector<std::string> calls = traced_calls(dir, traced_name);
  ASSERT_FALSE(calls.empty()) << "no trace of the run";
  // GENERIC_READ, share mode 0, security attributes, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL (a
  // 32-bit argument: the register's upper half is left as it was), no template.
  const std::regex open_call("CreateFileA\\([0-9a-f]+ \"" + traced_name +
                             "\",80000000,00000000,0*[1-9a-f][0-9a-f]*,00000003,"
                             "[0-9a-f]*00000080,00000000\\)");
  const auto open = std::find_if(calls.begin(), calls.end(), [](const std::string& traced) {
    return traced.starts_with("CreateFileA");
  });
  ASSERT_NE(open, calls.end());
  EXPECT_TRUE(std::regex_match(*open, open_call)) << *open;
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& traced) { return traced.starts_with("Create"); }),
            1);

  const std::vector<std::size_t> statements = {2, 31, 35, 2, 7, 1, 1, 1, 1, 1,
                                               2, 8,  2,  7, 1, 1, 2, 6, 2, 7};
  std::vector<std::size_t> writes;
  std::vector<std::string> reads;
  std::string source_handle;
  static const std::regex write_call("WriteFile\\([0-9a-f]+,[0-9a-f]+,([0-9a-f]{8}),.*");
  static const std::regex read_call("ReadFile\\(([0-9a-f]+),[0-9a-f]+,([0-9a-f]{8}),.*");
  for (const std::string& traced : calls) {
    std::smatch match;
    if (std::regex_match(traced, match, write_call)) {
      writes.push_back(std::stoul(match[1], nullptr, 16));
    } else if (std::regex_match(traced, match, read_call)) {
      reads.push_back(match[2]);
    }
  }
  ASSERT_GE(writes.size(), statements.size() + 300);
  for (std::size_t i = 0; i < statements.size(); ++i) {
    EXPECT_EQ(writes[i], statements[i]) << "statement " << i;
  }
  EXPECT_EQ(writes.back(), std::string(" Source completed\r\n").size());
  for (const std::string& size : reads) EXPECT_EQ(size, "00000100");
  EXPECT_EQ(calls.back(), "ExitProcess(00000000)");
}

}  // namespace
}  // namespace pascals::e2e

namespace pascals::e2e {
namespace {

// Little-endian fields of a file held in memory; 0 past its end.
std::uint32_t field(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = value << 8 | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
  }
  return value;
}

// The resources of a PE file by type id: the data of each type's first name and language.
std::map<std::uint32_t, std::string> resources_of(const std::string& exe) {
  std::map<std::uint32_t, std::string> found;
  const std::size_t header = field(exe, 0x3c, 4);
  const std::size_t sections = field(exe, header + 6, 2);
  const std::size_t optional = header + 24;
  const std::size_t section_table = optional + field(exe, header + 20, 2);
  const std::uint32_t resource_rva = field(exe, optional + 112 + 2 * 8, 4);  // PE32+ directory 2
  std::size_t base = 0;
  std::uint32_t base_rva = 0;
  for (std::size_t i = 0; i < sections; ++i) {
    const std::size_t entry = section_table + i * 40;
    if (field(exe, entry + 12, 4) == resource_rva) {
      base = field(exe, entry + 20, 4);
      base_rva = resource_rva;
    }
  }
  if (base == 0) return found;
  const auto first_entry = [&](std::uint32_t directory) {
    return field(exe, base + directory + 16 + 4, 4) & 0x7fffffffu;
  };
  const std::size_t types = field(exe, base + 14, 2) + field(exe, base + 12, 2);
  for (std::size_t i = 0; i < types; ++i) {
    const std::size_t entry = base + 16 + i * 8;
    const std::uint32_t names = field(exe, entry + 4, 4) & 0x7fffffffu;
    const std::uint32_t leaf = first_entry(first_entry(names));
    const std::uint32_t data_rva = field(exe, base + leaf, 4);
    found[field(exe, entry, 4)] =
        exe.substr(base + (data_rva - base_rva), field(exe, base + leaf + 4, 4));
  }
  return found;
}

// The text values of a version resource by key (UTF-16 read as Latin-1), and its fixed part's
// file and product versions as "major.minor.patch.build".
struct VersionInfo {
  std::map<std::string, std::string> strings;
  std::string file_version;
  std::string product_version;
};

std::string utf16_at(const std::string& bytes, std::size_t& at) {
  std::string text;
  for (std::uint32_t unit = field(bytes, at, 2); unit != 0 && at < bytes.size();
       unit = field(bytes, at, 2)) {
    text += static_cast<char>(unit);
    at += 2;
  }
  at += 2;
  return text;
}

std::string four_parts(std::uint32_t high, std::uint32_t low) {
  return std::to_string(high >> 16) + "." + std::to_string(high & 0xffff) + "." +
         std::to_string(low >> 16) + "." + std::to_string(low & 0xffff);
}

// One node: its length, value length and type, its key, then its value and children, each on a
// 4-byte boundary.
void read_version_node(const std::string& bytes, std::size_t at, VersionInfo& info) {
  const std::size_t end = at + field(bytes, at, 2);
  const std::size_t value_length = field(bytes, at + 2, 2);
  const bool text = field(bytes, at + 4, 2) == 1;
  std::size_t next = at + 6;
  const std::string key = utf16_at(bytes, next);
  next = (next + 3) & ~std::size_t{3};
  if (key == "VS_VERSION_INFO" && field(bytes, next, 4) == 0xfeef04bdu) {
    info.file_version = four_parts(field(bytes, next + 8, 4), field(bytes, next + 12, 4));
    info.product_version = four_parts(field(bytes, next + 16, 4), field(bytes, next + 20, 4));
  }
  if (text && value_length > 0) {
    std::size_t value = next;
    info.strings[key] = utf16_at(bytes, value);
  }
  next += text ? value_length * 2 : value_length;
  for (next = (next + 3) & ~std::size_t{3}; next < end && end <= bytes.size();
       next = (next + field(bytes, next, 2) + 3) & ~std::size_t{3}) {
    if (field(bytes, next, 2) == 0) break;
    read_version_node(bytes, next, info);
  }
}

constexpr std::uint32_t version_resource = 16;   // RT_VERSION
constexpr std::uint32_t manifest_resource = 24;  // RT_MANIFEST

// The .exe names itself and its version in a version resource, and carries a manifest; the
// linked-in runtime's debug information is gone, the symbol table that names the report's call
// lines is not.
TEST(Windows, ExeCarriesItsVersionAndManifestAndNoDebugInformation) {
  const std::string exe_path = std::getenv("PASCALS_SCAN_EXE");
  const auto resources = resources_of(read_file(exe_path));
  ASSERT_EQ(resources.count(version_resource), 1u);
  ASSERT_EQ(resources.count(manifest_resource), 1u);

  VersionInfo info;
  read_version_node(resources.at(version_resource), 0, info);
  const std::string version = PASCALS_VERSION;
  EXPECT_EQ(info.file_version, version + ".0");
  EXPECT_EQ(info.product_version, version + ".0");
  EXPECT_EQ(info.strings["ProductName"], "pascals-scan");
  EXPECT_EQ(info.strings["ProductVersion"], version);
  EXPECT_EQ(info.strings["FileVersion"], version);
  EXPECT_EQ(info.strings["OriginalFilename"], "pascals-scan.exe");
  EXPECT_NE(info.strings["LegalCopyright"].find("MIT licence"), std::string::npos);
  EXPECT_NE(info.strings["FileDescription"].find("Pascal-S"), std::string::npos);

  const std::string& manifest = resources.at(manifest_resource);
  EXPECT_NE(manifest.find("name=\"pascals-scan\" version=\"" + version + ".0\""), std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
  EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);  // names stay in the ANSI page

  std::vector<std::string> debug_sections;
  for (const std::string& line : command_lines("x86_64-w64-mingw32-objdump -h " + exe_path)) {
    if (line.find(" .debug") != std::string::npos) debug_sections.push_back(line);
  }
  EXPECT_TRUE(debug_sections.empty()) << debug_sections.front();
  // The functions are still named: the report's call lines can be read back.
  const std::vector<std::string> symbols = command_lines("x86_64-w64-mingw32-nm -C " + exe_path);
  EXPECT_TRUE(std::any_of(symbols.begin(), symbols.end(),
                          [](const std::string& line) { return line.ends_with(" T main"); }));
}

// The zip (PASCALS_WINDOWS_ZIP) unpacked into `dir`: the path of its one folder.
std::string unpacked_zip(const TempDir& dir) {
  const std::string zip = std::getenv("PASCALS_WINDOWS_ZIP");
  if (std::system(("unzip -q " + zip + " -d " + dir.path).c_str()) != 0) return {};
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    if (entry.is_directory()) return entry.path().string();
  }
  return {};
}

// Whether every line of `text` ends with CR LF.
bool all_lines_end_with_crlf(const std::string& text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r') return false;
  }
  return text.ends_with("\r\n");
}

// The zip's texts are CR LF text for Notepad; the README is ASCII, readable in a console
// window's width, and every file it names as the zip's is there; the notices hold the linked-in
// runtime's licences.
TEST(Windows, ZipHoldsTheReadmeTheLicenceAndTheNotices) {
  TempDir dir;
  const std::string folder = unpacked_zip(dir);
  ASSERT_FALSE(folder.empty());
  for (const char* name : {"README.txt", "LICENSE.txt", "NOTICES.txt"}) {
    EXPECT_TRUE(all_lines_end_with_crlf(read_file(folder + "/" + name))) << name;
  }
  const std::string readme = read_file(folder + "/README.txt");
  EXPECT_TRUE(std::all_of(readme.begin(), readme.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 128; }));
  std::size_t longest = 0;
  for (std::size_t start = 0, end = readme.find("\r\n"); end != std::string::npos;
       start = end + 2, end = readme.find("\r\n", start)) {
    longest = std::max(longest, end - start);
  }
  EXPECT_LE(longest, 90u);
  // The examples it names; files its commands write (.out, name.txt) are not the zip's.
  static const std::regex named("([A-Za-z-]+\\.(pas|listing|exe|txt))");
  std::set<std::string> names;
  for (std::sregex_iterator it(readme.begin(), readme.end(), named), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  ASSERT_TRUE(names.contains("primes.pas") && names.contains("lexical-errors.pas"));
  for (const std::string& name : names) {
    if (name == "name.txt" || name == "x.pas") continue;
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + name) ||
                std::filesystem::exists(folder + "/examples/" + name))
        << name;
  }
  EXPECT_TRUE(read_file(folder + "/LICENSE.txt").starts_with("MIT License\r\n"));
  const std::string notices = read_file(folder + "/NOTICES.txt");
  for (const char* part :
       {"mingw-w64-libraries/winpthreads", "Files: mingw-w64-crt/", "GCC RUNTIME LIBRARY EXCEPTION",
        "GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007"}) {
    EXPECT_NE(notices.find(part), std::string::npos) << part;
  }
}

// The README's cmd examples (its lines "  ...\examples> COMMAND"), run by Wine's cmd in the
// unpacked examples folder one after another: each ends with status 0, and each listing one
// writes is exactly primes.listing. Left out: the source piped after an empty line by a group,
// "(echo.&type ...) |", since Wine's cmd pipes only a group's first command.
TEST(Windows, ReadmeCommandsGiveTheExamplesListings) {
  TempDir dir;
  const std::string folder = unpacked_zip(dir);
  ASSERT_FALSE(folder.empty());
  const std::string readme = read_file(folder + "/README.txt");
  static const std::regex example("\n  \\.\\.\\.\\\\examples> ([^\r]*)\r");
  std::vector<std::string> commands;
  for (std::sregex_iterator it(readme.begin(), readme.end(), example), end; it != end; ++it) {
    if (!(*it)[1].str().starts_with("(echo.")) commands.push_back((*it)[1]);
  }
  ASSERT_GE(commands.size(), 4u);
  const std::string examples = folder + "/examples";
  const std::string listing = read_file(examples + "/primes.listing");
  int listings = 0;
  for (const std::string& command : commands) {
    ChildSetup setup;
    setup.program = std::getenv("PASCALS_WINE");
    setup.arguments = {"cmd", "/c", command};
    const RunResult result = run_with_files(examples, "/dev/null", dir.file("shown"), setup);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
    const std::string written = examples + "/primes.out";
    if (command.find("> primes.out") != std::string::npos) {
      EXPECT_EQ(read_file(written), listing) << command;
      ++listings;
    }
  }
  EXPECT_GE(listings, 2);
}

}  // namespace
}  // namespace pascals::e2e
