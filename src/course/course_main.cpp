/*
 * Runs the course command: it judges submission folders, merges reports kept earlier, or writes an
 * autograder. course_main parses the arguments into one Arguments value and picks the job from it.
 * When judging, each submission gets a key made from everything its results depend on; one whose
 * kept report has the same key is read back, and the others are judged and their reports written
 * as they finish. Fresh and kept reports alike go through parse_report and meet in one list, from
 * which write_class makes the class's reports. Errors thrown on the way are caught, printed and
 * turned into status 2.
 */
#include "course/course_main.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "comparison/byte_text.h"
#include "course/autograder.h"
#include "course/class_reports.h"
#include "course/digest.h"
#include "course/feedback.h"
#include "course/judge_class.h"
#include "course/report_file.h"
#include "judge/interruption.h"
#include "judge/leftovers.h"
#include "judge/options.h"
#include "judge/pool.h"
#include "judge/reports.h"
#include "judge/run_program.h"

namespace pascals::course {

namespace {

namespace fs = std::filesystem;

// The defaults named here are copies: the results folder's comes from Arguments and the time
// limits' 3 from the course file's parser, so they must be changed together.
std::string usage_text() {
  return "Usage: pascals-judge course COURSE [OPTIONS] SUBMISSION...\n"
         "       pascals-judge course merge [--csv FILE] [--html FILE] REPORT...\n"
         "       pascals-judge course COURSE --gradescope-autograder DIR\n"
         "Builds and judges each SUBMISSION folder with the course file COURSE (see the manual's\n"
         "COURSE FILE), scores it and writes, in the results folder, for each submission\n"
         "NAME.jsonl (the report kept: the course's record, then the judge's JSON Lines),\n"
         "NAME.txt (the student's feedback), NAME.gradescope.json and NAME.junit.xml, and for\n"
         "the class class.csv and class.html. A submission whose report is kept there with\n"
         "the same key (its content, the course file, the cases and the options that change\n"
         "results) is not judged again.\n"
         "\n"
         "  --results DIR          the results folder (default course-results)\n"
         "  --name NAME            the name of the one SUBMISSION (default: its folder's name)\n"
         "  -j, --jobs N           runs at once, builds and cases together (default: the\n"
         "                         processors it may use)\n"
         "  --max-time-limits N    after N cases meet the time limit, skip a submission's\n"
         "                         other cases (default: the course file's, else 3; 0: never)\n"
         "  --sandbox MODE         auto (default), on or off, as for pascals-judge\n"
         "  --shrink               for each fault found, a smaller source showing it\n"
         "  --csv FILE, --html FILE  the class's reports (default: in the results folder; for\n"
         "                         merge, class.csv and class.html)\n"
         "  --gradescope-autograder DIR  write a Gradescope autograder for COURSE to DIR\n"
         "\n"
         "Exit status: 0 when every submission built and passed every case, 1 when one did not,\n"
         "2 for a wrong option, a course file or report that cannot be read, or no sandbox.\n";
}

// For a command line that makes no sense, so it points to --help; failure is for errors met while
// doing the work. Both return the exit status, which lets a caller report and return in one
// statement.
int usage_error(const std::string& message) {
  std::fprintf(stderr,
               "pascals-judge course: %s\nTry 'pascals-judge course --help' for more "
               "information.\n",
               message.c_str());
  return 2;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "pascals-judge course: %s\n", message.c_str());
  return 2;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Written whole or not at all: to a file beside it, then renamed over it.
void write_file(const std::string& path, const std::string& text) {
  // Beside the target, so that both are on one file system, where a rename replaces the old file
  // in a single step and a reader sees either the old text or the new.
  const std::string partial = path + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed by hand because the last bytes may be written only now. The check after it then sees
    // a full disk, which the destructor would pass over in silence, and the rename is not reached.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
}

// What the command line asked for. An empty csv or html stands for the default place, which
// differs between merging and judging, so it is filled in by the caller that knows which job it
// is.
struct Arguments {
  std::string course;
  std::vector<std::string> paths;  // submissions, or reports for merge
  std::string results = "course-results";
  std::string name;
  // 0 means not given: judge_course then asks for the number of available processors. The option
  // itself takes nothing below 1.
  int jobs = 0;
  int max_time_limits = -1;  // -1: the course file's
  judge::SandboxMode sandbox = judge::SandboxMode::automatic;
  bool shrink = false;
  std::string csv, html, autograder;
  bool merge = false;
  bool help = false;
};

// Fills in parsed and returns an error message, or an empty string when all went well. It stops at
// the first error, leaving parsed partly filled.
std::string parse_arguments(const std::vector<std::string_view>& arguments, Arguments& parsed) {
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // An option's value, as the judge takes it: after '=' in --name=value, joined to -j as in
    // -j4, or the next argument. An option without a value is only ever the whole argument.
    std::string_view name = argument;
    std::string_view joined;
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      joined = argument.substr(equals + 1);
    } else if (argument.starts_with("-j") && argument.size() > 2) {
      name = argument.substr(0, 2);
      joined = argument.substr(2);
    }
    const auto value = [&](std::string& into) {
      // A null data pointer means that no value was joined on, while an empty one means that an
      // empty value was: --csv= gives an empty string, but --csv takes the next argument. That
      // argument is taken whatever it looks like, so --csv --html makes "--html" the file's name.
      if (joined.data() != nullptr) {
        into = std::string(joined);
        return true;
      }
      if (i + 1 >= arguments.size()) return false;
      // Moves the outer loop's index on, so that the value is not read again as an argument of its
      // own.
      into = std::string(arguments[++i]);
      return true;
    };
    const auto number = [&](int& into, int low) {
      std::string text;
      if (!value(text)) return false;
      const std::optional<long long> read =
          judge::whole_number(text, low, std::numeric_limits<int>::max());
      if (read) into = static_cast<int>(*read);
      return read.has_value();
    };
    // A lone - is an ordinary argument, and so is everything after --.
    if (options_end || !argument.starts_with('-') || argument == "-") {
      if (parsed.course.empty() && !parsed.merge && parsed.paths.empty()) {
        // merge is a command only as the very first argument. In any later place, such as after
        // --, it is taken as the course file's name.
        if (argument == "merge" && i == 0) {
          parsed.merge = true;
        } else {
          parsed.course = std::string(argument);
        }
      } else {
        parsed.paths.emplace_back(argument);
      }
      continue;
    }
    std::string mode;
    if (argument == "--") {
      options_end = true;
    } else if (argument == "--help") {
      parsed.help = true;
    } else if (name == "--results") {
      if (!value(parsed.results)) return "--results needs a folder";
    } else if (name == "--name") {
      // The name becomes part of file names in the results folder: a slash would lead out of that
      // folder, and a leading dot could clash with entries such as .work.
      if (!value(parsed.name) || parsed.name.empty() ||
          parsed.name.find('/') != std::string::npos || parsed.name.starts_with('.')) {
        return "--name needs a name without '/' that does not start with '.'";
      }
    } else if (name == "-j" || name == "--jobs") {
      if (!number(parsed.jobs, 1)) return "--jobs needs a whole number of at least 1";
    } else if (name == "--max-time-limits") {
      if (!number(parsed.max_time_limits, 0)) return "--max-time-limits needs a whole number";
    } else if (name == "--sandbox") {
      if (!value(mode)) return "--sandbox needs auto, on or off";
      if (mode == "auto") {
        parsed.sandbox = judge::SandboxMode::automatic;
      } else if (mode == "on") {
        parsed.sandbox = judge::SandboxMode::on;
      } else if (mode == "off") {
        parsed.sandbox = judge::SandboxMode::off;
      } else {
        return "--sandbox needs auto, on or off";
      }
    } else if (argument == "--shrink") {
      parsed.shrink = true;
    } else if (name == "--csv") {
      if (!value(parsed.csv)) return "--csv needs a file";
    } else if (name == "--html") {
      if (!value(parsed.html)) return "--html needs a file";
    } else if (name == "--gradescope-autograder") {
      if (!value(parsed.autograder)) return "--gradescope-autograder needs a folder";
    } else {
      return "unknown option '" + std::string(argument) + "'";
    }
  }
  return {};
}

