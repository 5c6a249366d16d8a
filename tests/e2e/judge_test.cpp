// The judge's command line run on faulty implementations of the console program (shell wrappers
// of it in judged/): each gets its verdict, at the place its fault shows; the console program
// itself is accepted on every suite; nothing it leaves running outlives a case; the reports parse
// and hold no raw control byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/judge_runner.h"
#include "e2e/program_runner.h"

namespace pascals::e2e {
namespace {

const std::string judged_dir = PASCALS_JUDGED_DIR;
const std::string examples_dir = PASCALS_EXAMPLES_DIR;

const char* python() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The JSON Lines report as "case|verdict|output_line|listing_line|signal" lines, each object
// checked for every key; "invalid: ..." when it does not parse.
std::vector<std::string> json_rows(const std::string& file) {
  const std::string script =
      "import json,sys\n"
      "keys=['case','verdict','expected_status','status','signal','seconds','output_line',"
      "'listing_line','expected','received','explanation','sandbox']\n"
      "for line in open(sys.argv[1],encoding='utf-8'):\n"
      "  o=json.loads(line)\n"
      "  missing=[k for k in keys if k not in o]\n"
      "  print('missing: '+','.join(missing) if missing else "
      "'|'.join(str(o[k]) for k in ['case','verdict','output_line','listing_line','signal']))\n";
  TempDir dir;
  dir.write("rows.py", script);
  return command_lines(std::string(python()) + " " + dir.file("rows.py") + " " + file +
                       " 2>&1 || echo invalid");
}

// The first line the Python one-liner `script` prints for `file` (its error when it fails).
std::string python_says(const std::string& script, const std::string& file) {
  const std::vector<std::string> lines =
      command_lines(std::string(python()) + " -c '" + script + "' " + file + " 2>&1");
  return lines.empty() ? "" : lines.front();
}

// Whether the JUnit report parses as XML, with `tests` cases and `failures` failures.
std::string junit_summary(const std::string& file) {
  return python_says(
      "import sys,xml.etree.ElementTree as E; s=E.parse(sys.argv[1]).getroot()[0]; "
      "print(s.get(\"tests\"), s.get(\"failures\"), len(s.findall(\"testcase\")), "
      "len(s.findall(\"testcase/failure\")))",
      file);
}

// Whether the Gradescope report parses: its score and number of tests.
std::string gradescope_summary(const std::string& file) {
  return python_says(
      "import json,sys; r=json.load(open(sys.argv[1])); "
      "print(r[\"score\"], len(r[\"tests\"]), sum(t[\"max_score\"] for t in r[\"tests\"]), "
      "sorted(set(t[\"status\"] for t in r[\"tests\"])))",
      file);
}

bool has_raw_control(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 32 && byte != '\n') || byte == 127;
  });
}

// The output line (from 1) of the console program's listing of `example` that first holds
// `text`.
int listing_line_holding(const std::string& example, const std::string& text) {
  const std::string listing = read_file(examples_dir + "/" + example + ".listing");
  std::istringstream lines(listing);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.find(text) != std::string::npos) return number;
  }
  return -1;
}

struct FaultCase {
  const char* wrapper;  // in judged/
  const char* verdict;
  const char* line_holding;  // the output line where it shows: the first that holds this text
  int dialogue_line;         // or this line of the dialogue; 0 when neither is reported
  const char* phrase;        // in the explanation
};

// Each on examples/lexical-errors.pas, whose listing has every kind of line.
const FaultCase fault_cases[] = {
    {"lf_line_ends", "wrong-answer", nullptr, 1, "LF"},
    {"no_blank_after_name", "wrong-answer", "programsy", 0, "programsy identsemicolon"},
    {"colon_egl", "wrong-answer", "becomes", 0, "colon egl"},
    {"caret_off", "wrong-answer", "^21", 0, "^ 21"},
    {"escapes", "wrong-answer", nullptr, 2, "\\x1b[31mPascal-S"},
    {"fixed_file", "wrong-answer", "    0  program", 0, "program primes;"},
    {"exits_at_once", "wrong-answer", nullptr, 1, "empty"},
    {"hangs", "time-limit", nullptr, 0, "not waiting for input"},
    {"reads_on", "time-limit", nullptr, 0,
     "it was waiting for input after reading the whole dialogue (the name and both Enters)"},
    {"endless", "output-limit", nullptr, 1, "limit"},
    {"dies_by_signal", "run-error", nullptr, 0, "SIGSEGV"},
    {"wrong_status", "wrong-status", nullptr, 0, "exit status is 3, not 0"},
};

