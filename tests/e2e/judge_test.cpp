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
#include <tuple>
#include <vector>

#include "e2e/judge_runner.h"
#include "e2e/program_runner.h"

namespace pascals::e2e {
namespace {

const std::string judged_dir = PASCALS_JUDGED_DIR;
const std::string examples_dir = PASCALS_EXAMPLES_DIR;
// The examples' sources alone, as installed: the example course's cases are not among them.
const std::string example_sources = PASCALS_INSTALLED_EXAMPLES_DIR;

// The bare name is the fallback and works because the callers build shell commands, where it is
// looked up on PATH.
const char* python() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The JSON Lines report's case records as "case|verdict|output_line|listing_line|signal|faults"
// lines, each object checked for every key, each difference too; "invalid: ..." when it does
// not parse. Its fault records, which come first, as "fault|cases|case|faults of that case".
std::vector<std::string> json_rows(const std::string& file) {
  const std::string script =
      "import json,sys\n"
      "keys=['case','verdict','expected_status','status','signal','seconds','output_line',"
      "'listing_line','expected','received','explanation','shrunk','sandbox','bounds','faults',"
      "'differences']\n"
      "fault_keys=['fault','rule','cases','case','output_line','expected','received',"
      "'explanation','shrunk']\n"
      "difference_keys=['fault','kind','output_line','listing_line','expected','received',"
      "'explanation','first_offset','end_offset']\n"
      "records=[json.loads(line) for line in open(sys.argv[1],encoding='utf-8')]\n"
      "cases={o['case']:o for o in records if 'verdict' in o}\n"
      "seen_case=False\n"
      "for o in records:\n"
      "  if 'verdict' not in o:\n"
      "    missing=[k for k in fault_keys if k not in o]\n"
      "    if missing or seen_case: print('misplaced or missing: '+','.join(missing)); continue\n"
      "    print('fault:'+'|'.join([o['fault'],str(o['cases']),o['case'],"
      "','.join(cases[o['case']]['faults'])]))\n"
      "    continue\n"
      "  seen_case=True\n"
      "  missing=[k for k in keys if k not in o]\n"
      "  missing+=[k for d in o.get('differences',[]) for k in difference_keys if k not in d]\n"
      "  wrong=[d['fault'] for d in o.get('differences',[]) if d['fault'] not in o['faults']]\n"
      "  print('missing: '+','.join(missing+wrong) if missing or wrong else "
      "'|'.join(str(o[k]) for k in ['case','verdict','output_line','listing_line','signal'])"
      "+'|'+','.join(o['faults']))\n";
  TempDir dir;
  dir.write("rows.py", script);
  return command_lines(std::string(python()) + " " + dir.file("rows.py") + " " + file +
                       " 2>&1 || echo invalid");
}

// The case records of `rows`, without the fault records before them.
std::vector<std::string> case_rows(const std::vector<std::string>& rows) {
  std::vector<std::string> cases;
  for (const std::string& row : rows) {
    if (!row.starts_with("fault:")) cases.push_back(row);
  }
  return cases;
}

// The first line the Python one-liner `script` prints for `file` (its error when it fails).
std::string python_says(const std::string& script, const std::string& file) {
  // The shell gets `script` between single quotes, so it must hold none itself; the callers use
  // double quotes inside it.
  const std::vector<std::string> lines =
      command_lines(std::string(python()) + " -c '" + script + "' " + file + " 2>&1");
  return lines.empty() ? "" : lines.front();
}

// Whether the JUnit report parses as XML: its suite's name, `tests` cases and `failures`
// failures, and the first failure's message.
std::string junit_summary(const std::string& file) {
  return python_says(
      "import sys,xml.etree.ElementTree as E; s=E.parse(sys.argv[1]).getroot()[0]; "
      "f=s.findall(\"testcase/failure\"); "
      "print(s.get(\"name\"), s.get(\"tests\"), s.get(\"failures\"), "
      "len(s.findall(\"testcase\")), len(f), f[0].get(\"message\") if f else None)",
      file);
}

// Whether the Gradescope report parses: its score and number of tests, their statuses, the
// output format of it and of every test, its visibility and time, and whether its output
// holds `text`.
std::string gradescope_summary(const std::string& file, const std::string& text) {
  return python_says(
      "import json,sys; r=json.load(open(sys.argv[1])); t=r[\"tests\"]; "
      "print(r[\"score\"], len(t), sum(x[\"max_score\"] for x in t), "
      "sorted(set(x[\"status\"] for x in t)), r[\"output_format\"], "
      "sorted(set(x[\"output_format\"] for x in t)), r.get(\"visibility\"), "
      "type(r[\"execution_time\"]).__name__, sys.argv[2] in r[\"output\"])",
      file + " \"" + text + "\"");
}

// "a,b" as "a, b".
std::string replaced(const std::string& names) {
  std::string text;
  for (const char c : names) text += c == ',' ? std::string(", ") : std::string(1, c);
  return text;
}

// The names of a ", "-separated list, sorted.
std::vector<std::string> sorted_names(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(", ", start);
    names.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool has_raw_control(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, the bytes of a UTF-8 character are negative and would pass for control
    // bytes: 0xC3 is -61, below 32, but 195 after the cast. Only the newline is let through; a
    // tab, carriage return or escape counts as raw.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 32 && byte != '\n') || byte == 127;
  });
}

// The output line (from 1) of the console program's listing of `example` that first holds
// `text`.
int listing_line_holding(const std::string& example, const std::string& text) {
  // The expected line is looked up in the stored listing rather than written as a number in the
  // table. Text that is not found gives -1, which the caller turns into "None".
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
     "it was waiting for input after reading all that was typed (the name and both Enters)"},
    {"endless", "output-limit", nullptr, 1, "limit"},
    {"dies_by_signal", "run-error", nullptr, 0, "SIGSEGV"},
    {"wrong_status", "wrong-status", nullptr, 0, "exit status is 3, not 0"},
};

