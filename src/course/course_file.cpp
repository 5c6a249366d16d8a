// The course file's one parser: every key, its type, its default and its bounds.
#include "course/course_file.h"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "cases/generator.h"

namespace pascals::course {

using nlohmann::json;

namespace {

// In the order of the Visibility enumerators: group_at casts an index here to the enum and
// visibility_name does the reverse, so a new value must take the same place in both. The message
// in group_at lists the names again.
constexpr std::array visibility_names{"visible", "after_due_date", "after_published", "hidden"};

// Every complaint about a key has the form file: place: problem, such as "course.json:
// limits.seconds: must be from 0.1 to 3600". Being noreturn, it lets callers go on as if the check
// had held.
[[noreturn]] void fail(const std::string& path, const std::string& where, const std::string& what) {
  throw std::runtime_error(path + ": " + where + ": " + what);
}

// The object at `where`, with no key but `known`: a misspelt key is an error, not a default.
const json& object_at(const json& value, const std::string& path, const std::string& where,
                      std::initializer_list<std::string_view> known) {
  // Checked first because items() would also walk an array, with its indices as keys, and give a
  // misleading complaint about an unknown key.
  if (!value.is_object()) fail(path, where, "must be an object");
  for (const auto& [key, unused] : value.items()) {
    bool found = false;
    for (std::string_view name : known) found = found || key == name;
    if (!found) fail(path, where, "unknown key \"" + key + "\"");
  }
  // The same object, not a copy, so a caller can check and bind in one step; the reference lasts
  // as long as the parsed JSON does.
  return value;
}

// A key that is absent and not required gives an empty string, so callers cannot tell it from one
// written as "". A value of another type is an error even for an optional key.
std::string text_at(const json& object, const char* key, const std::string& path,
                    const std::string& where, bool required) {
  if (!object.contains(key)) {
    if (required) fail(path, where, std::string("needs \"") + key + "\"");
    return {};
  }
  const json& value = object.at(key);
  if (!value.is_string()) fail(path, where + "." + key, "must be a string");
  return value.get<std::string>();
}

// The bounds apply only to a value that is written in the file; the fallback is returned
// unchecked, so callers must pass one that is in range or that they never use.
double number_at(const json& object, const char* key, double fallback, double low, double high,
                 const std::string& path, const std::string& where) {
  if (!object.contains(key)) return fallback;
  const json& value = object.at(key);
  if (!value.is_number()) fail(path, where + "." + key, "must be a number");
  const double number = value.get<double>();
  // Written as "not inside" instead of "below or above", so that a NaN, for which every comparison
  // is false, would be refused too.
  if (!(number >= low && number <= high)) {
    std::ostringstream range;
    range << "must be from " << low << " to " << high;
    fail(path, where + "." + key, range.str());
  }
  return number;
}

std::uint64_t whole_at(const json& object, const char* key, std::uint64_t fallback,
                       std::uint64_t low, std::uint64_t high, const std::string& path,
                       const std::string& where) {
  if (!object.contains(key)) return fallback;
  const json& value = object.at(key);
  // The JSON library keeps a number as unsigned only when it is written as a non-negative integer
  // that fits 64 bits. So -1, 2.0 and 1e3 are all refused here, before the range is looked at.
  if (!value.is_number_unsigned()) fail(path, where + "." + key, "must be a whole number");
  const std::uint64_t number = value.get<std::uint64_t>();
  if (number < low || number > high) {
    fail(path, where + "." + key,
         "must be from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return number;
}

// Reads one group and enforces that its cases have exactly one source, which group_cases depends
// on. The course is needed for its path, used in messages, and its folder, against which the
// cases' folder is resolved, so both must be set before the call.
Group group_at(const json& value, const Course& course, const std::string& where) {
  const std::string& path = course.path;
  if (!value.is_object()) fail(path, where, "must be an object");
  Group group;
  // The name is read before the other keys are checked, so that later messages can carry it, as in
  // groups[2] ("basics"), which is easier to find than a bare index.
  group.name = text_at(value, "name", path, where, true);
  if (group.name.empty()) fail(path, where + ".name", "must not be empty");
  const std::string named = where + " (\"" + group.name + "\")";
  object_at(
      value, path, named,
      {"name", "cases", "generate", "seed", "error_cases", "points", "visibility", "scoring"});
  // Counts the sources given. "error_cases": false does not count, so it may stand beside "cases",
  // but alone it leaves the count at 0 and the group is refused.
  int sources = 0;
  if (value.contains("cases")) {
    ++sources;
    const std::string folder = text_at(value, "cases", path, named, true);
    // Joining paths this way puts a relative folder under the course file's own, while an absolute
    // one replaces it.
    group.folder = std::filesystem::path(course.folder) / folder;
  }
  if (value.contains("generate")) {
    ++sources;
    // The lower bound of 1 matters: group_cases takes a generate above 0 as the sign of a
    // generated group. The fallback of 0 is never used, as the key is known to be there.
    group.generate = static_cast<int>(whole_at(value, "generate", 0, 1, 100000, path, named));
    group.seed = whole_at(value, "seed", 1, 0, UINT64_MAX, path, named);
  } else if (value.contains("seed")) {
    fail(path, named + ".seed", "is for a group that has \"generate\"");
  }
  if (value.contains("error_cases")) {
    const json& flag = value.at("error_cases");
    if (!flag.is_boolean()) fail(path, named + ".error_cases", "must be true or false");
    group.error_cases = flag.get<bool>();
    if (group.error_cases) ++sources;
  }
  if (sources != 1) {
    fail(path, named, "needs exactly one of \"cases\", \"generate\" and \"error_cases\": true");
  }
  group.points = number_at(value, "points", 0, 0, 1e6, path, named);
  if (value.contains("visibility")) {
    const std::string name = text_at(value, "visibility", path, named, true);
    bool found = false;
    for (std::size_t i = 0; i < visibility_names.size(); ++i) {
      if (name == visibility_names[i]) {
        group.visibility = static_cast<Visibility>(i);
        found = true;
      }
    }
    if (!found) {
      fail(path, named + ".visibility",
           "must be \"visible\", \"after_due_date\", \"after_published\" or \"hidden\"");
    }
  }
  if (value.contains("scoring")) {
    const std::string name = text_at(value, "scoring", path, named, true);
    if (name == "proportional") {
      group.scoring = Scoring::proportional;
    } else if (name == "all-or-nothing") {
      group.scoring = Scoring::all_or_nothing;
    } else {
      fail(path, named + ".scoring", "must be \"proportional\" or \"all-or-nothing\"");
    }
  }
  return group;
}

Language language_at(const json& value, const std::string& path, const std::string& where) {
  object_at(value, path, where, {"name", "when", "build", "run"});
  Language language;
  language.name = text_at(value, "name", path, where, true);
  language.when = text_at(value, "when", path, where, false);
  // Looks at the text alone, so any name with two dots in a row is refused, even one like a..b
  // that would stay inside the folder.
  if (language.when.find("..") != std::string::npos || language.when.starts_with('/')) {
    fail(path, where + ".when", "must name a file inside the submission");
  }
  language.build = text_at(value, "build", path, where, false);
  if (!value.contains("run")) fail(path, where, "needs \"run\"");
  const json& run = value.at("run");
  if (!run.is_array() || run.empty()) {
    fail(path, where + ".run", "must be a list of strings: the program, then its arguments");
  }
  for (const json& word : run) {
    if (!word.is_string()) fail(path, where + ".run", "must be a list of strings");
    language.run.push_back(word.get<std::string>());
  }
  return language;
}

}  // namespace

std::string_view visibility_name(Visibility visibility) {
  return visibility_names.at(static_cast<std::size_t>(visibility));
}

std::string_view scoring_name(Scoring scoring) {
  return scoring == Scoring::proportional ? "proportional" : "all-or-nothing";
}

// Checks from the outside in and throws at the first problem, so a course is returned only when
// all of it holds. Keys left out keep the defaults of the structs.
Course parse_course(std::string_view text, const std::string& path, const std::string& folder) {
  Course course;
  course.path = path;
  course.folder = folder;
  course.text = std::string(text);
  json top;
  try {
    top = json::parse(text);
  } catch (const json::parse_error& error) {
    throw std::runtime_error(path + ": not JSON: " + error.what());
  }
  object_at(top, path, "the course", {"name", "groups", "languages", "limits", "build_limits"});
  course.name = text_at(top, "name", path, "the course", true);
  if (top.contains("limits")) {
    const json& limits = object_at(top.at("limits"), path, "limits",
                                   {"seconds", "memory_mb", "processes", "write_mb",
                                    "max_time_limits", "allow_standard_error"});
    // A reference into the course, so each fallback below is the value already there: "limits":
    // {"seconds": 2} changes the time and leaves the memory at 1024 MB. The upper bound 1 << 20 is
    // 1048576 MB.
    RunLimits& l = course.limits;
    l.seconds = number_at(limits, "seconds", l.seconds, 0.1, 3600, path, "limits");
    l.memory_mb = whole_at(limits, "memory_mb", l.memory_mb, 16, 1 << 20, path, "limits");
    l.processes = static_cast<int>(whole_at(limits, "processes", 256, 1, 100000, path, "limits"));
    l.write_mb = whole_at(limits, "write_mb", l.write_mb, 1, 1 << 20, path, "limits");
    l.max_time_limits =
        static_cast<int>(whole_at(limits, "max_time_limits", 3, 0, 1000000, path, "limits"));
    if (limits.contains("allow_standard_error")) {
      const json& flag = limits.at("allow_standard_error");
      if (!flag.is_boolean()) fail(path, "limits.allow_standard_error", "must be true or false");
      l.allow_standard_error = flag.get<bool>();
    }
  }
  if (top.contains("build_limits")) {
    const json& limits = object_at(top.at("build_limits"), path, "build_limits",
                                   {"seconds", "memory_mb", "processes", "write_mb"});
    BuildLimits& l = course.build_limits;
    l.seconds = number_at(limits, "seconds", l.seconds, 1, 3600, path, "build_limits");
    l.memory_mb = whole_at(limits, "memory_mb", l.memory_mb, 16, 1 << 20, path, "build_limits");
    l.processes =
        static_cast<int>(whole_at(limits, "processes", 256, 1, 100000, path, "build_limits"));
    l.write_mb = whole_at(limits, "write_mb", l.write_mb, 1, 1 << 20, path, "build_limits");
  }
  if (!top.contains("languages") || !top.at("languages").is_array() ||
      top.at("languages").empty()) {
    fail(path, "the course", "needs \"languages\": a list of how submissions are built and run");
  }
  for (std::size_t i = 0; i < top.at("languages").size(); ++i) {
    course.languages.push_back(
        language_at(top.at("languages")[i], path, "languages[" + std::to_string(i) + "]"));
  }
  if (!top.contains("groups") || !top.at("groups").is_array() || top.at("groups").empty()) {
    fail(path, "the course", "needs \"groups\": a list of case groups");
  }
  for (std::size_t i = 0; i < top.at("groups").size(); ++i) {
    const std::string where = "groups[" + std::to_string(i) + "]";
    Group group = group_at(top.at("groups")[i], course, where);
    // Each group is compared with those before it, so the message points at the later of two with
    // the same name.
    for (const Group& before : course.groups) {
      if (before.name == group.name) {
        fail(path, where, "two groups are named \"" + group.name + "\"");
      }
    }
    course.groups.push_back(std::move(group));
  }
  return course;
}

Course read_course(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read the course file " + path);
  std::ostringstream text;
  // An empty file leaves the text empty, which parse_course then reports as not being JSON.
  text << file.rdbuf();
  // Made absolute so that the case folders are found beside the course file whatever the current
  // folder is. Messages keep the path as the user gave it.
  const std::filesystem::path absolute = std::filesystem::absolute(path);
  return parse_course(text.str(), path, absolute.parent_path().string());
}

// Tests the sources in turn and takes the error cases when neither of the others is set, which is
// right only for a group that passed group_at's check for exactly one source.
std::vector<cases::Case> group_cases(const Group& group) {
  if (!group.folder.empty()) return cases::cases_under(group.folder);
  if (group.generate > 0) return cases::generated_cases(group.generate, group.seed);
  return cases::error_cases();
}

// The order in the course file decides: a language listed after one with no "when" is never
// reached. The pointer leads into course.languages, so it is valid only while that vector stays
// unchanged.
const Language* language_of(const Course& course, const std::string& folder) {
  for (const Language& language : course.languages) {
    struct stat status {};
    // stat follows links and succeeds for folders too, so "when" may name either a file or a
    // folder.
    if (language.when.empty() || ::stat((folder + "/" + language.when).c_str(), &status) == 0) {
      return &language;
    }
  }
  return nullptr;
}

}  // namespace pascals::course
