// pascals-judge course on a small class: submissions that pass, fail, do not build, hang and
// write too much at their build, judged in the sandbox; the kept reports, the taking up again,
// the merge and the student's feedback, compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/judge_runner.h"
#include "e2e/program_runner.h"

namespace pascals::e2e {
namespace {

namespace fs = std::filesystem;

// Two cases shown, the error cases all or nothing, one hidden.
constexpr const char* course_text = R"({
  "name": "lab",
  "limits": {"seconds": 1, "memory_mb": 256, "processes": 32, "write_mb": 8, "max_time_limits": 2},
  "build_limits": {"seconds": 30, "write_mb": 8},
  "languages": [
    {"name": "C", "when": "scanner.c", "build": "cc -o scanner scanner.c", "run": ["./scanner"]},
    {"name": "flood", "when": "flood.mk", "build": "head -c 20000000 /dev/zero >big",
     "run": ["./scanner"]},
    {"name": "script", "when": "run.sh", "run": ["./run.sh"]},
    {"name": "program", "run": ["./scanner"]}
  ],
  "groups": [
    {"name": "shown", "cases": "cases/shown", "points": 10},
    {"name": "errors", "error_cases": true, "points": 5, "scoring": "all-or-nothing"},
    {"name": "secret", "cases": "cases/secret", "points": 5, "visibility": "hidden"}
  ]
})";

// Replaces the whole content of the file. Binary mode keeps the line ends as given, so later byte
// comparisons hold. The folder must exist already: an ofstream creates files, not folders.
void write(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

std::string read(const fs::path& path) {
  return read_file(path.string());
}

// One class on disk: a course file, its case folders and its submissions. The members are
// initialised in the order of their declaration, and each path is built from the one before it, so
// `dir` has to stay first and `top` before `course` and `submissions`.
struct Class {
  TempDir dir;
  fs::path top = dir.path;
  fs::path course = top / "course.json";
  fs::path submissions = top / "submissions";

  Class() {
    write(course, course_text);
    // The two folders carry the relative names that the groups of `course_text` use, beside
    // course.json. Renaming one means changing the other.
    fs::create_directories(top / "cases/shown");
    fs::create_directories(top / "cases/secret");
    // Two shown cases here and one secret case below. The tests count six cases for each
    // submission, so the other three are the error cases, which have no file here. Adding a file
    // changes every expected count, such as the 6 in the rows of class.csv.
    for (const char* name : {"primes.pas", "layout.pas"}) {
      fs::copy_file(fs::path(PASCALS_EXAMPLES_DIR) / name, top / "cases/shown" / name);
    }
    fs::copy_file(fs::path(PASCALS_EXAMPLES_DIR) / "lexical-errors.pas",
                  top / "cases/secret/lexical-errors.pas");
  }

  // A submission folder holding `files`; a file named "scanner" is the console program.
  std::string submission(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& files) const {
    const fs::path folder = submissions / name;
    fs::create_directories(folder);
    for (const auto& [file, text] : files) {
      // The text paired with "scanner" is ignored, which is why callers pass an empty one. The
      // copy keeps the binary's permissions, so it can be run. It throws if the target exists, so
      // a submission with a scanner can be made only once under the same name.
      if (file == "scanner") {
        fs::copy_file(PASCALS_SCAN_BINARY, folder / file);
        continue;
      }
      write(folder / file, text);
      if (file.ends_with(".sh")) fs::permissions(folder / file, fs::perms(0755));
    }
    return folder.string();
  }

  // The five submissions, in name order.
  std::vector<std::string> five() const {
    // The files in a folder decide which language entry of `course_text` fits: scanner.c,
    // flood.mk, run.sh, or the last entry, which has no condition. The sed script of carets turns
    // " ^" into "^ ", moving a caret one column left. Callers rely on the order: folders[1] is
    // carets and folders[2] is faithful.
    return {
        submission("broken", {{"scanner.c", "int main( {\n"}}),
        submission("carets",
                   {{"scanner", ""},
                    {"run.sh", "#!/bin/sh\n\"$(dirname \"$0\")/scanner\" | sed 's/ ^/^ /g'\n"}}),
        submission("faithful", {{"scanner", ""}}),
        submission("floods-build", {{"scanner", ""}, {"flood.mk", ""}}),
        submission("hangs", {{"scanner.c", "int main(void) { for (;;) {} }\n"}})};
  }
};

JudgeRun course(const Class& c, const fs::path& results, const std::vector<std::string>& folders,
                std::vector<std::string> more = {}) {
  // Options go before the folders. Calling again with the same results folder lets the judge take
  // up the reports kept there, while a new results folder makes it judge afresh.
  std::vector<std::string> arguments{"course", c.course.string(), "--results", results.string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return run_judge(arguments);
}

// The per-case records of a JSON Lines text, their times taken out.
std::vector<std::string> case_records(const std::string& text) {
  std::vector<std::string> records;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // For a last line without a line end, `end` is npos; substr then stops at the end of the text,
    // and the next statement sets `at` so that the loop ends.
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    // Drops records that are not about a case, such as the course's own first record in a kept
    // report, which the judge alone does not write.
    if (line.find("\"verdict\":") == std::string::npos) continue;
    const std::size_t seconds = line.find(",\"seconds\":");
    // Cuts from the comma before the field up to the next comma: ,"seconds":0.12,"a":1 becomes
    // ,"a":1. The search starts one character later, or it would find the same comma and cut
    // nothing.
    if (seconds != std::string::npos) line.erase(seconds, line.find(',', seconds + 1) - seconds);
    records.push_back(line);
  }
  return records;
}

class Course : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a machine without a working
    // sandbox reports skipped tests, not failed ones.
    if (!sandbox_runs()) GTEST_SKIP() << "bubblewrap does not run here";
  }
};