// `fault` points into the static table fault_cases, which outlives the tests.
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
  const JudgeRun judged =
      run_judge({"--no-error-cases", "--cases", dir.file("cases"), "--time-limit", "1", "--sandbox",
                 sandbox ? "on" : "off", "--gradescope-visibility", "after_published", "--json",
                 dir.file("report.jsonl"), "--junit", dir.file("report.xml"), "--gradescope",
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
  const std::vector<std::string> all_rows = json_rows(dir.file("report.jsonl"));
  const std::vector<std::string> rows = case_rows(all_rows);
  ASSERT_EQ(rows.size(), 1U) << ::testing::PrintToString(all_rows);
  EXPECT_NE(rows[0].find("|" + std::string(c.verdict) + "|" + shown_line + "|"), std::string::npos)
      << rows[0];
  EXPECT_NE(rows[0].find("|" + signal + "|"), std::string::npos) << rows[0];
  // A fault record for each of the case's faults, each naming the case.
  const std::string faults = rows[0].substr(rows[0].rfind('|') + 1);
  const std::size_t fault_records = all_rows.size() - rows.size();
  EXPECT_EQ(fault_records, faults.empty() ? 0 : 1 + std::count(faults.begin(), faults.end(), ','))
      << ::testing::PrintToString(all_rows);
  for (std::size_t i = 0; i < fault_records; ++i) {
    EXPECT_TRUE(all_rows[i].ends_with("|1|cases/lexical-errors.pas|" + faults)) << all_rows[i];
  }
  // The text report's line before the last names the same faults, the most widespread first
  // (here each in the one case, so in the list's order).
  const std::size_t named = out.rfind("\nfaults: ");
  ASSERT_NE(named, std::string::npos) << out;
  const std::string faults_line = out.substr(named + 9, out.find('\n', named + 1) - named - 9);
  EXPECT_EQ(sorted_names(faults_line), sorted_names(faults.empty() ? "none" : replaced(faults)))
      << out;
  EXPECT_TRUE(out.ends_with(faults_line + "\n0 passed, 1 failed\n")) << out;
  // The suite is named after the command's folder; the failure's message is the case's faults.
  EXPECT_EQ(junit_summary(dir.file("report.xml")),
            "judged 1 1 1 1 " + (faults.empty() ? std::string(c.verdict) : replaced(faults)));
  EXPECT_EQ(gradescope_summary(
                dir.file("results.json"),
                faults.empty() ? "No faults found." : "**" + faults.substr(0, faults.find(','))),
            "0 1 1 ['failed'] md ['md'] after_published int True");

  for (const std::string& text :
       {out, read_file(dir.file("report.jsonl")), read_file(dir.file("report.xml")),
        read_file(dir.file("results.json"))}) {
    EXPECT_FALSE(has_raw_control(text));
  }
}

// Twelve faults in two modes give 24 runs. `c` has to be a reference: the address of a loop copy
// would dangle once the iteration ends.
std::vector<FaultRun> fault_runs() {
  std::vector<FaultRun> runs;
  for (const bool sandbox : {false, true}) {
    for (const FaultCase& c : fault_cases) runs.push_back({&c, sandbox});
  }
  return runs;
}

// GoogleTest wants unique names of letters, digits and underscores. The wrapper's file name is
// part of the test name, so it has to keep to those too.
INSTANTIATE_TEST_SUITE_P(Judge, Faulty, ::testing::ValuesIn(fault_runs()),
                         [](const ::testing::TestParamInfo<FaultRun>& test) {
                           return std::string(test.param.fault->wrapper) +
                                  (test.param.sandbox ? "_sandboxed" : "_unsandboxed");
                         });

struct DialogueFault {
  const char* name;
  const char* wrapper;  // in judged/
  std::vector<std::string> options;
  const char* fault;   // the one fault named, or empty for an accepted case
  const char* phrase;  // in the explanation
};

class Dialogue : public ::testing::TestWithParam<std::tuple<DialogueFault, bool>> {};

// The faults of the dialogue around the listing: the program ends without waiting for the final
// Enter, or writes to standard error (no fault when allowed). Its listing itself is right, so a
// case with such a fault alone is a wrong answer naming it.
TEST_P(Dialogue, IsAFaultOfItsOwn) {
  const auto& [c, sandbox] = GetParam();
  if (sandbox && !sandbox_runs()) GTEST_SKIP() << "bwrap does not run here";
  TempDir dir;
  ASSERT_EQ(std::system(("mkdir " + dir.file("cases") + " && cp " + examples_dir +
                         "/lexical-errors.pas " + dir.file("cases"))
                            .c_str()),
            0);
  std::vector<std::string> arguments = {
      "--no-error-cases",     "--cases", dir.file("cases"),       "--sandbox",
      sandbox ? "on" : "off", "--json",  dir.file("report.jsonl")};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.insert(arguments.end(), {judged_dir + "/" + c.wrapper + ".sh", PASCALS_SCAN_BINARY});
  const JudgeRun judged = run_judge(arguments);
  const std::string& out = judged.run.output;
  const std::string fault = c.fault;
  const std::vector<std::string> rows = json_rows(dir.file("report.jsonl"));
  if (fault.empty()) {
    EXPECT_EQ(judged.run.status, 0) << out;
    EXPECT_TRUE(out.ends_with("\nfaults: none\n1 passed, 0 failed\n")) << out;
    EXPECT_EQ(rows, std::vector<std::string>{"cases/lexical-errors.pas|accepted|None|None|None|"});
    return;
  }
  EXPECT_EQ(judged.run.status, 1) << out << judged.errors;
  EXPECT_TRUE(out.starts_with("faults, the most widespread first:\n" + fault + ": ")) << out;
  EXPECT_NE(out.find("cases/lexical-errors.pas: wrong-answer\n    faults: " + fault + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(c.phrase), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\nfaults: " + fault + "\n0 passed, 1 failed\n")) << out;
  ASSERT_EQ(rows.size(), 2U) << ::testing::PrintToString(rows);
  EXPECT_EQ(rows[0], "fault:" + fault + "|1|cases/lexical-errors.pas|" + fault);
  EXPECT_TRUE(rows[1].starts_with("cases/lexical-errors.pas|wrong-answer|")) << rows[1];
  EXPECT_TRUE(rows[1].ends_with("|" + fault)) << rows[1];
}

const DialogueFault dialogue_faults[] = {
    {"skips_final_enter",
     "skips_final_enter",
     {},
     "final-enter",
     "[final-enter] it ended after \" Source completed\" without "},
    {"writes_to_standard_error",
     "writes_to_standard_error",
     {},
     "standard-error",
     "the first line: \"debug: starting\""},
    {"standard_error_allowed", "writes_to_standard_error", {"--allow-standard-error"}, "", ""},
    // The final Enter is typed only once the closing text is written: a look for it before the
    // listing finds none, and the program that waits for it after is accepted.
    {"final_enter_typed_late", "looks_ahead", {}, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Judge, Dialogue,
                         ::testing::Combine(::testing::ValuesIn(dialogue_faults),
                                            ::testing::Bool()),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) ? "_sandboxed" : "_unsandboxed");
                         });

TEST(Judge, StopsRunningAProgramThatMeetsTheTimeLimitTooOften) {
  TempDir dir;
  // The three examples and the three error cases, one at a time: two time limits met, the rest
  // not run.
  const JudgeRun judged =
      run_judge({"--cases", example_sources, "-j", "1", "--time-limit", "0.2", "--max-time-limits",
                 "2", "--sandbox", "off", "--json", dir.file("report.jsonl"),
                 judged_dir + "/hangs.sh", PASCALS_SCAN_BINARY});
  const std::string& out = judged.run.output;
  EXPECT_EQ(judged.run.status, 1) << out << judged.errors;
  std::vector<std::string> verdicts;
  for (const std::string& row : json_rows(dir.file("report.jsonl"))) {
    const std::size_t first = row.find('|');
    verdicts.push_back(row.substr(first + 1, row.find('|', first + 1) - first - 1));
  }
  EXPECT_EQ(verdicts, (std::vector<std::string>{"time-limit", "time-limit", "skipped", "skipped",
                                                "skipped", "skipped"}));
  EXPECT_NE(out.find("\n4 cases not run: the program met the time limit on 2 cases, and judging "
                     "stops running it after 2 (--max-time-limits)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("verdicts: time-limit 2, skipped 4\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\n0 passed, 6 failed\n")) << out;
}

TEST(Judge, OpensItsReportWithTheFaultsAndBoundsTheCasesShown) {
  TempDir dir;
  ASSERT_EQ(std::system(("mkdir " + dir.file("cases") + " && cp " + examples_dir + "/primes.pas " +
                         examples_dir + "/layout.pas " + dir.file("cases"))
                            .c_str()),
            0);
  const JudgeRun judged =
      run_judge({"--no-error-cases", "--cases", dir.file("cases"), "--cases-shown", "1",
                 "--sandbox", "off", "--json", dir.file("report.jsonl"),
                 judged_dir + "/writes_to_standard_error.sh", PASCALS_SCAN_BINARY});
  const std::string& out = judged.run.output;
  EXPECT_EQ(judged.run.status, 1) << out;
  // The fault, its rule, in how many cases, its clearest instance in the smaller case and that
  // case's source; then one case of the two, and the other said not shown.
  const std::string smaller = read_file(examples_dir + "/layout.pas").size() <
                                      read_file(examples_dir + "/primes.pas").size()
                                  ? "layout.pas"
                                  : "primes.pas";
  EXPECT_TRUE(
      out.starts_with("faults, the most widespread first:\nstandard-error: The program "
                      "writes nothing on standard error.\n  in 2 cases of 2; the "
                      "clearest in cases/" +
                      smaller +
                      ":\n    [standard-error] it wrote 28 bytes to standard "
                      "error, where nothing is written; the first line: "
                      "\"debug: starting\"\n"))
      << out;
  EXPECT_NE(out.find("\n  the smallest case's source"), std::string::npos) << out;
  EXPECT_EQ(out.find("cases/primes.pas: wrong-answer"), std::string::npos) << out;
  EXPECT_NE(out.find("\ncases/layout.pas: wrong-answer\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n1 case more failed, not shown: at most 1 for each fault (--cases-shown)\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("\nfaults: standard-error\n0 passed, 2 failed\n")) << out;
  EXPECT_EQ(
      json_rows(dir.file("report.jsonl")),
      (std::vector<std::string>{"fault:standard-error|2|cases/" + smaller + "|standard-error",
                                "cases/layout.pas|wrong-answer|None|None|None|standard-error",
                                "cases/primes.pas|wrong-answer|None|None|None|standard-error"}));
}

// The number of .pas files under `dir`.
int sources_under(const std::string& dir) {
  // Counting the folder itself means that a source added to a suite needs no change here. The
  // extension is compared exactly, so ".PAS" is not counted.
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".pas") ++count;
  }
  return count;
}

// `options` choose the cases and `cases` is the exact number expected to pass; the test adds the
// job count, the report and the command.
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
  // The error cases are judged with every suite.
  const int cases = suite.cases + 3;
  EXPECT_TRUE(judged.run.output.ends_with("\nfaults: none\n" + std::to_string(cases) +
                                          " passed, 0 failed\n"))
      << judged.run.output;
  // Reported in case order whatever order they finished in: the folder's, then the error cases.
  std::vector<std::string> names;
  for (const std::string& row : json_rows(dir.file("report.jsonl"))) {
    names.push_back(row.substr(0, row.find('|')));
  }
  ASSERT_EQ(static_cast<int>(names.size()), cases);
  EXPECT_EQ(
      std::vector<std::string>(names.end() - 3, names.end()),
      (std::vector<std::string>{"error/missing-file", "error/missing-folder", "error/directory"}));
  if (suite.options.size() == 2 && suite.options[0] == "--cases") {
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end() - 3));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Judge, ConsoleProgram,
    ::testing::Values(
        Suite{"examples", {"--cases", example_sources}, sources_under(example_sources)},
        Suite{"e2e_cases", {"--cases", PASCALS_CASES_DIR}, sources_under(PASCALS_CASES_DIR)},
        Suite{"generated", {"--generate", "200", "--seed", "7"}, 200}),
    [](const ::testing::TestParamInfo<Suite>& test) { return std::string(test.param.name); });

// NAME.typed beside a case is typed for it: a name of 20 characters, a longer one in a folder
// written with a backslash, and an empty one, after which a source larger than a pipe holds is
// typed. (The class test finds a program that keeps 19 characters of the name.)
TEST(Judge, TypesTheNameBesideEachCase) {
  for (const bool sandbox : {false, true}) {
    if (sandbox && !sandbox_runs()) continue;
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("cases").c_str(), 0755), 0);
    dir.write("cases/twenty.pas", "program twenty;\r\n");
    dir.write("cases/twenty.typed", "a_name_of_twenty.pas\n");
    dir.write("cases/longer.pas", "program longer;\r\n");
    dir.write("cases/longer.typed", "sub\\a_name_of_twenty.pas and more");
    dir.write("cases/typed.pas", program_of(8000));
    dir.write("cases/typed.typed", "");
    ASSERT_GT(program_of(8000).size(), std::size_t{1} << 17);
    const std::string mode = sandbox ? "on" : "off";
    const JudgeRun faithful = run_judge(
        {"--no-error-cases", "--cases", dir.file("cases"), "--sandbox", mode, PASCALS_SCAN_BINARY});
    EXPECT_EQ(faithful.run.status, 0) << faithful.run.output << faithful.errors;
    EXPECT_TRUE(faithful.run.output.ends_with("\n3 passed, 0 failed\n")) << faithful.run.output;
  }
}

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
        {"--cases", example_sources, "--sandbox", sandbox, judged_dir + "/shows_descriptors.sh"});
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
  setup.arguments = {"--cases", example_sources, "--sandbox", "off",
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
  // The state letter follows the program name, which is in parentheses and may itself hold ") ",
  // so the last one is searched for: in "42 (a) b) Z 1" it leads to the Z. An empty read counts as
  // gone.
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
                       example_sources,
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
      judge_arguments({"--cases", example_sources, "--sandbox", "off", "--", PASCALS_SCAN_BINARY});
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
  const std::string all =
      std::to_string(sources_under(example_sources) + 3);  // and the error cases
  EXPECT_NE(shown.find("\rjudged " + all + " of " + all + ", 0 failed"), std::string::npos)
      << shown;
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  EXPECT_EQ(judged.output.find("judged"), std::string::npos);
  // Without a terminal, standard error stays silent.
  EXPECT_EQ(
      run_judge({"--cases", example_sources, "--sandbox", "off", "--", PASCALS_SCAN_BINARY}).errors,
      "");
}

