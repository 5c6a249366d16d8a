/*
 * Checks how cases are gathered from folders, laid out for a run and written back to disk. Most
 * tests build a small tree in a temporary folder, call the library on it, and compare names, bytes
 * and typed names, or look for an error through thrown_by, whose text "nothing thrown" stands for
 * success. Source cases and error cases go through the same preparation, and the file is then
 * opened by its typed name as a program would do it. The last tests write cases out and read them
 * in again, so that reading and keeping are held to the same rules.
 */
#include "cases/cases.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cases/generator.h"
#include "pascals/scan.h"
#include "support/case_name.h"
#include "support/memory_file.h"
#include "support/thrown_by.h"

namespace pascals::cases {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// A folder of the test's own, removed with all it holds when the test ends.
struct TempFolder {
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "cases-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a string of its own that
    // may be changed.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // A folder without write or search rights could not be emptied. Only the top one is mended
    // here, so a test that shuts a folder further down must open it again itself. The error code
    // keeps the destructor from throwing.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
  }
  // A copy would remove the folder while the original still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Writes `bytes` to the file at `relative`, making the folders on its way.
  void write(const std::string& relative, std::string_view bytes) const {
    const fs::path file = fs::path(path) / relative;
    fs::create_directories(file.parent_path());
    FILE* out = std::fopen(file.c_str(), "wb");
    // A failed ASSERT leaves only this function: the test is marked as failed, but its body goes
    // on.
    ASSERT_NE(out, nullptr) << file;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    ASSERT_EQ(std::fclose(out), 0);
  }
  std::string name() const { return fs::path(path).filename().string(); }

  std::string path;
};

std::vector<std::string> names_of(const std::vector<Case>& cases) {
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.name);
  return names;
}

using pascals::testing::thrown_by;

TEST(CaseFolders, EverySourceUnderTheFolderInTheByteOrderOfItsPath) {
  TempFolder dir;
  // '-' (45) sorts before '.' (46), '.' before '/' (47), '/' before '0'; capitals before letters.
  for (const char* relative : {"b.pas", "a0.pas", "a/z.pas", "a.pas", "a-b.pas", "B.pas",
                               "a/deeper/y.pas", "folder.pas/inside.pas"}) {
    // Each file holds its own relative path, so comparing source with name below shows that no two
    // files were mixed up.
    dir.write(relative, relative);
  }
  // Not sources: other suffixes, a suffix in another case, a name that only holds ".pas".
  for (const char* relative : {"notes.txt", "a.pas.bak", "C.PAS", "sub/pas", "sub/x.pasx"}) {
    dir.write(relative, "not a case");
  }
  const std::vector<Case> cases = cases_under(dir.path);
  const std::string prefix = dir.name() + "/";
  // Whole paths are compared byte by byte, not folder by folder: a.pas comes before what lies in
  // a/, and a0.pas after it. folder.pas is a folder, so it gives no case itself, but the file
  // inside it does.
  EXPECT_EQ(names_of(cases), (std::vector<std::string>{
                                 prefix + "B.pas", prefix + "a-b.pas", prefix + "a.pas",
                                 prefix + "a/deeper/y.pas", prefix + "a/z.pas", prefix + "a0.pas",
                                 prefix + "b.pas", prefix + "folder.pas/inside.pas"}));
  for (const Case& c : cases) {
    EXPECT_EQ(c.source, c.name.substr(prefix.size())) << c.name;
    EXPECT_EQ(c.setup, CaseSetup::source_file) << c.name;
    EXPECT_EQ(c.typed_name, source_file_name) << c.name;
  }
}

TEST(CaseFolders, SourcesAreReadByteForByte) {
  TempFolder dir;
  std::string bytes;
  // All 256 byte values, then line ends and 0x1a, then a long tail: reading must not convert line
  // ends, stop at a NUL or at 0x1a, or cut off what exceeds a small buffer. The file is 100260
  // bytes long.
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  bytes += "\r\n\r\x1a" + std::string(100000, 'x');
  dir.write("all.pas", bytes);
  const std::vector<Case> cases = cases_under(dir.path);
  ASSERT_EQ(cases.size(), 1U);
  EXPECT_EQ(cases[0].source, bytes);
}