struct FaultRun {
  const FaultCase* fault;
  bool sandbox;
};

class Faulty : public ::testing::TestWithParam<FaultRun> {};

TEST_P(Faulty, GetsItsVerdictWhereTheFaultShows) {
  const FaultCase& c = *GetParam().fault;
  const bool sandbox = GetParam().sandbox;
  if (sandbox && !sandbox_runs()) GTEST_SKIP() << "bwrap does not run here";
  TempDir dir;
  ASSERT_EQ(std::system(("mkdir " + dir.file("cases") + " && cp " + examples_dir +
                         "/lexical-errors.pas " + dir.file("cases"))
                            .c_str()),
            0);
  const JudgeRun judged = run_judge({"--cases", dir.file("cases"), "--time-limit", "1", "--sandbox",
                                     sandbox ? "on" : "off", "--json", dir.file("report.jsonl"),
                                     "--junit", dir.file("report.xml"), "--gradescope",
                                     dir.file("results.json"), judged_dir + "/" + c.wrapper + ".sh",
                                     PASCALS_SCAN_BINARY, examples_dir + "/primes.pas"});
  const std::string& out = judged.run.output;
  EXPECT_TRUE(judged.run.exited);
  EXPECT_EQ(judged.run.status, 1) << out << judged.errors;
  EXPECT_NE(out.find("cases/lexical-errors.pas: " + std::string(c.verdict) + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(c.phrase), std::string::npos) << out;
  // Without the sandbox the report says plainly whose user the program ran as.
  EXPECT_NE(out.find(sandbox ? "sandbox: bubblewrap, as "
                             : "sandbox: none (--sandbox off): the program runs as "),
            std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("\n0 passed, 1 failed\n")) << out;

  const int output_line = c.line_holding != nullptr
                              ? listing_line_holding("lexical-errors", c.line_holding)
                              : c.dialogue_line;
  const std::string shown_line = output_line > 0 ? std::to_string(output_line) : "None";
  const std::string signal = std::string(c.verdict) == "run-error" ? "SIGSEGV" : "None";
  const std::vector<std::string> rows = json_rows(dir.file("report.jsonl"));
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_NE(rows[0].find("|" + std::string(c.verdict) + "|" + shown_line + "|"), std::string::npos)
      << rows[0];
  EXPECT_TRUE(rows[0].ends_with("|" + signal)) << rows[0];
  EXPECT_EQ(junit_summary(dir.file("report.xml")), "1 1 1 1");
  EXPECT_EQ(gradescope_summary(dir.file("results.json")), "0 1 1 ['failed']");

  for (const std::string& text :
       {out, read_file(dir.file("report.jsonl")), read_file(dir.file("report.xml")),
        read_file(dir.file("results.json"))}) {
    EXPECT_FALSE(has_raw_control(text));
  }
}

std::vector<FaultRun> fault_runs() {
  std::vector<FaultRun> runs;
  for (const bool sandbox : {false, true}) {
    for (const FaultCase& c : fault_cases) runs.push_back({&c, sandbox});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Judge, Faulty, ::testing::ValuesIn(fault_runs()),
                         [](const ::testing::TestParamInfo<FaultRun>& test) {
                           return std::string(test.param.fault->wrapper) +
                                  (test.param.sandbox ? "_sandboxed" : "_unsandboxed");
                         });

// The number of .pas files under `dir`.
int sources_under(const std::string& dir) {
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".pas") ++count;
  }
  return count;
}

struct Suite {
  const char* name;
  std::vector<std::string> options;
  int cases;
};

class ConsoleProgram : public ::testing::TestWithParam<Suite> {};