TEST_F(Course, JudgesScoresAndSumsUpAClass) {
  const Class c;
  const std::vector<std::string> folders = c.five();
  const fs::path results = c.top / "results";
  // Two workers: never more than two of a submission's cases run when it meets the time limit.
  const JudgeRun judged = course(c, results, folders, {"-j2"});
  // Status 1 because some submissions fail. Three count as built: carets and faithful, whose
  // entries have no build command, and hangs, whose endless loop compiles well.
  EXPECT_EQ(judged.run.status, 1) << judged.errors;
  EXPECT_EQ(judged.run.output,
            "5 submissions, 3 built, 1 passed every case; class.csv and class.html in " +
                results.string() + "\n");
  const std::string csv = read(results / "class.csv");
  EXPECT_TRUE(
      csv.starts_with("submission,built,shown,errors,secret,total,passed,failed,faults\r\n"
                      "broken,no,0,0,0,0,0,6,\r\n"
                      "carets,yes,"))
      << csv;
  // Full marks are 10 + 5 + 5 = 20 with 6 cases passed. A submission that is not built has all 6
  // cases counted as failed, but its last column, the faults, stays empty.
  EXPECT_NE(csv.find("\r\nfaithful,yes,10,5,5,20,6,0,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\nfloods-build,no,0,0,0,0,0,6,\r\n"), std::string::npos) << csv;
  // Two cases meet the time limit, no more: the other four are not run.
  EXPECT_TRUE(csv.ends_with("\r\nhangs,yes,0,0,0,0,0,6,time-limit:2\r\n")) << csv;

  const std::string broken = read(results / "broken.txt");
  EXPECT_NE(broken.find("Not built:\nthe build failed with exit status 1\n"), std::string::npos)
      << broken;
  EXPECT_NE(broken.find("error"), std::string::npos) << broken;
  // Its JUnit report too, which a CI host's test view expects: one failing case, the build.
  const std::string junit = read(results / "broken.junit.xml");
  EXPECT_NE(junit.find("<testsuite name=\"broken\" tests=\"1\" failures=\"1\""), std::string::npos)
      << junit;
  EXPECT_NE(junit.find("<testcase classname=\"broken\" name=\"build\" time=\"0\">\n"
                       "      <failure message=\"not built\" type=\"not-built\">the build failed "
                       "with exit status 1\n"),
            std::string::npos)
      << junit;
  const std::string flood = read(results / "floods-build.txt");
  EXPECT_NE(flood.find("Not built:"), std::string::npos) << flood;
  // The build writes 20000000 bytes where the course's build limit is 8 MB, so head fails, and its
  // message has to reach the student's feedback.
  EXPECT_NE(flood.find("No space left"), std::string::npos) << flood;

  // The hidden group is nowhere in what the student reads, nor in Gradescope's shown output.
  const std::string carets = read(results / "carets.txt");
  EXPECT_EQ(carets.find("secret"), std::string::npos) << carets;
  EXPECT_EQ(carets.find("lexical-errors"), std::string::npos) << carets;
  EXPECT_NE(carets.find("shown: "), std::string::npos) << carets;
  const std::string gradescope = read(results / "carets.gradescope.json");
  EXPECT_NE(gradescope.find("\"visibility\": \"hidden\""), std::string::npos) << gradescope;
  // The JSON does name hidden cases further down, marked as hidden, so only the part before
  // "tests" is searched. Without that key, find gives npos and the whole text is searched, which
  // makes the check stricter.
  EXPECT_EQ(gradescope.substr(0, gradescope.find("\"tests\"")).find("lexical-errors"),
            std::string::npos)
      << gradescope;

  // A kept report is the course's record, then the judge's own JSON Lines for the same cases.
  const std::string kept = read(results / "carets.jsonl");
  EXPECT_TRUE(kept.starts_with("{\"submission\":\"carets\",\"course\":\"lab\",\"key\":\"")) << kept;
  const fs::path alone = c.top / "alone.jsonl";
  // These limits repeat those of `course_text`: 1 second, 256 MB, 32 processes, 8 MB written. They
  // have to change together, or the two sets of records may differ for reasons other than the
  // course command.
  const JudgeRun judge = run_judge(
      {"--cases", (c.top / "cases/shown").string(), "--cases", (c.top / "cases/secret").string(),
       "--time-limit", "1", "--memory-limit", "256", "--process-limit", "32", "--write-limit", "8",
       "--json", alone.string(), folders[1] + "/run.sh"});
  ASSERT_EQ(judge.run.status, 1) << judge.errors;
  // The same records, in the course's order of its groups (its error cases before its secret
  // ones) rather than the judge's (the error cases last).
  std::vector<std::string> from_course = case_records(kept);
  std::vector<std::string> from_judge = case_records(read(alone));
  std::sort(from_course.begin(), from_course.end());
  std::sort(from_judge.begin(), from_judge.end());
  EXPECT_EQ(from_course, from_judge);

  // Judged again: every report kept, the class's reports the same bytes.
  const std::string html = read(results / "class.html");
  // The first judging had -j2 and this one has not, yet all five reports are kept: the number of
  // jobs is not among the settings a report depends on.
  const JudgeRun again = course(c, results, folders);
  EXPECT_EQ(again.errors,
            "pascals-judge course: 5 of 5 submissions kept from an earlier judging\n");
  EXPECT_EQ(read(results / "class.csv"), csv);
  EXPECT_EQ(read(results / "class.html"), html);
  // A changed submission is judged again, alone.
  write(fs::path(folders[2]) / "notes.txt", "changed");
  // The extra file changes the folder of faithful but none of its verdicts, so class.csv must come
  // out the same. Only faithful may be judged here: without -j2, hangs could meet the time limit
  // in more than two cases.
  const JudgeRun changed = course(c, results, folders);
  EXPECT_EQ(changed.errors,
            "pascals-judge course: 4 of 5 submissions kept from an earlier judging\n");
  EXPECT_EQ(read(results / "class.csv"), csv);

  // Merged from the kept reports, and from judgings of one submission each, as CI jobs would:
  // the same bytes.
  std::vector<std::string> merge{"course", "merge",
                                 "--csv",  (c.top / "m.csv").string(),
                                 "--html", (c.top / "m.html").string()};
  // The reports are given out of name order, so equal bytes also show that the merge does not
  // depend on the order of its arguments.
  for (const char* name : {"hangs", "broken", "carets", "faithful", "floods-build"}) {
    merge.push_back((results / (std::string(name) + ".jsonl")).string());
  }
  // Merging succeeds with status 0 even though the merged reports hold failed submissions, for
  // which judging gave 1.
  ASSERT_EQ(run_judge(merge).run.status, 0);
  EXPECT_EQ(read(c.top / "m.csv"), csv);
  EXPECT_EQ(read(c.top / "m.html"), html);
  std::vector<std::string> apart{"course", "merge",
                                 "--csv",  (c.top / "a.csv").string(),
                                 "--html", (c.top / "a.html").string()};
  for (const std::string& folder : folders) {
    const fs::path own = c.top / ("own-" + fs::path(folder).filename().string());
    // Each submission gets a results folder of its own, so nothing is kept from before. Two jobs
    // again, as in the first judging: hangs must stop at time-limit:2 once more, or the merged
    // bytes differ.
    course(c, own, {folder}, {"--name", fs::path(folder).filename().string(), "--jobs=2"});
    apart.push_back((own / (fs::path(folder).filename().string() + ".jsonl")).string());
  }
  ASSERT_EQ(run_judge(apart).run.status, 0);
  EXPECT_EQ(read(c.top / "a.csv"), csv);
  EXPECT_EQ(read(c.top / "a.html"), html);
}

