// pascals-judge: runs an implementation of pascals-scan on cases and explains how its output
// differs from what pascals-scan gives.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cases/cases.h"
#include "cases/generator.h"
#include "course/course_main.h"
#include "judge/case_folder.h"
#include "judge/command_path.h"
#include "judge/faults_found.h"
#include "judge/interruption.h"
#include "judge/leftovers.h"
#include "judge/options.h"
#include "judge/pool.h"
#include "judge/reports.h"
#include "judge/run_program.h"

namespace {

using namespace pascals::judge;
using pascals::cases::Case;
using pascals::cases::cases_under;
using pascals::cases::error_cases;
using pascals::cases::generated_cases;
using pascals::cases::keep_cases;
using pascals::comparison::Verdict;

// usage_text spells this number out in its own text, so a change here needs one there as well.
constexpr int default_generated = 200;

int usage_error(const std::string& message) {
  std::fprintf(stderr, "pascals-judge: %s\nTry 'pascals-judge --help' for more information.\n",
               message.c_str());
  return 2;
}

// Writes `text` to `path`: whether it could.
bool write_report(const std::string& path, const std::string& text) {
  std::FILE* const file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too: buffered bytes may leave only at the close, and a full disk may show up only then.
  return std::fclose(file) == 0 && written;
}

// The cases the options name, or with none named the installed examples and generated
// sources; and the error cases, unless left out.
std::vector<Case> chosen_cases(const Options& options) {
  std::vector<Case> cases;
  const auto add = [&cases](std::vector<Case> more) {
    cases.insert(cases.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
  };
  for (const std::string& folder : options.case_folders) add(cases_under(folder));
  if (options.generate) add(generated_cases(*options.generate, options.seed));
  const bool named = !options.case_folders.empty() || options.generate;
  if (!named) {
    try {
      add(cases_under(PASCALS_EXAMPLES_INSTALLED));
    } catch (const std::exception& missing) {
      std::fprintf(stderr, "pascals-judge: no installed examples: %s\n", missing.what());
    }
  }
  if (options.error_cases) add(error_cases());
  if (!named) add(generated_cases(default_generated, options.seed));
  return cases;
}

// The submission's name: the name of the folder its command, or the first of its arguments
// given as a path, is in.
std::string submission_name(const std::vector<std::string>& command) {
  for (const std::string& word : command) {
    if (word.find('/') == std::string::npos) continue;
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(word, error).lexically_normal().parent_path();
    if (!error && !folder.filename().empty()) return folder.filename().string();
  }
  return "pascals-judge";
}

// Whether `command` starts: checked once, in a folder of its own, before any case.
int check_start(const std::vector<std::string>& command) {
  const CaseFolder folder;
  return start_error(command, folder.path());
}

// A message for the first name two cases share, or empty: each case is reported by its name.
std::string shared_name(const std::vector<Case>& cases) {
  std::set<std::string_view> names;
  for (const Case& c : cases) {
    if (!names.insert(c.name).second) {
      return "two cases are named '" + c.name + "': give folders of different names";
    }
  }
  return {};
}

// The cgroups the judging made, removed when it ends; what is left is said.
struct GroupsMade {
  explicit GroupsMade(GroupRoot& made) : root(made) {}
  GroupsMade(const GroupsMade&) = delete;
  GroupsMade& operator=(const GroupsMade&) = delete;
  ~GroupsMade() { remove(); }
  void remove() const {
    const std::string left = remove_group_root(root);
    if (!left.empty()) std::fprintf(stderr, "pascals-judge: %s\n", left.c_str());
    root = {};
  }
  GroupRoot& root;
};

int judge(const Options& options) {
  watch_for_interruption();
  // Found before anything reaps the judge's children: the trial waits for its own.
  GroupRoot group_root = find_group_root();
  const GroupsMade groups(group_root);
  adopt_leftovers();
  int error = 0;
  std::vector<std::string> command = options.command;
  command.front() = command_path(options.command.front(), error);
  const auto cannot_run = [&options](int reason) {
    std::fprintf(stderr, "pascals-judge: cannot run '%s': %s\n", options.command.front().c_str(),
                 std::strerror(reason));
    return 2;
  };
  if (command.front().empty()) return cannot_run(error);
  for (std::size_t i = 1; i < command.size(); ++i) command[i] = argument_path(command[i]);
  std::vector<Case> cases;
  JudgeSettings settings{.command = command,
                         .sandbox = {},
                         .seconds = options.time_limit,
                         .output_limit = options.output_limit,
                         .memory_bytes = options.memory_mb << 20,
                         .processes = options.process_limit,
                         .groups = group_root,
                         .standard_error_allowed = options.standard_error_allowed};
  try {
    cases = chosen_cases(options);
    settings.sandbox = choose_sandbox(options.sandbox, command, options.write_mb << 20);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "pascals-judge: %s\n", failure.what());
    return 2;
  }
  if (cases.empty()) return usage_error("no cases to judge");
  if (const std::string message = shared_name(cases); !message.empty()) {
    return usage_error(message);
  }
  // Outside the sandbox the program is started once to see that it can be; inside, it is only
  // ever started in the sandbox.
  error = settings.sandbox.used ? 0 : check_start(command);
  if (interruption() != 0) {
    end_leftovers();
    groups.remove();
    end_as_interrupted();
  }
  if (error != 0) return cannot_run(error);
  try {
    if (!options.keep.empty()) keep_cases(cases, options.keep);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "pascals-judge: %s\n", failure.what());
    return 2;
  }

