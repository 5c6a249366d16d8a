#include "judge/verdict.h"

#include <cstring>
#include <sstream>
#include <string>

#include "judge/escape.h"

namespace pascals::judge {

using comparison::Difference;
using comparison::Verdict;
namespace {

// The bytes of each line shown; the explanation has already pointed at the place they differ.
constexpr std::size_t shown_line_bytes = 300;

// Where the first difference is and the two lines, when there is one.
void describe_difference(std::ostringstream& text, const Difference& difference) {
  if (!difference.found()) return;
  text << shown_lines(difference.explanation) << "\n";
  text << "output line " << difference.output_line;
  if (difference.listing_line >= 0) text << " (listing line " << difference.listing_line << ")";
  text << "\nexpected: " << quoted(difference.expected, shown_line_bytes)
       << "\nreceived: " << quoted(difference.received, shown_line_bytes);
}

}  // namespace

Verdict verdict_of(const ProgramRun& run, const Difference& difference, int expected_status) {
  if (run.end != RunEnd::output_limit && !run.limit_passed.empty()) return Verdict::run_error;
  switch (run.end) {
    case RunEnd::output_limit:
      return Verdict::output_limit;
    case RunEnd::time_limit:
      return Verdict::time_limit;
    case RunEnd::signaled:
    case RunEnd::not_started:
      return Verdict::run_error;
    case RunEnd::exited:
      break;
  }
  if (difference.found()) return Verdict::wrong_answer;
  if (run.status != expected_status) return Verdict::wrong_status;
  return Verdict::accepted;
}

std::string explanation_of(Verdict verdict, const ProgramRun& run, const Difference& difference,
                           int expected_status, double seconds_allowed) {
  std::ostringstream text;
  switch (verdict) {
    case Verdict::accepted:
      return {};
    case Verdict::wrong_answer:
      describe_difference(text, difference);
      break;
    case Verdict::wrong_status:
      text << "the output is right, but the exit status is " << run.status << ", not "
           << expected_status;
      break;
    case Verdict::time_limit:
      text << "still running after " << seconds_allowed << " s, killed; " << run.waiting;
      break;
    case Verdict::output_limit:
      text << "its output passed the limit of " << run.output.size() - 1 << " bytes";
      if (difference.found()) text << "\nthe first difference before it:\n";
      describe_difference(text, difference);
      break;
    case Verdict::run_error:
      if (run.end == RunEnd::not_started) {
        text << "it could not be started: " << std::strerror(run.start_error);
        break;
      }
      if (!run.limit_passed.empty()) {
        text << "it passed " << run.limit_passed << "; ";
      }
      if (run.end == RunEnd::signaled) {
        text << "killed by " << signal_name(run.signal);
      } else if (run.end == RunEnd::time_limit) {
        text << "still running after " << seconds_allowed << " s, killed";
      } else {
        text << "it ended with exit status " << run.status;
      }
      if (run.signal_as_status) {
        text << " (the sandbox gave it as exit status " << run.status << ")";
      }
      text << "; its output "
           << (difference.found() ? "differed before it:\n" : "was right up to there");
      describe_difference(text, difference);
      break;
    case Verdict::skipped:
      text << "not run: the program met the time limit too often";
      break;
  }
  if (!run.errors.empty()) {
    const std::string first = run.errors.substr(0, run.errors.find('\n'));
    text << "\nits standard error began: " << quoted(first, 200);
  }
  return text.str();
}

}  // namespace pascals::judge