TEST(CaseFolders, TheFolderIsNamedByItsLastPartHoweverItIsWritten) {
  TempFolder dir;
  dir.write("cases/a.pas", "x");
  const std::string expected = "cases/a.pas";
  // The four spellings name one folder. Taking the text after the last slash would give an empty
  // name for the second and "." for the third.
  EXPECT_EQ(names_of(cases_under(dir.path + "/cases")), std::vector<std::string>{expected});
  EXPECT_EQ(names_of(cases_under(dir.path + "/cases/")), std::vector<std::string>{expected});
  EXPECT_EQ(names_of(cases_under(dir.path + "/cases/.")), std::vector<std::string>{expected});
  EXPECT_EQ(names_of(cases_under(dir.path + "/cases/../cases")),
            std::vector<std::string>{expected});
}

TEST(CaseFolders, AFolderWithoutSourcesHasNoCases) {
  TempFolder dir;
  dir.write("readme.txt", "x");
  EXPECT_TRUE(cases_under(dir.path).empty());
}

TEST(CaseFolders, AMissingFolderOrAFileIsAnErrorThatNamesIt) {
  TempFolder dir;
  dir.write("file.pas", "x");
  // A path to a file is refused even though it ends in .pas: a folder is wanted.
  for (const std::string& path : {dir.path + "/missing", dir.path + "/file.pas"}) {
    const std::string message = thrown_by([&] { cases_under(path); });
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message, "nothing thrown");
  }
}

TEST(CaseFolders, ASourceThatCannotBeReadIsAnErrorThatNamesIt) {
  TempFolder dir;
  dir.write("good.pas", "x");
  // The link is listed like a source, but its target does not exist. The whole call must fail
  // rather than leave the case out and return good.pas alone.
  ASSERT_EQ(symlink("nowhere.pas", (dir.path + "/dangling.pas").c_str()), 0);
  const std::string message = thrown_by([&] { cases_under(dir.path); });
  EXPECT_NE(message.find("dangling.pas"), std::string::npos) << message;
}

TEST(CaseFolders, AFileOrFolderWithoutReadPermissionIsAnError) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempFolder dir;
  dir.write("locked.pas", "x");
  dir.write("shut/inside.pas", "x");
  ASSERT_EQ(chmod((dir.path + "/locked.pas").c_str(), 0), 0);
  EXPECT_NE(thrown_by([&] { cases_under(dir.path); }).find("locked.pas"), std::string::npos);
  // The file is made readable again before the folder is shut, so the next error can come only
  // from the folder.
  ASSERT_EQ(chmod((dir.path + "/locked.pas").c_str(), 0644), 0);
  ASSERT_EQ(chmod((dir.path + "/shut").c_str(), 0), 0);
  EXPECT_NE(thrown_by([&] { cases_under(dir.path); }), "nothing thrown");
  // Without its rights back, the folder could not be emptied when the temporary folder is removed.
  ASSERT_EQ(chmod((dir.path + "/shut").c_str(), 0755), 0);
}

TEST(ErrorCases, ThreeCasesOfDistinctSetupsAndReportNumbers) {
  const std::vector<Case> cases = error_cases();
  ASSERT_EQ(cases.size(), 3U);
  // Sets drop duplicates, so a size of 3 after three insertions proves that the values differ.
  std::set<std::string> names;
  std::set<CaseSetup> setups;
  std::set<int> numbers;
  for (const Case& c : cases) {
    EXPECT_EQ(c.name.rfind("error/", 0), 0U) << c.name;
    EXPECT_NE(c.setup, CaseSetup::source_file) << c.name;
    EXPECT_LE(c.typed_name.size(), max_typed_name) << c.name;
    names.insert(c.name);
    setups.insert(c.setup);
    numbers.insert(c.report_number);
  }
  EXPECT_EQ(names.size(), 3U);
  EXPECT_EQ(setups.size(), 3U);
  EXPECT_EQ(numbers, (std::set<int>{2, 3, 5}));
}

// Every case, opened in its prepared folder by the name typed: an error case fails with its
// report number, a source case gives its source.
TEST(PrepareCaseFolder, TheTypedNameOpensAsTheCaseExpects) {
  std::vector<Case> cases = error_cases();
  cases.push_back(source_case("examples/a.pas", "program p;\r\n\x1a\xff"));
  cases.push_back(source_case("examples/empty.pas", ""));
  for (const Case& c : cases) {
    TempFolder dir;
    prepare_case_folder(c, dir.path);
    const std::string typed = dir.path + "/" + c.typed_name;
    // No handlers are set, as only the status of opening and scanning counts here; the empty
    // source must pass as well.
    const ScanStatus status = scan_file(typed.c_str(), RecordHandlers{});
    EXPECT_EQ(status.number, c.report_number) << c.name << ": " << status_message(status);
    if (c.setup == CaseSetup::source_file) {
      EXPECT_EQ(read_file(typed), c.source) << c.name;
    }
    if (c.setup == CaseSetup::directory) {
      EXPECT_TRUE(fs::is_directory(typed)) << c.name;
    }
    // Nothing else is made.
    const auto made = std::distance(fs::directory_iterator(dir.path), fs::directory_iterator());
    // A source or a directory case leaves one entry in the folder. Another error case leaves none,
    // so its typed name must fail with nothing there to open.
    EXPECT_EQ(made, c.setup == CaseSetup::source_file || c.setup == CaseSetup::directory ? 1 : 0)
        << c.name;
  }
}