TEST_F(Course, AnInterruptedJudgingIsTakenUpWhereItStopped) {
  const Class c;
  const std::vector<std::string> folders{
      c.submission("a-faithful", {{"scanner", ""}}),
      c.submission("b-hangs", {{"scanner.c", "int main(void) { for (;;) {} }\n"}})};
  const fs::path results = c.top / "results";
  ChildSetup setup;
  setup.program = PASCALS_JUDGE_BINARY;
  // Six jobs for six cases, so that all cases of b-hangs can run at the same time.
  setup.arguments = {
      "course", c.course.string(), "--results", results.string(), "--max-time-limits", "0", "-j",
      "6",      folders[0],        folders[1]};
  const int null = ::open("/dev/null", O_RDWR);
  // Opened for reading and writing, one descriptor can serve as all three streams.
  setup.input = setup.output = setup.error = null;
  const int pid = start_program(c.top.string(), setup);
  ::close(null);
  const auto start = std::chrono::steady_clock::now();
  // The report of a-faithful appearing is the sign that the first submission is finished. The loop
  // gives up after 60 seconds, and the assertion after it then fails the test.
  while (!fs::exists(results / "a-faithful.jsonl") &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The wait that follows is shorter than the course's limit of 1 second. A longer one could let
  // b-hangs finish and leave a report, which the check below would find.
  ASSERT_TRUE(fs::exists(results / "a-faithful.jsonl"));
  // Every case of b-hangs is running when the judging is stopped: none of them is a result.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(pid, SIGINT);
  const RunResult stopped = wait_program(pid);
  // The program must die of the signal itself, so `status` holds the signal's number. A judge that
  // caught SIGINT and returned an exit code would fail here.
  EXPECT_FALSE(stopped.exited);
  EXPECT_EQ(stopped.status, SIGINT);
  EXPECT_FALSE(fs::exists(results / "b-hangs.jsonl"));
  // The options match those of the stopped run, since another --max-time-limits would make the
  // report of a-faithful unusable, and the count would be 0 of 2.
  const JudgeRun again = course(c, results, folders, {"--max-time-limits", "0", "-j", "6"});
  EXPECT_EQ(again.errors,
            "pascals-judge course: 1 of 2 submissions kept from an earlier judging\n");
  EXPECT_TRUE(fs::exists(results / "b-hangs.jsonl"));
}

TEST_F(Course, RunsALoneSubmissionsCasesAllAtOnceUntilOneMeetsTheTimeLimit) {
  const Class c;
  const std::vector<std::string> folders{
      c.submission("hangs", {{"scanner.c", "int main(void) { for (;;) {} }\n"}})};
  const fs::path results = c.top / "results";
  const JudgeRun judged = course(c, results, folders, {"--jobs", "6"});
  EXPECT_EQ(judged.run.status, 1) << judged.errors;
  // All six started before the first met the time limit, as the judge alone runs them.
  const std::string csv = read(results / "class.csv");
  // The course allows 2 time limits, but that only stops further cases from starting. With six
  // jobs none is left to hold back, so all 6 are counted, against 2 in the test with two jobs.
  EXPECT_TRUE(csv.ends_with("\r\nhangs,yes,0,0,0,0,0,6,time-limit:6\r\n")) << csv;
}

TEST_F(Course, KeepsAReportOnlyForTheSameSettings) {
  const Class c;
  const std::vector<std::string> folders{c.submission("faithful", {{"scanner", ""}})};
  const fs::path results = c.top / "results";
  // Judged once without options, to leave the report that the first row of the table is compared
  // with.
  ASSERT_EQ(course(c, results, folders).run.status, 0);
  const std::string kept = "pascals-judge course: 1 of 1 submission kept from an earlier judging\n";
  // Each in turn against the one before it; the course file's own value changes nothing.
  const struct {
    std::vector<std::string> options;
    bool kept;
  } runs[] = {
      {{"--max-time-limits", "2"}, true},
      {{"--max-time-limits", "5"}, false},
      {{"--max-time-limits", "5"}, true},
      {{"--shrink"}, false},
      {{"--shrink"}, true},
      {{"--sandbox", "on"}, false},
      {{"--sandbox", "on", "-j3"}, true},
      {{}, false},
  };
  // The order of the rows matters, as a run that is not kept replaces the report for the next. So
  // --max-time-limits 5 is first refused, then kept; 2 is kept at once, being the course file's
  // value; and -j3 makes no difference.
  for (const auto& run : runs) {
    const JudgeRun again = course(c, results, folders, run.options);
    EXPECT_EQ(again.run.status, 0) << again.errors;
    EXPECT_EQ(again.errors, run.kept ? kept : "") << ::testing::PrintToString(run.options);
  }
}

// A plain TEST without the sandbox check of the fixture: every command line here is expected to be
// refused with status 2.
TEST(CourseOptions, RefusesAWrongValueInEveryForm) {
  const Class c;
  const std::vector<std::string> folders{c.submission("a", {{"scanner", ""}})};
  const struct {
    std::vector<std::string> options;
    // The start of the message after the command's prefix; more text may follow it.
    std::string message;
  } refused[] = {
      {{"-jx"}, "--jobs needs a whole number of at least 1"},
      {{"-j0"}, "--jobs needs a whole number of at least 1"},
      {{"--jobs=4x"}, "--jobs needs a whole number of at least 1"},
      {{"--jobs", "0"}, "--jobs needs a whole number of at least 1"},
      {{"--max-time-limits=-1"}, "--max-time-limits needs a whole number"},
      {{"--sandbox=maybe"}, "--sandbox needs auto, on or off"},
      {{"--name="}, "--name needs a name"},
      {{"--shrink=yes"}, "unknown option '--shrink=yes'"},
  };
  for (const auto& wrong : refused) {
    const JudgeRun run = course(c, c.top / "results", folders, wrong.options);
    EXPECT_EQ(run.run.status, 2) << ::testing::PrintToString(wrong.options);
    EXPECT_TRUE(run.errors.starts_with("pascals-judge course: " + wrong.message)) << run.errors;
  }
}

TEST_F(Course, ShowsItsProgressOnlyOnATerminal) {
  const Class c;
  const std::vector<std::string> folders{c.submission("a", {{"scanner", ""}}),
                                         c.submission("b", {{"scanner", ""}})};
  // Opens the controlling side of a pseudo-terminal. O_NOCTTY keeps it from becoming the test's
  // own terminal. The other side can be opened only after grantpt and unlockpt.
  const int terminal_end = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal_end, 0);
  ASSERT_EQ(grantpt(terminal_end), 0);
  ASSERT_EQ(unlockpt(terminal_end), 0);
  ChildSetup setup;
  setup.program = PASCALS_JUDGE_BINARY;
  setup.arguments = {"course",   c.course.string(), "--results", (c.top / "results").string(),
                     folders[0], folders[1]};
  // Only standard error is a terminal; standard output is captured as usual, so the checks below
  // can tell where the progress went.
  setup.error = ::open(ptsname(terminal_end), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(setup.error, 0);
  const RunResult judged = run_with_input(c.top.string(), "", setup);
  ::close(setup.error);
  std::string shown;
  read_into_until(terminal_end, shown, "\r\x1b[K", std::chrono::seconds(2));
  ::close(terminal_end);
  EXPECT_EQ(judged.status, 0) << judged.output;
  // Two submissions of six cases make 12. Each progress line starts with a carriage return and
  // ends by erasing the rest of the line, so it overwrites the one before.
  EXPECT_NE(shown.find("\rcourse: 2 of 2 submissions, 12 of 12 cases\x1b[K"), std::string::npos)
      << shown;
  // The last thing written clears the progress line, leaving the terminal's line empty.
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  EXPECT_EQ(judged.output.find("course:"), std::string::npos) << judged.output;
  // A new results folder, so there is no message about kept reports, and standard error is no
  // terminal here, so there is no progress either.
  EXPECT_EQ(course(c, c.top / "again", folders).errors, "");
}

}  // namespace
}  // namespace pascals::e2e