TEST_P(ConsoleProgram, IsAcceptedOnEveryCase) {
  const Suite& suite = GetParam();
  std::vector<std::string> arguments = suite.options;
  TempDir dir;
  arguments.insert(arguments.end(),
                   {"-j4", "--json", dir.file("report.jsonl"), "--", PASCALS_SCAN_BINARY});
  const JudgeRun judged = run_judge(arguments);
  EXPECT_EQ(judged.run.status, 0) << judged.run.output << judged.errors;
  EXPECT_TRUE(
      judged.run.output.ends_with("\n" + std::to_string(suite.cases) + " passed, 0 failed\n"))
      << judged.run.output;
  // Reported in case order whatever order they finished in.
  std::vector<std::string> names;
  for (const std::string& row : json_rows(dir.file("report.jsonl"))) {
    names.push_back(row.substr(0, row.find('|')));
  }
  EXPECT_EQ(static_cast<int>(names.size()), suite.cases);
  if (suite.options.size() == 2 && suite.options[0] == "--cases") {
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Judge, ConsoleProgram,
    ::testing::Values(
        Suite{"examples", {"--cases", PASCALS_EXAMPLES_DIR}, sources_under(PASCALS_EXAMPLES_DIR)},
        Suite{"e2e_cases", {"--cases", PASCALS_CASES_DIR}, sources_under(PASCALS_CASES_DIR)},
        Suite{"generated", {"--generate", "200", "--seed", "7"}, 200}),
    [](const ::testing::TestParamInfo<Suite>& test) { return std::string(test.param.name); });

TEST(Judge, DefaultCasesAreTheErrorCasesAndGeneratedSources) {
  const JudgeRun judged = run_judge({"--sandbox", "off", PASCALS_SCAN_BINARY});
  EXPECT_EQ(judged.run.status, 0) << judged.run.output << judged.errors;
  EXPECT_TRUE(judged.run.output.ends_with(" passed, 0 failed\n"));
  const int passed = std::atoi(
      judged.run.output.substr(judged.run.output.rfind('\n', judged.run.output.size() - 2) + 1)
          .c_str());
  EXPECT_GE(passed, 203) << judged.run.output;
}

TEST(Judge, TheProgramGetsItsThreeStreamsAndNoTerminal) {
  // A descriptor the judge was given without close-on-exec, as a build tool's may be.
  const int given = open("/dev/null", O_RDONLY);
  ASSERT_GE(given, 3);
  for (const char* sandbox : {"off", "on"}) {
    const JudgeRun judged = run_judge(
        {"--cases", examples_dir, "--sandbox", sandbox, judged_dir + "/shows_descriptors.sh"});
    if (judged.run.status == 2 && std::string(sandbox) == "on") continue;  // no bubblewrap here
    // ls's own descriptors: its three streams and the folder it lists.
    EXPECT_NE(judged.run.output.find("received: \"0 1 2 3\"\n"), std::string::npos)
        << sandbox << ": " << judged.run.output;
  }
  close(given);

  // Started at a terminal, the program is still not given it.
  const int terminal_end = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal_end, 0);
  ASSERT_EQ(grantpt(terminal_end), 0);
  ASSERT_EQ(unlockpt(terminal_end), 0);
  ChildSetup setup;
  setup.program = PASCALS_JUDGE_BINARY;
  setup.arguments = {"--cases", examples_dir, "--sandbox", "off",
                     judged_dir + "/writes_to_terminal.sh"};
  setup.terminal = open(ptsname(terminal_end), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(setup.terminal, 0);
  const int judge = start_program(judged_dir, setup);
  close(setup.terminal);
  std::string shown;
  read_into_until(terminal_end, shown, " failed", std::chrono::seconds(10));
  wait_program(judge);
  close(terminal_end);
  EXPECT_NE(shown.find("received: \"no terminal\""), std::string::npos) << shown;
  EXPECT_EQ(shown.find("raw"), std::string::npos) << shown;
}

TEST(Judge, NothingTheProgramLeavesRunningOutlivesTheCase) {
  TempDir dir;
  ASSERT_EQ(std::system(("mkdir " + dir.file("cases") + " && cp " + examples_dir + "/primes.pas " +
                         dir.file("cases"))
                            .c_str()),
            0);
  // A child in the program's process group ends with the case; one in a session of its own
  // ends with the judging at the latest.
  for (const char* wrapper : {"/leaves_child.sh", "/leaves_session.sh"}) {
    const JudgeRun judged =
        run_judge({"--cases", dir.file("cases"), "--sandbox", "off", judged_dir + wrapper,
                   PASCALS_SCAN_BINARY, dir.file("child.pid")});
    // What the child writes after the program ended changes nothing.
    EXPECT_EQ(judged.run.status, 0) << wrapper << judged.run.output;
    const int child = std::atoi(read_file(dir.file("child.pid")).c_str());
    ASSERT_GT(child, 0) << wrapper;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
      gone = kill(child, 0) != 0;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << wrapper << ": process " << child << " outlived the judging";
    if (!gone) kill(child, SIGKILL);
  }
}

// Whether process `pid` has ended: gone, or a zombie its new parent has yet to reap.
bool has_ended(int pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t state = stat.rfind(") ");
  return stat.empty() || (state != std::string::npos && stat.compare(state + 2, 1, "Z") == 0);
}

TEST(Judge, AJudgingStoppedByASignalEndsWhatItRunsAndLeavesNoFolder) {
  for (const int stop : {SIGINT, SIGTERM}) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0700), 0);
    ASSERT_EQ(setenv("TMPDIR", dir.file("tmp").c_str(), 1), 0);
    ChildSetup setup;
    setup.program = PASCALS_JUDGE_BINARY;
    setup.arguments = {"--cases",
                       examples_dir,
                       "--sandbox",
                       "off",
                       "-j",
                       "1",
                       judged_dir + "/hangs_with_child.sh",
                       dir.file("child.pid")};
    setup.error = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int judge = start_program(dir.path, setup);
    close(setup.error);
    unsetenv("TMPDIR");
    int child = 0;
    for (int i = 0; i < 250 && child <= 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      child = std::atoi(read_file(dir.file("child.pid")).c_str());
    }
    ASSERT_GT(child, 0) << "the wrapper never started";
    kill(judge, stop);
    const RunResult ended = wait_program(judge);
    EXPECT_FALSE(ended.exited);
    EXPECT_EQ(ended.status, stop);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
      gone = has_ended(child);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "process " << child << " outlived the judge";
    if (!gone) kill(child, SIGKILL);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp"))) << "a case's folder was left";
  }
}

