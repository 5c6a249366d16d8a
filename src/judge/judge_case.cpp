#include "judge/judge_case.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "cases/shrink.h"
#include "judge/case_folder.h"
#include "judge/run_program.h"
#include "judge/verdict.h"

namespace pascals::judge {

using cases::Case;
using cases::CaseSetup;
using cases::prepare_case_folder;
using cases::shrink;
using cases::ShrinkBudget;
using comparison::compare;
using comparison::Difference;
using comparison::expect_listing;
using comparison::expect_report;
using comparison::Expectation;
using comparison::Verdict;

namespace {

constexpr std::size_t output_room = std::size_t{64} * 1024;

Expectation expectation_for(const Case& c) {
  return c.setup == CaseSetup::source_file ? expect_listing(c.source)
                                           : expect_report(c.report_number);
}

// What the program gets typed: the name, Enter, and the Enter the closing text waits for; after
// an empty name, the source, which the program then reads from standard input to its end.
std::string dialogue_for(const Case& c) {
  if (c.setup == CaseSetup::source_file && c.typed_name.empty()) return "\r\n" + c.source;
  return c.typed_name + "\r\n" + "\r\n";
}

// A source typed after an empty name ends where standard input does.
InputEnd input_end_for(const Case& c) {
  return c.setup == CaseSetup::source_file && c.typed_name.empty() ? InputEnd::closed
                                                                   : InputEnd::stays_open;
}

struct Judged {
  ProgramRun run;
  Difference difference;
  Verdict verdict = Verdict::accepted;
};

// The worker's cgroup, made when it has none; null where none can be had.
CaseGroup* worker_group(const JudgeSettings& settings, Worker& worker) {
  if (settings.groups.kind == GroupKind::none) return nullptr;
  if (worker.group.memory_folder.empty()) {
    worker.group = make_case_group(
        settings.groups,
        "worker-" + std::to_string(worker.index) + "-" + std::to_string(worker.groups_made++),
        {.memory_bytes = settings.memory_bytes, .processes = settings.processes});
  }
  return &worker.group;
}

// One run of `c` in a fresh folder, by worker `worker`, compared with `expected`.
Judged run_case(const Case& c, const Expectation& expected, const JudgeSettings& settings,
                Worker& worker) {
  RunLimits limits{
      .seconds = settings.seconds,
      .output_bytes = settings.output_limit.value_or(4 * expected.output.size() + output_room),
      .memory_bytes = settings.memory_bytes,
      .processes = settings.processes,
      .write_bytes = settings.sandbox.write_bytes};
  CaseGroup* const group = worker_group(settings, worker);
  Judged judged;
  if (settings.sandbox.used) {
    judged.run = run_program(launch_inside(settings.sandbox, settings.command, c, worker.index),
                             dialogue_for(c), limits, group, input_end_for(c));
  } else {
    const CaseFolder folder;
    prepare_case_folder(c, folder.path());
    judged.run = run_program(launch_outside(settings.command, folder.path()), dialogue_for(c),
                             limits, group, input_end_for(c));
  }
  if (judged.run.end != RunEnd::not_started) {
    comparison::Comparison found = compare(c.source, expected, judged.run.output);
    if (found.found()) judged.difference = std::move(found.differences.front());
  }
  judged.verdict = verdict_of(judged.run, judged.difference, expected.status);
  return judged;
}

// The smallest source that still fails as `failed` did: the same verdict, the first difference
// on the same kind of line.
// No run outlasts the seconds the budget has left.
std::string shrunk_source(const Case& c, const Judged& failed, const JudgeSettings& settings,
                          Worker& worker) {
  const auto start = std::chrono::steady_clock::now();
  const auto fails_the_same = [&](std::string_view source) {
    Case candidate = c;
    candidate.source = std::string(source);
    JudgeSettings limited = settings;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    limited.seconds = std::min(settings.seconds, std::max(shrink_seconds - spent, 0.001));
    const Judged judged = run_case(candidate, expect_listing(candidate.source), limited, worker);
    return judged.verdict == failed.verdict && judged.difference.kind == failed.difference.kind;
  };
  return shrink(c.source, fails_the_same,
                ShrinkBudget{.runs = shrink_runs, .seconds = shrink_seconds})
      .source;
}

}  // namespace

CaseResult judge_case(const Case& c, const JudgeSettings& settings, Worker& worker) {
  const Expectation expected = expectation_for(c);
  const Judged judged = run_case(c, expected, settings, worker);
  CaseResult result{.name = c.name,
                    .verdict = judged.verdict,
                    .expected_status = expected.status,
                    .status = judged.run.end == RunEnd::exited ? judged.run.status : -1,
                    .signal = judged.run.signal,
                    .seconds = judged.run.seconds,
                    .difference = judged.difference,
                    .explanation = explanation_of(judged.verdict, judged.run, judged.difference,
                                                  expected.status, settings.seconds),
                    .shrunk = std::nullopt};
  if (settings.shrink && judged.verdict != Verdict::accepted && c.setup == CaseSetup::source_file &&
      !c.source.empty()) {
    result.shrunk = shrunk_source(c, judged, settings, worker);
  }
  return result;
}

void end_worker(Worker& worker) {
  end_case_group(worker.group);
}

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
