/*
 * Turns one finished run and its comparison into a verdict, then into text for people. verdict_of
 * ranks the ways a run can fail; explanation_of takes that verdict as given and picks its wording
 * by it, without working it out again. Both therefore need the same run and expected status, and
 * the differences must agree with the `differs` flag. Nothing is kept between calls.
 */
#include "judge/verdict.h"

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "judge/escape.h"

namespace pascals::judge {

using comparison::Difference;
using comparison::Fault;
using comparison::Verdict;
namespace {

// The bytes of each line shown; the explanation has already pointed at the place they differ.
constexpr std::size_t shown_line_bytes = 300;

// A case's differences of one fault shown at most; the reports' records hold every one.
constexpr int shown_of_each_fault = 3;

// Shows the first few differences of each fault in the order given and counts the rest: five of
// one fault and one of another give four entries, then "(2 more of ...)". An empty list adds
// nothing, so callers need no check of their own.
void describe_differences(std::ostringstream& text, const std::vector<Difference>& differences) {
  std::map<Fault, int> of_fault;
  const char* separator = "";
  for (const Difference& difference : differences) {
    // The count rises for skipped differences too; the closing summary is worked out from it.
    if (++of_fault[difference.fault] > shown_of_each_fault) continue;
    text << separator << difference_shown(difference);
    separator = "\n";
  }
  std::string more;
  for (const auto& [fault, count] : of_fault) {
    if (count <= shown_of_each_fault) continue;
    more += (more.empty() ? "" : ", ") + std::to_string(count - shown_of_each_fault) + " more of " +
            std::string(comparison::fault_name(fault));
  }
  if (!more.empty()) text << "\n(" << more << ")";
}

bool has_fault(const std::vector<Fault>& faults, Fault fault) {
  for (const Fault f : faults) {
    if (f == fault) return true;
  }
  return false;
}

}  // namespace

std::string difference_shown(const Difference& difference) {
  std::ostringstream text;
  text << "[" << comparison::fault_name(difference.fault) << "] "
       << shown_lines(difference.explanation);
  // A fault of the dialogue around the listing has no output lines of its own to show.
  if (difference.output_line <= 0 && difference.expected.empty() && difference.received.empty()) {
    return text.str();
  }
  // An output line counts only above 0, but a listing line may be 0, so only a negative one means
  // there is none.
  if (difference.output_line > 0) {
    text << "\noutput line " << difference.output_line;
    if (difference.listing_line >= 0) text << " (listing line " << difference.listing_line << ")";
  }
  // A dialogue difference with both lines empty gets its place alone. For the other kinds an empty
  // line is still quoted, since it can be what differs.
  if (difference.kind != comparison::LineKind::dialogue || !difference.expected.empty() ||
      !difference.received.empty()) {
    text << "\nexpected: " << quoted(difference.expected, shown_line_bytes)
         << "\nreceived: " << quoted(difference.received, shown_line_bytes);
  }
  return text.str();
}

// Joins the names in the order given, repeats included; no faults give an empty string.
std::string fault_names(const std::vector<Fault>& faults) {
  std::string names;
  for (const Fault fault : faults) {
    if (!names.empty()) names += ", ";
    names += comparison::fault_name(fault);
  }
  return names;
}

Verdict verdict_of(const ProgramRun& run, bool differs, int expected_status) {
  // A passed bound outranks how the run ended: a run stopped at the time limit that also passed a
  // bound is a run error, while one stopped for its output stays output_limit.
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
  // Only a run that exited by itself gets here. The output is judged before the status, so
  // wrong_status implies right output, which its explanation says outright.
  if (differs) return Verdict::wrong_answer;
  if (run.status != expected_status) return Verdict::wrong_status;
  return Verdict::accepted;
}

std::string explanation_of(Verdict verdict, const ProgramRun& run,
                           const std::vector<Difference>& differences,
                           const std::vector<Fault>& faults, int expected_status,
                           double seconds_allowed) {
  std::ostringstream text;
  if (verdict != Verdict::accepted && !faults.empty()) {
    text << "faults: " << fault_names(faults) << "\n";
  }
  switch (verdict) {
    case Verdict::accepted:
      return {};
    case Verdict::wrong_answer:
      describe_differences(text, differences);
      break;
    case Verdict::wrong_status:
      text << "the output is right, but the exit status is " << run.status << ", not "
           << expected_status;
      break;
    case Verdict::time_limit:
      text << "still running after " << seconds_allowed << " s, killed; " << run.waiting;
      if (!differences.empty()) text << "\n";
      describe_differences(text, differences);
      break;
    case Verdict::output_limit:
      // The output held is taken to be the limit and one byte more: 1001 bytes held are reported
      // as a limit of 1000. It must not be empty here, the size being unsigned.
      text << "its output passed the limit of " << run.output.size() - 1 << " bytes";
      if (!differences.empty()) text << "\nthe differences before it:\n";
      describe_differences(text, differences);
      break;
    case Verdict::run_error:
      // Without a start there is no ending or output to tell of, so the rest of this case is left
      // out.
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
        // Reached only when a bound was passed as well; otherwise verdict_of gives time_limit.
        text << "still running after " << seconds_allowed << " s, killed";
      } else {
        text << "it ended with exit status " << run.status;
      }
      // Here the signal and the status are both set: signal 11 comes with status 139, 128 + 11.
      if (run.signal_as_status) {
        text << " (the sandbox gave it as exit status " << run.status << ")";
      }
      text << "; its output "
           << (differences.empty() ? "was right up to there" : "differed before it:\n");
      describe_differences(text, differences);
      break;
    case Verdict::skipped:
      text << "not run";
      break;
  }
  // Shown here when writing there is no fault, and so not among the differences.
  if (!run.errors.empty() && !has_fault(faults, Fault::standard_error)) {
    // Without a line feed, find gives npos and substr takes the whole text.
    const std::string first = run.errors.substr(0, run.errors.find('\n'));
    text << "\nits standard error began: " << quoted(first, 200);
  }
  return text.str();
}

}  // namespace pascals::judge
