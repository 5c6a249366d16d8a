// The course's parts that need no program run: keys, the build's archive, scores, the student's
// feedback and the class's reports, from kept reports written here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "course/archive.h"
#include "course/class_reports.h"
#include "course/digest.h"
#include "course/feedback.h"
#include "course/report_file.h"
#include "course/scores.h"

namespace {

namespace fs = std::filesystem;
using namespace pascals::course;

// The text goes in through digest_add with no field marks, so the result can be compared with
// known SHA-256 values.
std::string sha256(const std::string& text) {
  Digest digest;
  digest_add(digest, text);
  return digest_hex(digest);
}

TEST(Digest, IsSha256) {
  EXPECT_EQ(sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 56 bytes leave 8 in a 64-byte block, too few for the end mark and the 8-byte length, so
  // the padding must run into a second block.
  EXPECT_EQ(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million bytes is exactly 15625 blocks of 64, so the padding takes a whole block of its own.
  EXPECT_EQ(sha256(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Both sequences join to "abc" and would be equal if fields were added as plain bytes.
// digest_add_field must also mark where each field ends, or keys made of different parts could
// match.
TEST(Digest, FieldsKeepTheirBounds) {
  Digest one, two;
  digest_add_field(one, "ab");
  digest_add_field(one, "c");
  digest_add_field(two, "a");
  digest_add_field(two, "bc");
  EXPECT_NE(digest_hex(one), digest_hex(two));
}

// A ustar header block for `name`, of `type` and `size`, with `link` as its link's target.
std::string header(const std::string& name, char type, std::size_t size, int mode = 0644,
                   const std::string& link = "") {
  // Starting from zero bytes ends each name and number written below with a NUL, as long as it is
  // shorter than its field.
  std::string block(512, '\0');
  // Each replace swaps in as many bytes as it takes out, which keeps the block at 512. A name over
  // 100 bytes would run into the mode field at offset 100.
  block.replace(0, name.size(), name);
  char field[16];
  std::snprintf(field, sizeof field, "%07o", mode);
  block.replace(100, 7, field);
  // Sizes are eleven octal digits: 700 is written as 00000001274.
  std::snprintf(field, sizeof field, "%011zo", size);
  block.replace(124, 11, field);
  block[156] = type;
  block.replace(157, link.size(), link);
  // The length is given because a string made from the bare literal would stop at the NUL. Five
  // bytes would then replace six and shorten the block to 511.
  block.replace(257, 6, std::string("ustar\0", 6));
  return block;
}

// Rounds the data up to whole 512-byte blocks: 700 bytes become (700 + 511) / 512 * 512 = 1024,
// and 0 stays 0. The header keeps the true size, so that the padding does not become part of the
// file.
std::string member(const std::string& name, const std::string& bytes, int mode = 0644) {
  std::string data = bytes;
  data.resize((bytes.size() + 511) / 512 * 512, '\0');
  return header(name, '0', bytes.size(), mode) + data;
}

// Two blocks of zeros, the end mark of a tar archive.
const std::string archive_end(1024, '\0');

// A file that cannot be opened reads as an empty string, so compare with text that is not empty
// when the file's existence matters.
std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Archives are unpacked into `into`, one level below the test's own folder, so that a file that
// escapes lands beside it, where the test can look and TearDown removes it. The process id and
// test name in the path keep tests that run at the same time apart.
class Unpack : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("course-unpack-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that was killed may have left a folder of the same name.
    fs::remove_all(folder);
    fs::create_directories(folder / "into");
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(Unpack, WritesFilesAndFoldersWithTheirExecutableBit) {
  // The folder entries carry mode 0644, with no execute bit, yet the file under ./bin/ must still
  // be written and read back. "\x7f" is a literal of its own because E is a hex digit and would be
  // taken into the escape.
  const std::string archive = header("./", '5', 0) + header("./bin/", '5', 0) +
                              member("./bin/scanner",
                                     "\x7f"
                                     "ELF",
                                     0755) +
                              member("./notes.txt", std::string(700, 'n')) + archive_end;
  // The result counts the entries left out: 0 here, 1 in the test with a link.
  EXPECT_EQ(unpack_archive(archive, (folder / "into").string()), 0);
  EXPECT_EQ(read(folder / "into/bin/scanner"),
            "\x7f"
            "ELF");
  // 700 bytes fill one block and part of a second, so this shows that the padding is cut off.
  EXPECT_EQ(read(folder / "into/notes.txt"), std::string(700, 'n'));
  EXPECT_TRUE((fs::status(folder / "into/bin/scanner").permissions() & fs::perms::owner_exec) !=
              fs::perms::none);
  EXPECT_TRUE((fs::status(folder / "into/notes.txt").permissions() & fs::perms::owner_exec) ==
              fs::perms::none);
}

TEST_F(Unpack, TakesGnuLongNames) {
  const std::string name = "./" + std::string(150, 'x') + "/f";
  // An 'L' entry's data is the name of the entry after it. The name has 154 characters, 155 with
  // its NUL, and 511 - 154 = 357 more zeros fill the block. The next header's own name, "short",
  // must then be ignored.
  const std::string archive = header("././@LongLink", 'L', name.size() + 1) +
                              member(name + '\0', "").substr(0, 0) +
                              std::string(name + '\0').append(511 - name.size() % 512, '\0') +
                              member("short", "long") + archive_end;
  EXPECT_EQ(unpack_archive(archive, (folder / "into").string()), 0);
  EXPECT_EQ(read(folder / "into" / std::string(150, 'x') / "f"), "long");
}

TEST_F(Unpack, MakesNoLinkAndWritesNothingThroughOne) {
  // The link's target has to exist, or a write through the link would fail by itself and the test
  // would prove nothing.
  fs::create_directories(folder / "outside");
  const std::string archive = header("escape", '2', 0, 0777, (folder / "outside").string()) +
                              member("escape/planted", "x") + archive_end;
  // The link is left out; the file then lands in a folder of its own name inside.
  EXPECT_EQ(unpack_archive(archive, (folder / "into").string()), 1);
  // The link comes before the file in the archive, so an unpacker that made it would have written
  // the file here.
  EXPECT_FALSE(fs::exists(folder / "outside/planted"));
  EXPECT_FALSE(fs::is_symlink(folder / "into/escape"));
}

// Here the link is on the disk before unpacking starts, so leaving out the archive's own links is
// not enough: the folders already on a member's path must be checked too. This is an error, not an
// entry to count and pass over.
TEST_F(Unpack, RefusesAFolderThatIsALinkAlready) {
  fs::create_directories(folder / "outside");
  fs::create_directory_symlink(folder / "outside", folder / "into/escape");
  EXPECT_THROW(
      unpack_archive(member("escape/planted", "x") + archive_end, (folder / "into").string()),
      std::runtime_error);
  EXPECT_FALSE(fs::exists(folder / "outside/planted"));
}

TEST_F(Unpack, RefusesNamesOutside) {
  // Three ways out: climbing at once, climbing after going into a folder, and an absolute path.
  // "a/../../up" does not start with "..", so a look at the first part alone would miss it.
  for (const char* name : {"../up", "a/../../up", "/tmp/absolute"}) {
    EXPECT_THROW(unpack_archive(member(name, "x") + archive_end, (folder / "into").string()),
                 std::runtime_error)
        << name;
  }
  // Both relative names lead to this one path, the parent of `into`.
  EXPECT_FALSE(fs::exists(folder / "up"));
}

TEST_F(Unpack, RefusesAnArchiveCutShort) {
  // The whole is 512 bytes of header, 1024 of data and 1024 of end mark. Cut at 700, it keeps 188
  // of the file's 600 bytes.
  const std::string whole = member("f", std::string(600, 'f')) + archive_end;
  EXPECT_THROW(unpack_archive(whole.substr(0, 700), (folder / "into").string()),
               std::runtime_error);
  // No bytes at all is an error as well, not an archive without files.
  EXPECT_THROW(unpack_archive("", (folder / "into").string()), std::runtime_error);
}

// A kept report: the course's record and case records, in the judge's form.
std::string report(const std::string& name, bool built, const std::string& cases) {
  // The name goes into the JSON as it is, so it must need no escaping. The groups list six cases,
  // 3 + 2 + 1, worth 10 + 6 + 4 = 20 points, and the counts in the tests below rest on these
  // numbers. The line break ends the course's record, since each record takes a line.
  return R"({"submission":")" + name + R"(","course":"lab","key":"k","built":)" +
         (built ? "true" : "false") +
         R"(,"language":"C","build_output":"cc: error","groups":[)"
         R"({"group":"shown","points":10,"visibility":"visible","scoring":"proportional","cases":["v/a.pas","v/b.pas","v/c.pas"]},)"
         R"({"group":"later","points":6,"visibility":"after_due_date","scoring":"all-or-nothing","cases":["d/a.pas","d/b.pas"]},)"
         R"({"group":"secret","points":4,"visibility":"hidden","scoring":"proportional","cases":["h/secret-name.pas"]}]})"
         "\n" +
         cases;
}

// In the raw string, \t stays a backslash and a t, which the JSON reader turns into a tab. The
// explanation repeats the case's name, so that a test can tell whose text was shown. `more` must
// start with its own comma.
std::string case_line(const std::string& name, const std::string& verdict,
                      const std::string& more = "") {
  return R"({"case":")" + name + R"(","verdict":")" + verdict +
         R"(","expected":"x\tz","received":"y","explanation":"the )" + name + R"( explanation")" +
         more + "}\n";
}

// Passes 2 of 3 in "shown", 1 of 2 in "later" and 0 of 1 in "secret". The hidden case carries
// "secret" in its name and "SECRET" in its source, so a search for either finds a leak.
const std::string faulty_cases =
    case_line("v/a.pas", "accepted") + case_line("v/b.pas", "wrong-answer") +
    case_line("v/c.pas", "accepted") + case_line("d/a.pas", "accepted") +
    case_line("d/b.pas", "time-limit") +
    case_line("h/secret-name.pas", "wrong-answer", R"(,"shrunk":"SECRET SOURCE")");

TEST(Scores, ProportionalAndAllOrNothingByGroup) {
  const Score score = score_of(parse_report(report("ann", true, faulty_cases), "ann.jsonl"));
  ASSERT_EQ(score.groups.size(), 3U);
  EXPECT_EQ(points_text(score.groups[0].points), "6.67");  // 2 of 3 of 10
  EXPECT_EQ(score.groups[1].points, 0);                    // 1 of 2, all or nothing
  EXPECT_EQ(score.groups[2].points, 0);
  // The sum is 20/3, which has no exact double, so it is compared as text.
  EXPECT_EQ(points_text(score.points), "6.67");
  // The most that can be had counts all groups, whatever their visibility: 10 + 6 + 4.
  EXPECT_EQ(score.most, 20);
  EXPECT_EQ(score.passed, 3);
  EXPECT_EQ(score.failed, 3);
}

TEST(Scores, ANotBuiltSubmissionFailsEveryCase) {
  const Score score = score_of(parse_report(report("bob", false, ""), "bob.jsonl"));
  EXPECT_EQ(score.points, 0);
  // There are no case records to count, so the six must come from the groups' own lists of cases.
  EXPECT_EQ(score.failed, 6);
}

TEST(Scores, PointsForPeople) {
  EXPECT_EQ(points_text(10), "10");
  EXPECT_EQ(points_text(7.5), "7.5");
  // At most two decimals are kept, and zeros at the end are dropped: 10 is not "10.00".
  EXPECT_EQ(points_text(10.0 / 3), "3.33");
  EXPECT_EQ(points_text(0), "0");
}

TEST(Feedback, ShowsOnlyWhatVisibilityAllows) {
  const SubmissionReport parsed = parse_report(report("ann", true, faulty_cases), "ann.jsonl");
  const std::string text = student_text(parsed);
  EXPECT_NE(text.find("shown: 6.67 of 10 points, 2 passed, 1 failed"), std::string::npos) << text;
  EXPECT_NE(text.find("the v/b.pas explanation"), std::string::npos) << text;
  EXPECT_NE(text.find("later: shown after the due date"), std::string::npos) << text;
  // A group held back until the due date is named, but neither its cases nor their verdicts may
  // appear.
  EXPECT_EQ(text.find("d/b.pas"), std::string::npos) << text;
  EXPECT_EQ(text.find("time-limit"), std::string::npos) << text;
  // This covers both the hidden group's name and its case's path, so the student's text must not
  // even tell that the group exists.
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  // The total leaves out the groups not shown: it is out of 10, not 20, which would give away that
  // there are more points.
  EXPECT_TRUE(text.ends_with("6.67 of 10 points in the groups shown\n")) << text;

  const std::string results = gradescope_results(parsed, 2.6);
  EXPECT_NE(results.find(R"("visibility": "after_due_date")"), std::string::npos) << results;
  // The judge's own form: its time, Markdown throughout, a test's cases in a code block.
  EXPECT_NE(results.find("\"execution_time\": 3,"), std::string::npos) << results;
  EXPECT_EQ(results.find("\"output_format\": \"text\""), std::string::npos) << results;
  // "\\n" is a backslash and an n in the JSON text, a newline once it is decoded.
  EXPECT_NE(results.find("\"output\": \"```\\n2 passed, 1 failed\\n"), std::string::npos)
      << results;
  // Unlike the student's text, the results do hold the hidden group, marked so that Gradescope
  // keeps it from students.
  EXPECT_NE(results.find(R"("visibility": "hidden")"), std::string::npos) << results;
  // The top level, which every student sees, names the visible groups' faults alone.
  const std::string top = results.substr(0, results.find("\"tests\""));
  // Two cases have this verdict, v/b.pas and the hidden one. A count of 2 would show that the
  // hidden group was counted.
  EXPECT_NE(top.find("**wrong-answer** (1 case)"), std::string::npos) << top;
  EXPECT_NE(top.find("\"output_format\": \"md\""), std::string::npos) << top;
  EXPECT_EQ(top.find("time-limit"), std::string::npos) << top;
  EXPECT_EQ(top.find("SECRET"), std::string::npos) << top;
}

TEST(Feedback, ANotBuiltSubmissionReadsItsBuildsLastLines) {
  const std::string text = student_text(parse_report(report("bob", false, ""), "bob.jsonl"));
  // The build output has no newline at its end, so the text must add one.
  EXPECT_NE(text.find("Not built:\ncc: error\n"), std::string::npos) << text;
}

TEST(ReportFile, FaultRecordsWhereTheReportHasThem) {
  const std::string cases =
      R"({"fault":"tab-stop","rule":"Tabs stop at 1, 9, 17.","cases":2,"case":"v/b.pas","output_line":6,"expected":"a","received":"b","explanation":"tabs","shrunk":"\t;"})"
      "\n" +
      case_line("v/b.pas", "wrong-answer", R"(,"faults":["tab-stop"])") +
      case_line("v/c.pas", "wrong-answer", R"(,"faults":["tab-stop","line-end"])");
  const SubmissionReport parsed = parse_report(report("cy", true, cases), "cy.jsonl");
  // v/c.pas also names "line-end", which has no record of its own. Once the report has fault
  // records, the list is not filled up from the cases.
  ASSERT_EQ(parsed.faults.size(), 1U);
  EXPECT_EQ(parsed.faults[0].name, "tab-stop");
  EXPECT_EQ(parsed.faults[0].cases, 2);
  EXPECT_EQ(parsed.faults[0].shrunk, "\t;");
  ASSERT_EQ(parsed.cases.size(), 2U);
  // The case still keeps all its fault names, in order, including the one without a record.
  EXPECT_EQ(parsed.cases[1].faults, (std::vector<std::string>{"tab-stop", "line-end"}));
}

TEST(ReportFile, FaultsFromTheCasesWhereTheReportHasNoFaultRecords) {
  const SubmissionReport parsed = parse_report(
      report("dee", true,
             case_line("v/a.pas", "wrong-answer", R"(,"faults":["line-end"])") +
                 case_line("v/b.pas", "wrong-answer", R"(,"faults":["names","line-end"])")),
      "dee.jsonl");
  // With no fault records, the list is gathered from the cases' "faults": "line-end" is in both
  // and counts 2, "names" is in the second alone.
  ASSERT_EQ(parsed.faults.size(), 2U);
  EXPECT_EQ(parsed.faults[0].name, "line-end");
  EXPECT_EQ(parsed.faults[0].cases, 2);
  // The report does not hold this sentence, so the parser has to supply the rule for a fault name
  // it knows.
  EXPECT_EQ(parsed.faults[0].rule, "Every output line ends in CR LF.");
  EXPECT_EQ(parsed.faults[1].name, "names");
  EXPECT_EQ(parsed.faults[1].case_name, "v/b.pas");
}

TEST(ReportFile, BytesAboveAsciiComeBackAsBytes) {
  const SubmissionReport parsed =
      parse_report(report("eve", true,
                          R"({"case":"v/a.pas","verdict":"wrong-answer","received":"\u00ff\u0001"})"
                          "\n"),
                   "eve.jsonl");
  EXPECT_EQ(parsed.cases[0].received, "\xff\x01");
}

TEST(ReportFile, RefusesWhatIsNoCoursesReport) {
  // A case record comes first here, with no course's record before it to give the groups and
  // points.
  EXPECT_THROW(parse_report(case_line("v/a.pas", "accepted"), "judge.jsonl"), std::runtime_error);
  EXPECT_THROW(parse_report("{\"submission\":\"x\"}\nnot json\n", "x.jsonl"), std::runtime_error);
  EXPECT_THROW(parse_report("", "x.jsonl"), std::runtime_error);
}

struct Cell {
  const char* text;
  const char* cell;
};

// Each row gives a text and the exact cell expected for it, quotes included.
class CsvCell : public ::testing::TestWithParam<Cell> {};

TEST_P(CsvCell, IsDisarmedAndQuoted) {
  EXPECT_EQ(csv_cell(GetParam().text), GetParam().cell);
}

// A first character of =, +, -, @, tab or carriage return gets an apostrophe before it, so that a
// spreadsheet takes the cell as text and not as a formula. A cell with a comma, quote, tab or
// carriage return is then quoted, with inner quotes doubled. "a=b" stays as it is, because its =
// does not come first.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvCell,
    ::testing::Values(Cell{"ann", "ann"}, Cell{"=1+2", "'=1+2"}, Cell{"+1", "'+1"},
                      Cell{"-1", "'-1"}, Cell{"@SUM(A1)", "'@SUM(A1)"}, Cell{"\tx", "\"'\tx\""},
                      Cell{"\rx", "\"'\rx\""}, Cell{"a,b", "\"a,b\""},
                      Cell{"say \"hi\"", "\"say \"\"hi\"\"\""},
                      Cell{"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
                      Cell{"a=b", "a=b"}, Cell{"", ""}));

TEST(ClassReports, TheCsvHasARowASubmissionInNameOrder) {
  std::vector<SubmissionReport> reports{parse_report(report("=zed", true, faulty_cases), "z.jsonl"),
                                        parse_report(report("bob", false, ""), "b.jsonl")};
  // The order goes by submission name, where = sorts before b. Going by the file labels, b.jsonl
  // before z.jsonl, would turn the rows round.
  sort_class(reports);
  // The faults column counts verdicts over all groups, the hidden one too, which gives
  // wrong-answer:2 here. A submission that was not built has no case records, so its last cell is
  // empty though it failed 6.
  EXPECT_EQ(class_csv(reports),
            "submission,built,shown,later,secret,total,passed,failed,faults\r\n"
            "'=zed,yes,6.67,0,0,6.67,3,3,wrong-answer:2 time-limit:1\r\n"
            "bob,no,0,0,0,0,0,6,\r\n");
}

TEST(ClassReports, TheHtmlEscapesWhatReportsHold) {
  // Markup is planted in two places, the submission's name and a case's shrunk source, since both
  // reach the page from outside.
  const std::vector<SubmissionReport> reports{
      parse_report(report("<script>alert(1)</script>", true,
                          case_line("v/a.pas", "wrong-answer", R"(,"shrunk":"</pre><b>")")),
                   "x.jsonl")};
  const std::string page = class_html(reports);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("</pre><b>"), std::string::npos);
  // The name must still be there in escaped form: dropping it would satisfy the searches above as
  // well.
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  // Nothing it needs lies outside it.
  EXPECT_EQ(page.find("src="), std::string::npos);
  // The reports hold no such text, so a match would come from the page's own markup. A plain link
  // would fail this too.
  EXPECT_EQ(page.find("http"), std::string::npos);
}

}  // namespace
