/*
 * Runs the program on one case and turns the run into a result. judge_case derives what is
 * expected, run_case runs and compares, and the faults and the explanation are both drawn from the
 * differences it leaves. shrink_for_fault sends smaller sources through the same run_case, so they
 * are judged by the same rules. A Worker carries its cgroup from run to run: worker_group makes it
 * at first need and end_worker ends it, so one Worker serves one run at a time.
 */
#include "judge/judge_case.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "cases/shrink.h"
#include "comparison/byte_text.h"
#include "judge/case_folder.h"
#include "judge/escape.h"
#include "judge/run_program.h"
#include "judge/verdict.h"

namespace pascals::judge {

using cases::Case;
using cases::CaseSetup;
using cases::prepare_case_folder;
using cases::shrink;
using cases::ShrinkBudget;
using comparison::compare;
using comparison::Comparison;
using comparison::Difference;
using comparison::expect_listing;
using comparison::expect_report;
using comparison::Expectation;
using comparison::ExpectedForm;
using comparison::Fault;
using comparison::LineKind;
using comparison::Verdict;

namespace {

// Added to the derived output limit, so that a case expecting no output still allows 65,536 bytes.
constexpr std::size_t output_room = std::size_t{64} * 1024;
// Matched byte for byte, the leading space included, in the output and by the dialogue. The
// explanations below spell it out again, so a change here needs one there.
constexpr std::string_view closing_text = " Source completed";
// The bytes of standard error's first line shown.
constexpr std::size_t shown_error_bytes = 200;

// Every setup other than source_file expects the report of its number and no listing.
Expectation expectation_for(const Case& c) {
  return c.setup == CaseSetup::source_file ? expect_listing(c.source)
                                           : expect_report(c.report_number);
}

// What the program gets typed: the name and Enter, then the source or, once it has written the
// closing text and waits, the final Enter.
Dialogue dialogue_for(const Case& c) {
  const bool typed_source = cases::source_typed(c);
  return {.typed = cases::typed_at_prompt(c),
          .then_end = typed_source,
          .closing = typed_source ? std::string_view() : closing_text};
}

// The output line, from 1, that holds `text` first; 0 for none.
int line_holding(std::string_view output, std::string_view text) {
  const std::size_t at = output.find(text);
  if (at == std::string_view::npos) return 0;
  return 1 + static_cast<int>(std::count(output.begin(), output.begin() + at, '\n'));
}

// The faults of the dialogue around the listing, after the output's own differences.
void add_dialogue_differences(Comparison& comparison, const Case& c, const Expectation& expected,
                              const ProgramRun& run, bool standard_error_allowed) {
  // The final Enter is judged only where it was due: a listing whose source was not typed, a
  // program that exited by itself, and a closing text that was written. Without the last test, a
  // program that stopped halfway would also be blamed for the Enter.
  const int closing_line = line_holding(run.output, closing_text);
  if (expected.form == ExpectedForm::listing && !cases::source_typed(c) &&
      run.end == RunEnd::exited && run.final_enter != FinalEnter::read && closing_line > 0) {
    Difference difference;
    difference.kind = LineKind::dialogue;
    difference.fault = Fault::final_enter;
    difference.output_line = closing_line;
    difference.explanation =
        run.final_enter == FinalEnter::not_typed
            ? "it ended after \" Source completed\" without waiting for Enter: it never waited "
              "to read, so the final Enter was never typed"
            : "it ended after \" Source completed\" without reading the Enter typed after it";
    comparison.differences.push_back(std::move(difference));
  }
  if (!standard_error_allowed && !run.errors.empty()) {
    Difference difference;
    difference.kind = LineKind::dialogue;
    difference.fault = Fault::standard_error;
    // With no line feed the whole text is taken, and a CR before the line feed is dropped:
    // "oops\r\n" gives "oops".
    difference.received = run.errors.substr(0, run.errors.find('\n'));
    if (difference.received.ends_with('\r')) difference.received.pop_back();
    difference.explanation =
        "it wrote " + comparison::count_text(static_cast<long long>(run.errors.size()), "byte") +
        (run.errors.size() >= kept_standard_error ? " or more" : "") +
        " to standard error, where nothing is written; the first line: " +
        quoted(difference.received, shown_error_bytes);
    comparison.differences.push_back(std::move(difference));
  }
  // Only a program that exited has a status to compare; one ended by a signal or a limit gets no
  // exit_status fault.
  if (run.end == RunEnd::exited && run.status != expected.status) {
    Difference difference;
    difference.kind = LineKind::dialogue;
    difference.fault = Fault::exit_status;
    difference.explanation = "it ended with exit status " + std::to_string(run.status) + ", not " +
                             std::to_string(expected.status);
    comparison.differences.push_back(std::move(difference));
  }
}

// Whether the output or the dialogue differs: the exit status alone is a wrong status.
bool output_differs(const Comparison& comparison) {
  return std::any_of(comparison.differences.begin(), comparison.differences.end(),
                     [](const Difference& d) { return d.fault != Fault::exit_status; });
}

// Lists each fault once, in the order first met. faults_found adds one case for each entry, so a
// repeated fault would count the same case twice.
std::vector<Fault> faults_of(const Comparison& comparison) {
  std::vector<Fault> faults;
  for (const Difference& difference : comparison.differences) {
    if (std::find(faults.begin(), faults.end(), difference.fault) == faults.end()) {
      faults.push_back(difference.fault);
    }
  }
  return faults;
}

// `comparison` stays empty when the program did not start, and can hold only dialogue differences
// when the time limit ended it.
struct Judged {
  ProgramRun run;
  Comparison comparison;
  Verdict verdict = Verdict::accepted;
};

// The worker's cgroup, made when it has none; null where none can be had.
CaseGroup* worker_group(const JudgeSettings& settings, Worker& worker) {
  // An empty memory_folder marks a worker without a group. The counter gives each group a new
  // name: worker 2 with groups_made at 3 makes "worker-2-3", then "worker-2-4". The limits are set
  // only when the group is made, so later runs by this worker keep them. A failure to make the
  // group is thrown to the caller.
  if (settings.groups.kind == GroupKind::none) return nullptr;
  if (worker.group.memory_folder.empty()) {
    worker.group = make_case_group(
        settings.groups,
        "worker-" + std::to_string(worker.index) + "-" + std::to_string(worker.groups_made++),
        {.memory_bytes = settings.memory_bytes, .processes = settings.processes});
  }
  return &worker.group;
}

// One run of `c` in a fresh folder, by worker `worker`, compared with `expected`. A run killed
// at the time limit is not compared: what it had written is cut short.
Judged run_case(const Case& c, const Expectation& expected, const JudgeSettings& settings,
                Worker& worker) {
  // Without a set output limit, one is derived from the expected output: 1,000 bytes expected
  // allow 4 * 1,000 + 65,536 = 69,536.
  RunLimits limits{
      .seconds = settings.seconds,
      .output_bytes = settings.output_limit.value_or(4 * expected.output.size() + output_room),
      .memory_bytes = settings.memory_bytes,
      .processes = settings.processes,
      .write_bytes = settings.sandbox.write_bytes};
  CaseGroup* const group = worker_group(settings, worker);
  const Dialogue dialogue = dialogue_for(c);
  Judged judged;
  if (settings.sandbox.used) {
    judged.run = run_program(launch_inside(settings.sandbox, settings.command, c, worker.index),
                             dialogue, limits, group);
  } else {
    const CaseFolder folder;
    prepare_case_folder(c, folder.path());
    judged.run =
        run_program(launch_outside(settings.command, folder.path()), dialogue, limits, group);
  }
  // compare replaces the whole comparison, so it must come before the dialogue's differences are
  // appended. These are added after a time limit too, but then only standard error can give one,
  // as the others need a program that exited.
  if (judged.run.end != RunEnd::not_started && judged.run.end != RunEnd::time_limit) {
    judged.comparison = compare(c.source, expected, judged.run.output);
  }
  if (judged.run.end != RunEnd::not_started) {
    add_dialogue_differences(judged.comparison, c, expected, judged.run,
                             settings.standard_error_allowed);
  }
  judged.verdict = verdict_of(judged.run, output_differs(judged.comparison), expected.status);
  return judged;
}

}  // namespace

CaseResult judge_case(const Case& c, const JudgeSettings& settings, Worker& worker) {
  const Expectation expected = expectation_for(c);
  Judged judged = run_case(c, expected, settings, worker);
  // The faults and the explanation are taken while the comparison is still whole; the return below
  // moves it out.
  std::vector<Fault> faults = faults_of(judged.comparison);
  std::string explanation =
      explanation_of(judged.verdict, judged.run, judged.comparison.differences, faults,
                     expected.status, settings.seconds);
  return {.name = c.name,
          .verdict = judged.verdict,
          .expected_status = expected.status,
          .status = judged.run.end == RunEnd::exited ? judged.run.status : -1,
          .signal = judged.run.signal,
          .seconds = judged.run.seconds,
          .comparison = std::move(judged.comparison),
          .faults = std::move(faults),
          .explanation = std::move(explanation),
          .source_bytes = c.source.size()};
}

// The result has no faults, so faults_found counts nothing for it, yet it can hold the case's
// place in the results, which are matched to the cases by position.
CaseResult skipped_case(const Case& c, int time_limits) {
  CaseResult result;
  result.name = c.name;
  result.verdict = Verdict::skipped;
  result.expected_status = c.setup == CaseSetup::source_file ? 0 : c.report_number;
  result.explanation = "not run: the program had met the time limit on " +
                       comparison::count_text(time_limits, "case") + " (--max-time-limits)";
  result.source_bytes = c.source.size();
  return result;
}

// No run outlasts the seconds the budget has left.
std::string shrink_for_fault(const Case& c, Fault fault, const JudgeSettings& settings,
                             Worker& worker) {
  const auto start = std::chrono::steady_clock::now();
  // The expectation is worked out anew for each candidate, since the listing follows from the
  // source. Other faults may come or go; only `fault` has to remain. A candidate whose program
  // does not start has no differences and so does not show it.
  const auto shows_fault = [&](std::string_view source) {
    Case candidate = c;
    candidate.source = std::string(source);
    JudgeSettings limited = settings;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // With a limit of 10 s and 4 s of the budget left, the run gets 4 s; once the budget is spent,
    // 0.001 s keeps the limit above zero.
    limited.seconds = std::min(settings.seconds, std::max(shrink_seconds - spent, 0.001));
    const Judged judged = run_case(candidate, expectation_for(candidate), limited, worker);
    const auto& differences = judged.comparison.differences;
    return std::any_of(differences.begin(), differences.end(),
                       [fault](const Difference& d) { return d.fault == fault; });
  };
  return shrink(c.source, shows_fault, ShrinkBudget{.runs = shrink_runs, .seconds = shrink_seconds})
      .source;
}

// Belongs after the worker's last run: a removed group leaves memory_folder empty, so a further
// run would make another group.
void end_worker(Worker& worker) {
  end_case_group(worker.group);
}
// Tells the bounds by their real reach. Memory holds for a whole case only in a cgroup, otherwise
// for each process. A process bound needs a cgroup or a user of its own, and without either the
// text says there is none, even when a number was set. With cgroup v2 and 64 processes it reads
// "64 processes for each case (cgroup v2)".
std::string bounds_shown(const JudgeSettings& settings) {
  const bool in_group = settings.groups.kind != GroupKind::none;
  const std::string group = settings.groups.kind == GroupKind::v2 ? " (cgroup v2)"
                            : in_group                            ? " (cgroup v1)"
                                                                  : "";
  std::string text = "memory ";
  text += settings.memory_bytes == 0
              ? "none"
              : mebibytes(settings.memory_bytes) + " for each " +
                    (in_group ? "case" + group : std::string("process (no cgroup)"));
  text += ", ";
  if (settings.processes == 0) {
    text += "processes: none";
  } else if (in_group) {
    text += std::to_string(settings.processes) + " processes for each case" + group;
  } else if (settings.sandbox.own_users) {
    text += std::to_string(settings.processes) + " processes for each case (a user of its own)";
  } else {
    text += "processes: no bound (no cgroup, no user of its own)";
  }
  text += ", " + mebibytes(settings.sandbox.write_bytes) + " written for each " +
          (settings.sandbox.used ? "case (its folder and /tmp)" : "file");
  return text;
}

}  // namespace pascals::judge