TEST(PrepareCaseFolder, FailsOnAMissingFolder) {
  TempFolder dir;
  for (const Case& c : error_cases()) {
    // The folder has to exist beforehand, even for an error case that puts nothing into it.
    EXPECT_NE(thrown_by([&] { prepare_case_folder(c, dir.path + "/missing"); }), "nothing thrown")
        << c.name;
  }
}

// The bytes typed, and the file the program opens for them in the case's folder.
struct TypedName {
  const char* name;
  std::string typed;
  std::string file;  // empty: refused, or no file for an empty name
};

// The cut to 20 bytes comes first, then backslashes turn into slashes: abc\defghijklmnopqrstu has
// 22 bytes, loses "tu" and opens abc/defghijklmnopqrs. A NUL ends the name earlier; the explicit
// length 11 is what keeps that NUL in the string. Absolute names, the parts "." and "..", and
// empty parts are refused, even where the path might lead back inside.
const TypedName typed_names[] = {
    {"twenty", "a_name_of_twenty.pas", "a_name_of_twenty.pas"},
    {"longer", "a_name_of_twenty.pas and more", "a_name_of_twenty.pas"},
    {"cutInAFolder", "abc\\defghijklmnopqrstu", "abc/defghijklmnopqrs"},
    {"backslashes", "sub\\dir\\prog.pas", "sub/dir/prog.pas"},
    {"slashes", "sub/dir/prog.pas", "sub/dir/prog.pas"},
    {"cutAtANul", std::string("a.pas\0b.pas", 11), "a.pas"},
    {"absolute", "/tmp/x.pas", ""},
    {"upTheTree", "../x.pas", ""},
    {"upWithin", "a/../../x.pas", ""},
    {"aDotPart", "./x.pas", ""},
    {"anEmptyPart", "a//x.pas", ""},
    {"aFolder", "a\\", ""},
};

class CaseFileName : public ::testing::TestWithParam<TypedName> {};

TEST_P(CaseFileName, IsTheFileTheFirstTwentyBytesOpenWithinTheFolder) {
  Case c = source_case("cases/a.pas", "program p;\r\n");
  c.typed_name = GetParam().typed;
  TempFolder dir;
  if (GetParam().file.empty()) {
    EXPECT_NE(thrown_by([&] { case_file_name(c); }), "nothing thrown");
    // Preparing the folder must refuse the name too, and not just the function that works it out.
    EXPECT_NE(thrown_by([&] { prepare_case_folder(c, dir.path); }), "nothing thrown");
    return;
  }
  EXPECT_EQ(case_file_name(c), GetParam().file);
  prepare_case_folder(c, dir.path);
  EXPECT_EQ(read_file(dir.path + "/" + GetParam().file), c.source);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFileName, ::testing::ValuesIn(typed_names),
                         testing::NameFrom<&TypedName::name>());

// An empty name is valid, unlike the refused ones: nothing is thrown, and no file is made for it.
TEST(PrepareCaseFolder, AnEmptyNameMakesNoFile) {
  Case c = source_case("cases/a.pas", "program p;\r\n");
  c.typed_name.clear();
  EXPECT_EQ(case_file_name(c), "");
  TempFolder dir;
  prepare_case_folder(c, dir.path);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 0);
}