// The cases of every group, in the course file's order, and each group's case names.
struct ClassCases {
  std::vector<cases::Case> cases;
  // One list for each group of the course, at the same index, while cases runs through all groups
  // without a break: groups of 2 and 3 cases give 5 cases and lists of 2 and 3 names.
  std::vector<std::vector<std::string>> names;
};

ClassCases class_cases(const Course& course) {
  ClassCases all;
  std::set<std::string> seen;
  for (const Group& group : course.groups) {
    // Added before the group's cases are known, so that even a group without cases has its list
    // and the indices still match the course's groups.
    std::vector<std::string>& names = all.names.emplace_back();
    for (cases::Case& c : group_cases(group)) {
      // Names must differ across the whole course, not just inside a group.
      if (!seen.insert(c.name).second) {
        throw std::runtime_error(course.path + ": two cases are named '" + c.name +
                                 "': give the groups' folders different names");
      }
      // The name is copied before the case is moved from; the other way round it could be empty.
      names.push_back(c.name);
      all.cases.push_back(std::move(c));
    }
  }
  return all;
}

// What a submission's results depend on besides itself: the judge, the course file, the
// settings the command line changes, the cases.
Digest class_digest(const Course& course, const ClassCases& all, const Arguments& arguments) {
  Digest digest;
  digest_add_field(digest, "pascals-judge " PASCALS_VERSION);
  digest_add_field(digest, course.text);
  // Added beside the course file's text because --max-time-limits may have replaced the file's
  // value. judge_course makes that change before it calls this. Settings such as --jobs are left
  // out, so changing them does not cause a new judging.
  digest_add_field(digest, "max-time-limits " + std::to_string(course.limits.max_time_limits));
  digest_add_field(digest, "sandbox " + std::to_string(static_cast<int>(arguments.sandbox)));
  digest_add_field(digest, arguments.shrink ? "shrink" : "no shrink");
  for (const cases::Case& c : all.cases) {
    digest_add_field(digest, c.name);
    // The space keeps the two numbers apart: 1 and 23 give "1 23", 12 and 3 give "12 3", which
    // would otherwise be the same field.
    digest_add_field(
        digest, std::to_string(static_cast<int>(c.setup)) + " " + std::to_string(c.report_number));
    digest_add_field(digest, c.typed_name);
    digest_add_field(digest, c.source);
  }
  return digest;
}

