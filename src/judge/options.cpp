/*
 * Turns the judge's command line into options, and supplies the help text. The parser reads the
 * words from left to right and stops at the first that is not an option; that word and the rest
 * become the command to judge. Values that are numbers or modes go through small converters that
 * return nothing for bad text, which the parser turns into a usage error naming the option.
 * Nothing is printed or opened here: the caller acts on the request that comes back.
 */
#include "judge/options.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include "judge/judge_case.h"

namespace pascals::judge {

// The two shrink bounds come from judge_case.h, the seconds cut to a whole number so that 30 does
// not show as 30.000000. The other figures are typed into the text, such as the 200 sources that
// main.cpp holds as default_generated, so a default changed elsewhere must be changed here too.
std::string usage_text() {
  return "Usage: pascals-judge [OPTIONS] [--] COMMAND [ARG...]\n"
         "       pascals-judge course ...   a whole course: see pascals-judge course --help\n"
         "Runs COMMAND, an implementation of pascals-scan, on each case in a fresh folder, types\n"
         "the case's file name and Enter, and the final Enter once it has written the closing\n"
         "text and waits; compares its output byte for byte with what pascals-scan gives and\n"
         "names its faults, each difference explained. With no case option it judges the\n"
         "installed examples and 200 generated sources; the three error cases always.\n"
         "\n"
         "Cases:\n"
         "  --cases DIR           every .pas file under DIR (may be repeated)\n"
         "  --generate N          N generated sources\n"
         "  --seed S              the generator's seed (default 1)\n"
         "  --no-error-cases      leave out the missing file, missing folder and folder cases\n"
         "  --keep DIR            write every case's source to DIR\n"
         "Limits, for each case:\n"
         "  --time-limit S        seconds, fractions allowed (default 10)\n"
         "  --max-time-limits N   after N cases meet the time limit, skip the rest (default 3;\n"
         "                        0: run every case)\n"
         "  --output-limit BYTES  standard output (default 4 x the expected output + 64 KiB)\n"
         "  --memory-limit MB     memory in use by all its processes together, where a cgroup\n"
         "                        can be had, else by each process (default 1024; 0: none)\n"
         "  --process-limit N     processes and threads together (default 256; 0: none)\n"
         "  --write-limit MB      bytes written to its folder and /tmp together in the sandbox,\n"
         "                        to each file without it (default 64)\n"
         "  -j, --jobs N          cases run at once (default: the processors it may use)\n"
         "  --sandbox MODE        auto (default): bubblewrap when it works, else none, but as\n"
         "                        root exit 2; on: bubblewrap or exit 2; off: none\n"
         "Without the sandbox (off, or auto where none works) the program runs as the judge's\n"
         "own user, with nothing between them: as root, as root. See the manual.\n"
         "Judging:\n"
         "  --allow-standard-error  writing to standard error is no fault\n"
         "  --shrink              for each fault, find a smaller source that still shows it\n"
         "                        (at most " +
         std::to_string(shrink_runs) + " runs and " +
         std::to_string(static_cast<int>(shrink_seconds)) +
         " seconds a fault)\n"
         "Reports (standard output always gets the faults, failed cases and a summary):\n"
         "  --cases-shown N       failed cases shown for each fault (default 3)\n"
         "  --name NAME           the submission's name in the reports (default: the name of\n"
         "                        the folder COMMAND is in)\n"
         "  --json FILE           JSON Lines, one object a fault, then one a case\n"
         "  --junit FILE          JUnit XML\n"
         "  --gradescope FILE     Gradescope autograder results JSON\n"
         "  --gradescope-visibility VALUE  visible, hidden, after_due_date or after_published\n"
         "  --help                show this help and exit\n"
         "  --version             show the version and exit\n"
         "\n"
         "Exit status: 0 when every case is accepted, 1 when one is not, 2 for a wrong option,\n"
         "no cases, a COMMAND that cannot be started, a cases folder that cannot be read,\n"
         "--sandbox on where the sandbox cannot run, a root judge without one and without\n"
         "--sandbox off, or a report that cannot be written.\n";
}

// Both bounds are inclusive. Leading spaces and a plus sign are refused, since from_chars skips
// neither.
std::optional<long long> whole_number(std::string_view text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be the end of the text: "12x" parses as 12 but stops at the x, so it is refused.
  // Empty text and a number too large for long long come back as errors.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

namespace {

// `text` as a positive number of seconds, fractions allowed.
std::optional<double> seconds(std::string_view text) {
  // stod needs a string of its own; a view cannot be passed to it.
  const std::string copy(text);
  std::size_t used = 0;
  double value = 0;
  // stod throws both when there is no number and when it is out of range.
  try {
    value = std::stod(copy, &used);
  } catch (...) {
    return std::nullopt;
  }
  // "10s" uses 2 of its 3 characters and is refused. The finite test is needed because stod reads
  // "nan", which would pass both comparisons.
  if (used != copy.size() || !std::isfinite(value) || value <= 0 || value > 1e6) {
    return std::nullopt;
  }
  return value;
}

std::optional<SandboxMode> sandbox_mode(std::string_view text) {
  if (text == "auto") return SandboxMode::automatic;
  if (text == "on") return SandboxMode::on;
  if (text == "off") return SandboxMode::off;
  return std::nullopt;
}

}  // namespace

// The first mistake ends the parsing. An option given twice keeps its last value, except --cases,
// which collects its folders.
ParsedOptions parse_options(const std::vector<std::string_view>& arguments) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  // Returns a copy of the result, so each caller can return it directly.
  const auto fail = [&parsed](std::string message) {
    parsed.request = Request::usage_error;
    parsed.error = std::move(message);
    return parsed;
  };
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Steps past the "--" itself, so that a command starting with a dash can follow it.
    if (argument == "--") {
      ++i;
      break;
    }
    // The empty test comes first because it guards argument[0]. A lone "-" starts the command.
    if (argument.empty() || argument[0] != '-' || argument == "-") break;
    // Answered at once: later words are not looked at, but a mistake before this one has already
    // been returned.
    if (argument == "--help") return {.request = Request::help, .options = {}, .error = {}};
    if (argument == "--version") return {.request = Request::version, .options = {}, .error = {}};
    if (argument == "--shrink") {
      options.shrink = true;
      continue;
    }
    if (argument == "--no-error-cases") {
      options.error_cases = false;
      continue;
    }
    if (argument == "--allow-standard-error") {
      options.standard_error_allowed = true;
      continue;
    }
    // Every other option takes a value: the next argument, after '=' in --name=value, or
    // joined to -j as in -j4.
    std::string_view name = argument;
    std::string_view value;
    // Kept apart from the value because a value may be empty: "--json=" has one, and must not take
    // the next argument.
    bool has_value = false;
    // Splits at the first '=' only, so "--name=a=b" gives the value "a=b". The short form has no
    // '=': "-j=4" gives "=4", which is then refused as a count.
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      has_value = true;
    } else if (argument.starts_with("-j") && argument.size() > 2) {
      name = argument.substr(0, 2);
      value = argument.substr(2);
      has_value = true;
    }
    // Checked before a value is taken, so an unknown last option is reported as unknown, not as
    // lacking a value. Each name here needs its own branch below: the final else takes whatever is
    // left as --gradescope.
    const bool known =
        name == "--cases" || name == "--generate" || name == "--seed" || name == "--keep" ||
        name == "--time-limit" || name == "--output-limit" || name == "--memory-limit" ||
        name == "--process-limit" || name == "--write-limit" || name == "-j" || name == "--jobs" ||
        name == "--sandbox" || name == "--json" || name == "--junit" || name == "--gradescope" ||
        name == "--max-time-limits" || name == "--cases-shown" || name == "--name" ||
        name == "--gradescope-visibility";
    if (!known) return fail("unknown option '" + std::string(argument) + "'");
    if (!has_value) {
      if (i + 1 >= arguments.size()) {
        return fail("option '" + std::string(name) + "' needs a value");
      }
      // The next argument is taken whatever it looks like, even with a leading dash.
      value = arguments[++i];
    }
    // For "--jobs 0" this gives: option '--jobs' takes a count from 1 to 4096, not '0'.
    const auto wrong_value = [&](std::string_view what) {
      return fail("option '" + std::string(name) + "' takes " + std::string(what) + ", not '" +
                  std::string(value) + "'");
    };
    if (name == "--cases") {
      options.case_folders.emplace_back(value);
    } else if (name == "--generate") {
      // Zero differs from not given: main.cpp then counts the cases as named and adds neither the
      // installed examples nor its default sources.
      const auto count = whole_number(value, 0, 1000000);
      if (!count) return wrong_value("a count from 0 to 1000000");
      options.generate = static_cast<int>(*count);
    } else if (name == "--seed") {
      // Parsed as unsigned 64-bit rather than by whole_number, whose long long covers only half
      // that range. A minus sign is refused.
      std::uint64_t seed = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (error != std::errc() || end != value.data() + value.size()) {
        return wrong_value("a whole number");
      }
      options.seed = seed;
    } else if (name == "--keep") {
      options.keep = std::string(value);
    } else if (name == "--time-limit") {
      const auto limit = seconds(value);
      if (!limit) return wrong_value("a positive number of seconds");
      options.time_limit = *limit;
    } else if (name == "--output-limit") {
      const auto limit = whole_number(value, 1, 1LL << 40);
      if (!limit) return wrong_value("a positive number of bytes");
      options.output_limit = static_cast<std::size_t>(*limit);
    } else if (name == "--memory-limit") {
      // main.cpp shifts this left by 20 to get bytes; the upper bound of 2^24 makes that 2^44 at
      // most, well within 64 bits. 1 to 15 are refused.
      const auto limit = whole_number(value, 0, 1LL << 24);
      if (!limit || (*limit > 0 && *limit < 16)) {
        return wrong_value("a number of MB from 16, or 0 for none");
      }
      options.memory_mb = static_cast<std::uint64_t>(*limit);
    } else if (name == "--process-limit") {
      const auto limit = whole_number(value, 0, 1000000);
      if (!limit || (*limit > 0 && *limit < 8)) {
        return wrong_value("a count from 8, or 0 for none");
      }
      options.process_limit = static_cast<int>(*limit);
    } else if (name == "--write-limit") {
      // Unlike the memory and process limits, this one has no 0 for none.
      const auto limit = whole_number(value, 1, 1LL << 20);
      if (!limit) return wrong_value("a number of MiB from 1");
      options.write_mb = static_cast<std::uint64_t>(*limit);
    } else if (name == "-j" || name == "--jobs") {
      // Zero is refused here because main.cpp reads a count not above 0 as the number of available
      // processors.
      const auto jobs = whole_number(value, 1, 4096);
      if (!jobs) return wrong_value("a count from 1 to 4096");
      options.jobs = static_cast<int>(*jobs);
    } else if (name == "--sandbox") {
      const auto mode = sandbox_mode(value);
      if (!mode) return wrong_value("auto, on or off");
      options.sandbox = *mode;
    } else if (name == "--max-time-limits") {
      const auto count = whole_number(value, 0, 1000000);
      if (!count) return wrong_value("a count from 0 to 1000000");
      options.max_time_limits = static_cast<int>(*count);
    } else if (name == "--cases-shown") {
      const auto count = whole_number(value, 0, 1000000);
      if (!count) return wrong_value("a count from 0 to 1000000");
      options.cases_shown = static_cast<int>(*count);
    } else if (name == "--name") {
      // An empty name would make main.cpp fall back to the folder's name.
      if (value.empty()) return wrong_value("a name");
      options.name = std::string(value);
    } else if (name == "--gradescope-visibility") {
      if (value != "visible" && value != "hidden" && value != "after_due_date" &&
          value != "after_published") {
        return wrong_value("visible, hidden, after_due_date or after_published");
      }
      options.gradescope_visibility = std::string(value);
    } else if (name == "--json") {
      options.json = std::string(value);
    } else if (name == "--junit") {
      options.junit = std::string(value);
    } else {
      options.gradescope = std::string(value);
    }
  }
  // Also reached when "--" is the last word, since the index was moved past it.
  if (i >= arguments.size()) return fail("no COMMAND to judge");
  // Copies the words, so the command does not depend on the views passed in.
  options.command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  return parsed;
}

}  // namespace pascals::judge