  Progress progress = start_progress(cases.size());
  Judging judging;
  judging.name = options.name.empty() ? submission_name(options.command) : options.name;
  judging.sandbox = settings.sandbox.shown;
  judging.bounds = bounds_shown(settings);
  judging.max_time_limits = options.max_time_limits;
  judging.cases_shown = options.cases_shown;
  judging.visibility = options.gradescope_visibility;
  const auto started = std::chrono::steady_clock::now();
  try {
    const int jobs = options.jobs > 0 ? options.jobs : available_processors();
    judging.results = judge_all(cases, settings, jobs, options.max_time_limits, progress);
    judging.faults = faults_found(cases, judging.results);
    if (options.shrink && interruption() == 0) {
      shrink_faults(judging.faults, cases, settings, jobs);
    }
  } catch (const std::exception& failure) {
    end_progress(progress);
    std::fprintf(stderr, "pascals-judge: %s\n", failure.what());
    return 2;
  }
  end_progress(progress);
  judging.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (interruption() != 0) {
    std::fprintf(stderr, "pascals-judge: stopped by %s; no report written\n",
                 signal_name(interruption()).c_str());
    end_leftovers();
    groups.remove();
    end_as_interrupted();
  }

  const std::string text = text_report(judging);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  bool reports_written = true;
  const auto report = [&reports_written](const std::string& path, const std::string& content) {
    if (path.empty() || write_report(path, content)) return;
    std::fprintf(stderr, "pascals-judge: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    reports_written = false;
  };
  report(options.json, options.json.empty() ? "" : json_lines_report(judging));
  report(options.junit, options.junit.empty() ? "" : junit_report(judging));
  report(options.gradescope, options.gradescope.empty() ? "" : gradescope_report(judging));
  if (!reports_written) return 2;
  for (const CaseResult& result : judging.results) {
    if (result.verdict != Verdict::accepted) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A stream the judge was started without is /dev/null, so that no descriptor it opens takes
  // the number of one: the programs it runs get their streams at 0, 1 and 2.
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (::fcntl(stream, F_GETFD) < 0) ::open("/dev/null", O_RDWR);
  }
  // A program that ends without reading its input makes the write of the dialogue fail, not
  // end the judge.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  // "pascals-judge course ...": a class of submissions, judged by src/course/.
  if (argc > 1 && arguments.front() == "course") {
    return pascals::course::course_main({arguments.begin() + 1, arguments.end()});
  }
  const ParsedOptions parsed = parse_options(arguments);
  switch (parsed.request) {
    case Request::help: {
      const std::string text = usage_text();
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    case Request::version:
      std::printf("pascals-judge %s\n", PASCALS_VERSION);
      return 0;
    case Request::usage_error:
      return usage_error(parsed.error);
    case Request::judge:
      break;
  }
  const int status = judge(parsed.options);
  end_leftovers();
  return status;
}