// The key of a submission: its name and every file's path, kind and bytes, in path order.
std::string submission_key(Digest digest, const std::string& name, const std::string& folder) {
  // The digest came in by value, so each submission continues from the same class-wide state and
  // leaves it as it was for the next.
  digest_add_field(digest, name);
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    paths.push_back(entry.path());
  }
  // A folder is walked in no specified order, so without sorting the same content could give
  // different keys.
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    const fs::file_status status = fs::symlink_status(path);
    // Relative to the submission, so moving the folder elsewhere does not change its key.
    digest_add_field(digest, fs::relative(path, folder).string());
    if (fs::is_symlink(status)) {
      // A link counts by the target it names, not by what is in that target, so a change to a file
      // outside the submission goes unnoticed here.
      digest_add_field(digest, "link " + fs::read_symlink(path).string());
    } else if (fs::is_regular_file(status)) {
      // The owner's execute bit is part of the key, since it can decide whether a build or run
      // command works.
      const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
      digest_add_field(digest, executable ? "file x" : "file");
      digest_add_field(digest, read_file(path.string()));
    } else {
      digest_add_field(digest, "folder");
    }
  }
  return digest_hex(digest);
}

// The key a kept report was made with, or empty.
std::string kept_key(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string first;
  // Only the first line is read, as the course's record with the key stands there and the judge's
  // lines follow it.
  if (!file || !std::getline(file, first)) return {};
  try {
    return parse_report(first, path).key;
  } catch (const std::runtime_error&) {
    // A kept report whose first line cannot be parsed counts as not kept, so the submission is
    // judged again instead of stopping the whole class.
    return {};
  }
}

void write_class(const std::vector<SubmissionReport>& unsorted, const std::string& csv,
                 const std::string& html) {
  // Sorted in a copy, so the caller's list keeps its order. Reports arrive in the order their
  // judging ends, and the sorting hides that from both files.
  std::vector<SubmissionReport> reports = unsorted;
  sort_class(reports);
  write_file(csv, class_csv(reports));
  write_file(html, class_html(reports));
}

// Makes the class's reports from kept ones without judging anything. The default files go in the
// current folder, and the status is 0 even when submissions failed, unlike that of a judging.
int merge(const Arguments& arguments) {
  if (arguments.paths.empty()) return usage_error("merge needs the reports to merge");
  std::vector<SubmissionReport> reports;
  std::set<std::string> names;
  try {
    for (const std::string& path : arguments.paths) {
      reports.push_back(parse_report(read_file(path), path));
      // Two reports of one submission would count it twice in the class, so they are refused.
      if (!names.insert(reports.back().name).second) {
        return failure("two reports are of the submission '" + reports.back().name + "'");
      }
    }
    write_class(reports, arguments.csv.empty() ? "class.csv" : arguments.csv,
                arguments.html.empty() ? "class.html" : arguments.html);
  } catch (const std::exception& error) {
    return failure(error.what());
  }
  return 0;
}