TEST(Judge, ShowsItsProgressOnlyOnATerminal) {
  const int terminal_end = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal_end, 0);
  ASSERT_EQ(grantpt(terminal_end), 0);
  ASSERT_EQ(unlockpt(terminal_end), 0);
  ChildSetup setup;
  setup.program = PASCALS_JUDGE_BINARY;
  setup.arguments =
      judge_arguments({"--cases", examples_dir, "--sandbox", "off", "--", PASCALS_SCAN_BINARY});
  setup.error = open(ptsname(terminal_end), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(setup.error, 0);
  const RunResult judged = run_with_input(judged_dir, "", setup);
  close(setup.error);
  std::string shown;
  read_into_until(terminal_end, shown, "\x1b[K", std::chrono::seconds(2));
  close(terminal_end);
  EXPECT_EQ(judged.status, 0) << judged.output;
  // Each case judged rewrites the line; the line is cleared at the end, and standard output,
  // not a terminal, holds none of it.
  const std::string all = std::to_string(sources_under(examples_dir));
  EXPECT_NE(shown.find("\rjudged " + all + " of " + all + ", 0 failed"), std::string::npos)
      << shown;
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  EXPECT_EQ(judged.output.find("judged"), std::string::npos);
  // Without a terminal, standard error stays silent.
  EXPECT_EQ(
      run_judge({"--cases", examples_dir, "--sandbox", "off", "--", PASCALS_SCAN_BINARY}).errors,
      "");
}