// NAME.typed beside NAME.pas: its bytes are typed, one line end at its end dropped.
TEST(CasesUnder, ATypedFileBesideASourceIsTypedForIt) {
  TempFolder dir;
  dir.write("plain.pas", "p");
  dir.write("lf.pas", "p");
  dir.write("lf.typed", "sub\\x.pas\n");
  dir.write("crlf.pas", "p");
  dir.write("crlf.typed", "a_name_of_twenty.pas and more\r\n");
  dir.write("none.pas", "p");
  dir.write("none.typed", "");
  dir.write("kept.pas", "p");
  dir.write("kept.typed", "a b ");
  const std::vector<Case> cases = cases_under(dir.path);
  // Nine files give five cases, since a .typed file is not a case itself. The count also matters
  // for the map below, where looking up a missing name would give an empty string.
  ASSERT_EQ(cases.size(), 5U);
  const std::string prefix = dir.name() + "/";
  std::map<std::string, std::string> typed;
  for (const Case& c : cases) typed[c.name.substr(prefix.size())] = c.typed_name;
  EXPECT_EQ(typed["plain.pas"], source_file_name);
  EXPECT_EQ(typed["lf.pas"], "sub\\x.pas");
  EXPECT_EQ(typed["crlf.pas"], "a_name_of_twenty.pas and more");
  // An empty .typed file means that an empty name is typed, which differs from having no such
  // file: plain.pas gets the default name.
  EXPECT_EQ(typed["none.pas"], "");
  EXPECT_EQ(typed["kept.pas"], "a b ");
}

TEST(CasesUnder, ATypedFileOfTwoLinesOrLeadingOutsideIsAnError) {
  // One line end is dropped from the end, so "a\n\n" still holds one and is refused, as is a lone
  // carriage return in the middle. The last text is a single line, but it leads out of the case's
  // folder.
  for (const std::string_view bytes : {"a.pas\nb.pas", "a.pas\rb", "a\n\n", "../a.pas"}) {
    TempFolder dir;
    dir.write("x.pas", "p");
    dir.write("x.typed", bytes);
    EXPECT_NE(thrown_by([&] { cases_under(dir.path); }), "nothing thrown") << bytes;
  }
}

TEST(KeepCases, EverySourceCaseIsWrittenUnderItsNameWithoutItsFirstPart) {
  TempFolder dir;
  std::vector<Case> cases = generated_cases(3, 1);
  cases.push_back(source_case("examples/sub/b.pas", "b"));
  cases.push_back(source_case("examples/named.pas", "n"));
  cases.back().typed_name = "sub\\a_name_of_twenty.pas and more";
  cases.push_back(source_case("examples/typed.pas", "t"));
  cases.back().typed_name.clear();
  for (const Case& c : error_cases()) cases.push_back(c);
  const std::string kept = dir.path + "/kept/deeper";  // made as needed
  keep_cases(cases, kept);
  std::size_t written = 0;
  for (const Case& c : cases) {
    if (c.setup != CaseSetup::source_file) continue;
    // examples/sub/b.pas becomes sub/b.pas, and a name without the suffix gains .pas, so that
    // cases_under finds it again.
    std::string file = c.name.substr(c.name.find('/') + 1);
    if (!file.ends_with(".pas")) file += ".pas";
    EXPECT_EQ(read_file(kept + "/" + file), c.source) << c.name;
    EXPECT_TRUE(fs::is_regular_file(kept + "/" + file)) << c.name;
    ++written;
  }
  EXPECT_EQ(read_file(kept + "/named.typed"), "sub\\a_name_of_twenty.pas and more");
  EXPECT_EQ(read_file(kept + "/typed.typed"), "");
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kept)) files += entry.is_regular_file();
  // The two extra files are the .typed ones, written for the two cases whose typed name is not the
  // default. The error cases add nothing: three generated and three named sources make 6, so 8
  // files in all.
  EXPECT_EQ(files, written + 2);
  EXPECT_EQ(written, 6U);
  // Read back, each is typed as it was.
  std::map<std::string, std::string> typed;
  // The cases are read from the folder above, so their names begin with kept/deeper/.
  for (const Case& c : cases_under(dir.path + "/kept")) typed[c.name] = c.typed_name;
  EXPECT_EQ(typed["kept/deeper/named.pas"], "sub\\a_name_of_twenty.pas and more");
  EXPECT_EQ(typed["kept/deeper/typed.pas"], "");
  EXPECT_EQ(typed["kept/deeper/sub/b.pas"], source_file_name);
}

TEST(KeepCases, AFolderThatCannotBeMadeIsAnError) {
  TempFolder dir;
  dir.write("file", "x");
  // "file" is a regular file, so no folder can be made below it, whatever rights the user has.
  EXPECT_NE(thrown_by([&] { keep_cases(generated_cases(1, 1), dir.path + "/file/kept"); }),
            "nothing thrown");
}

}  // namespace
}  // namespace pascals::cases