// The cgroups made for the judging, removed at its end.
struct GroupsMade {
  explicit GroupsMade(judge::GroupRoot& made) : root(made) {}
  GroupsMade(const GroupsMade&) = delete;
  GroupsMade& operator=(const GroupsMade&) = delete;
  ~GroupsMade() { remove(); }
  void remove() const {
    const std::string left = judge::remove_group_root(root);
    if (!left.empty()) std::fprintf(stderr, "pascals-judge course: %s\n", left.c_str());
    // Emptied so that the destructor, which runs this again after a call by hand, does not go back
    // to a root already dealt with. The method can be const because the member is a reference to a
    // root held elsewhere.
    root = {};
  }
  judge::GroupRoot& root;
};

bool all_passed(const SubmissionReport& report) {
  // all_of is true for an empty list, so without the check of built a submission that failed to
  // build and has no cases would count as passing.
  return report.built && std::all_of(report.cases.begin(), report.cases.end(),
                                     [](const CaseLine& c) { return c.verdict == "accepted"; });
}

// Works in steps: read the course and compute keys, reuse the reports that still match, judge the
// rest, then write the class's reports. Anything wrong in the first step ends the run before any
// submission is judged.
int judge_course(const Arguments& arguments) {
  if (arguments.paths.empty()) return usage_error("no submission to judge");
  if (!arguments.name.empty() && arguments.paths.size() != 1) {
    return usage_error("--name is for one submission");
  }
  judge::watch_for_interruption();
  judge::GroupRoot group_root = judge::find_group_root();
  // Declared after group_root, so it is destroyed before it and its reference is still good; being
  // a destructor's work, the removal happens on each of the returns below.
  const GroupsMade groups(group_root);
  judge::adopt_leftovers();
  Course course;
  ClassCases all;
  std::vector<Submission> submissions;
  std::vector<std::string> keys;
  std::vector<SubmissionReport> reports;
  std::vector<std::size_t> to_judge;
  const std::string& results = arguments.results;
  try {
    course = read_course(arguments.course);
    // Must come before class_digest, which reads the limit from the course. A value of -1 leaves
    // the course file's own in place.
    if (arguments.max_time_limits >= 0) course.limits.max_time_limits = arguments.max_time_limits;
    all = class_cases(course);
    const Digest base = class_digest(course, all, arguments);
    std::set<std::string> names;
    fs::create_directories(results);
    for (const std::string& path : arguments.paths) {
      if (!fs::is_directory(path)) throw std::runtime_error(path + " is no folder");
      // Resolving the path gives a usable last part for the name: "hw/s1/" would otherwise have an
      // empty one, and "." would be just a dot. A link to a folder takes the name of the folder it
      // leads to.
      const std::string folder = fs::canonical(path).string();
      std::string name =
          arguments.name.empty() ? fs::path(folder).filename().string() : arguments.name;
      // The results are filed by name, so two submissions with one name would overwrite each
      // other's files.
      if (!names.insert(name).second) {
        throw std::runtime_error("two submissions are named '" + name +
                                 "': give their folders different names");
      }
      const std::string key = submission_key(base, name, folder);
      std::string kept = results;
      kept.append("/").append(name).append(".jsonl");
      if (kept_key(kept) == key) {
        reports.push_back(parse_report(read_file(kept), kept));
      } else {
        // The index that the submission gets from the push_back below, so this line has to stay
        // before it. Kept submissions enter submissions and keys too, which keeps those two in
        // step.
        to_judge.push_back(submissions.size());
      }
      submissions.push_back({.name = name, .folder = folder});
      keys.push_back(key);
    }
  } catch (const std::exception& error) {
    return failure(error.what());
  }
  if (reports.size() > 0) {
    std::fprintf(
        stderr, "pascals-judge course: %zu of %s kept from an earlier judging\n", reports.size(),
        comparison::count_text(static_cast<long long>(submissions.size()), "submission").c_str());
  }
  std::vector<Submission> judged_now;
  judged_now.reserve(to_judge.size());
  // judge_class sees only this shorter list, so the index it hands back counts within it. If the
  // second of three submissions was kept, to_judge is {0, 2} and index 1 means submission 2.
  for (const std::size_t index : to_judge) judged_now.push_back(submissions[index]);
  const std::string work = results + "/.work";
  try {
    // An earlier run that ended early may have left its work folder behind, so this one starts
    // from an empty one.
    fs::remove_all(work);
    fs::create_directories(work);
    const ClassSettings settings{
        .jobs = arguments.jobs > 0 ? arguments.jobs : judge::available_processors(),
        .sandbox = arguments.sandbox,
        .work_folder = fs::absolute(work).string(),
        .groups = &group_root,
        .shrink = arguments.shrink};
    // The callback adds to reports without a lock, so it must not run on two threads at once. An
    // exception from it that gets through judge_class ends the run with status 2, while reports
    // written before stay for the next run to reuse.
    judge_class(
        course, all.cases, judged_now, settings, [&](std::size_t index, JudgedSubmission&& judged) {
          const std::size_t at = to_judge[index];
          const Submission& submission = submissions[at];
          const std::string base = results + "/" + submission.name;
          const std::string kept =
              submission_record(course, all.names, submission.name, keys[at], judged) +
              (judged.built ? judge::json_lines_report(judged.judging) : "");
          // Parsed back from the very text that is about to be kept, so a submission judged now
          // and one read from its file in a later run give the class the same data.
          SubmissionReport report = parse_report(kept, base + ".jsonl");
          write_file(base + ".junit.xml",
                     judged.built ? judge::junit_report(judged.judging) : not_built_junit(report));
          write_file(base + ".txt", student_text(report));
          write_file(base + ".gradescope.json", gradescope_results(report, judged.judging.seconds));
          // Last: a report kept is one whose feedback is written too.
          write_file(base + ".jsonl", kept);
          reports.push_back(std::move(report));
        });
    fs::remove_all(work);
  } catch (const std::exception& error) {
    return failure(error.what());
  }
  if (judge::interruption() != 0) {
    std::fprintf(
        stderr,
        "pascals-judge course: stopped by %s; %zu of %s judged and kept in "
        "%s, the others are judged when it is run again\n",
        judge::signal_name(judge::interruption()).c_str(), reports.size(),
        comparison::count_text(static_cast<long long>(submissions.size()), "submission").c_str(),
        results.c_str());
    judge::end_leftovers();
    // Called by hand so that the groups are removed before end_as_interrupted, not left to the
    // destructor at the end of the scope.
    groups.remove();
    judge::end_as_interrupted();
  }
  try {
    write_class(reports, arguments.csv.empty() ? results + "/class.csv" : arguments.csv,
                arguments.html.empty() ? results + "/class.html" : arguments.html);
  } catch (const std::exception& error) {
    return failure(error.what());
  }
  std::size_t passed = 0;
  std::size_t built = 0;
  for (const SubmissionReport& report : reports) {
    passed += all_passed(report) ? 1U : 0U;
    built += report.built ? 1U : 0U;
  }
  std::printf("%s, %zu built, %zu passed every case; class.csv and class.html in %s\n",
              comparison::count_text(static_cast<long long>(reports.size()), "submission").c_str(),
              built, passed, results.c_str());
  // reports holds the kept submissions as well as those judged now, so an old failure still gives
  // status 1 on a run that judged nothing.
  return passed == reports.size() ? 0 : 1;
}

}  // namespace

int course_main(const std::vector<std::string_view>& arguments) {
  Arguments parsed;
  const std::string error = parse_arguments(arguments, parsed);
  // Looked at before the error, so --help followed by an unknown option still prints the help.
  // With the unknown option first, parsing has stopped before --help and the error is reported.
  if (parsed.help) {
    const std::string text = usage_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (!error.empty()) return usage_error(error);
  if (parsed.merge) return merge(parsed);
  if (parsed.course.empty()) return usage_error("no course file");
  if (!parsed.autograder.empty()) {
    try {
      write_autograder(read_course(parsed.course), parsed.autograder);
    } catch (const std::exception& failed) {
      return failure(failed.what());
    }
    return 0;
  }
  // Kept in a variable because the clean-up must come after judge_course has returned, whatever
  // its status, and before this function does.
  const int status = judge_course(parsed);
  judge::end_leftovers();
  return status;
}

}  // namespace pascals::course