TEST(Judge, ARelativeCommandIsFoundBeforeTheCaseFolderIsEntered) {
  // Started in the folder of the judged programs, which is the default.
  const JudgeRun judged =
      run_judge({"--cases", PASCALS_EXAMPLES_DIR, "./wrong_status.sh", PASCALS_SCAN_BINARY});
  EXPECT_EQ(judged.run.status, 1) << judged.errors;
  EXPECT_NE(judged.run.output.find("primes.pas: wrong-status"), std::string::npos)
      << judged.run.output;
}

TEST(Judge, ShrinksAFailingSourceToOneThatFailsTheSameWay) {
  TempDir dir;
  ASSERT_EQ(std::system(("mkdir " + dir.file("cases") + " && cp " + examples_dir + "/primes.pas " +
                         dir.file("cases"))
                            .c_str()),
            0);
  const JudgeRun judged =
      run_judge({"--cases", dir.file("cases"), "--shrink", "--json", dir.file("report.jsonl"),
                 judged_dir + "/colon_egl.sh", PASCALS_SCAN_BINARY});
  EXPECT_EQ(judged.run.status, 1);
  const std::vector<std::string> shrunk =
      command_lines(std::string(python()) +
                    " -c 'import json,sys; "
                    "print(json.dumps(json.loads(open(sys.argv[1]).readline())[\"shrunk\"]))' " +
                    dir.file("report.jsonl"));
  ASSERT_EQ(shrunk.size(), 1U);
  EXPECT_NE(shrunk[0].find(":="), std::string::npos) << shrunk[0];
  EXPECT_LT(shrunk[0].size(), read_file(examples_dir + "/primes.pas").size()) << shrunk[0];
  EXPECT_NE(judged.run.output.find("smallest source failing the same way"), std::string::npos);
}

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  const char* says;  // on standard error (status 2) or standard output
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, AnswersOrRefusesWithOneLine) {
  const UsageCase& c = GetParam();
  const JudgeRun judged = run_judge(c.arguments);
  EXPECT_EQ(judged.run.status, c.status) << judged.errors;
  if (c.status == 2) {
    EXPECT_EQ(std::count(judged.errors.begin(), judged.errors.end(), '\n'),
              judged.errors.find("--help") != std::string::npos ? 2 : 1)
        << judged.errors;
    EXPECT_NE(judged.errors.find(c.says), std::string::npos) << judged.errors;
    EXPECT_EQ(judged.run.output, "");
  } else {
    EXPECT_NE(judged.run.output.find(c.says), std::string::npos) << judged.run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Judge, Usage,
    ::testing::Values(
        UsageCase{"help", {"--help"}, 0, "Usage: pascals-judge"},
        UsageCase{"version", {"--version"}, 0, "pascals-judge " PASCALS_VERSION "\n"},
        UsageCase{"no_command", {"--cases", "x"}, 2, "no COMMAND"},
        UsageCase{"unknown_option", {"--frobnicate", "true"}, 2, "unknown option '--frobnicate'"},
        UsageCase{"missing_value", {"--json"}, 2, "needs a value"},
        UsageCase{"bad_time", {"--time-limit", "-1", "true"}, 2, "--time-limit"},
        UsageCase{"bad_jobs", {"-j", "0", "true"}, 2, "-j"},
        UsageCase{"bad_joined_jobs", {"-j0", "true"}, 2, "option '-j' takes"},
        UsageCase{"small_memory", {"--memory-limit", "8", "true"}, 2, "from 16, or 0 for none"},
        UsageCase{"bad_sandbox", {"--sandbox", "maybe", "true"}, 2, "auto, on or off"},
        UsageCase{"missing_command", {"./no-such-program"}, 2, "cannot run './no-such-program'"},
        UsageCase{"not_executable", {PASCALS_JUDGED_DIR "/../judge_test.cpp"}, 2, "cannot run"},
        UsageCase{"bad_interpreter", {PASCALS_JUDGED_DIR "/bad_interpreter"}, 2, "cannot run"},
        UsageCase{"missing_cases", {"--cases", "/no/such/folder", "true"}, 2, "/no/such/folder"}),
    [](const ::testing::TestParamInfo<UsageCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pascals::e2e