TEST(Judge, ARelativeCommandIsFoundBeforeTheCaseFolderIsEntered) {
  // Started in the folder of the judged programs, which is the default.
  const JudgeRun judged =
      run_judge({"--cases", example_sources, "./wrong_status.sh", PASCALS_SCAN_BINARY});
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
      run_judge({"--no-error-cases", "--cases", dir.file("cases"), "--shrink", "--json",
                 dir.file("report.jsonl"), judged_dir + "/colon_egl.sh", PASCALS_SCAN_BINARY});
  EXPECT_EQ(judged.run.status, 1);
  const std::vector<std::string> shrunk =
      command_lines(std::string(python()) +
                    " -c 'import json,sys; "
                    "print(json.dumps(json.loads(open(sys.argv[1]).readline())[\"shrunk\"]))' " +
                    dir.file("report.jsonl"));
  ASSERT_EQ(shrunk.size(), 1U);
  EXPECT_NE(shrunk[0].find(":="), std::string::npos) << shrunk[0];
  EXPECT_LT(shrunk[0].size(), read_file(examples_dir + "/primes.pas").size()) << shrunk[0];
  EXPECT_NE(judged.run.output.find("the smallest source showing it"), std::string::npos)
      << judged.run.output;
}

// `status` also picks the stream that is searched: 2 means standard error, with standard output
// empty.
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
        UsageCase{"not_executable",
                  {PASCALS_JUDGED_DIR "/../judge_test.cpp"},
                  2,
                  "judge_test.cpp': Permission denied"},
        UsageCase{"bad_interpreter",
                  {PASCALS_JUDGED_DIR "/bad_interpreter"},
                  2,
                  "bad_interpreter': No such file or directory"},
        UsageCase{"missing_cases", {"--cases", "/no/such/folder", "true"}, 2, "/no/such/folder"},
        UsageCase{"bad_max_time_limits",
                  {"--max-time-limits", "-1", "true"},
                  2,
                  "option '--max-time-limits' takes a count"},
        UsageCase{"bad_cases_shown",
                  {"--cases-shown", "x", "true"},
                  2,
                  "option '--cases-shown' takes a count"},
        UsageCase{"empty_name", {"--name=", "true"}, 2, "option '--name' takes a name"},
        UsageCase{"bad_visibility",
                  {"--gradescope-visibility", "public", "true"},
                  2,
                  "visible, hidden, after_due_date or after_published"},
        UsageCase{"help_names_the_new_options", {"--help"}, 0, "--allow-standard-error"}),
    [](const ::testing::TestParamInfo<UsageCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pascals::e2e
