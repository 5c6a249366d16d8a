#include "course/judge_class.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "comparison/byte_text.h"
#include "course/build.h"
#include "judge/command_path.h"
#include "judge/faults_found.h"
#include "judge/interruption.h"
#include "judge/judge_case.h"
#include "judge/leftovers.h"
#include "judge/run_program.h"

namespace pascals::course {

namespace {

using comparison::Verdict;
using judge::CaseResult;

// Builds kept ahead of the cases: one being judged and one ready, so that no worker waits for a
// build while another submission's cases are there to take.
constexpr std::size_t builds_ahead = 2;

enum class Stage : std::uint8_t { waiting, building, judging, done };

struct InFlight {
  Stage stage = Stage::waiting;
  JudgedSubmission judged;
  judge::JudgeSettings settings;
  std::string built_folder;
  std::size_t next_case = 0;
  std::size_t cases_done = 0;
  std::size_t running = 0;  // cases being run now
  int time_limits = 0;
  std::chrono::steady_clock::time_point started;  // its build's start
};

// Whether another case of `flight` may start: any number until one of its cases meets the time
// limit, as the judge alone runs them; from then on no more at once than the time limits it has
// left, so that a program that hangs costs few more than max_time_limits of them, whatever the
// number of workers; the other workers take other submissions' cases.
bool may_start(const InFlight& flight, std::size_t cases, int max_time_limits) {
  if (flight.stage != Stage::judging || flight.next_case >= cases) return false;
  if (max_time_limits <= 0 || flight.time_limits == 0 || flight.time_limits >= max_time_limits) {
    return true;
  }
  return flight.running < static_cast<std::size_t>(max_time_limits - flight.time_limits);
}

// The line at a terminal: "course: 12 of 120 submissions, 3400 of 30000 cases".
struct Progress {
  bool shown = false;
  std::size_t submissions = 0, submissions_done = 0;
  std::size_t cases = 0, cases_done = 0;
};

void show(const Progress& progress) {
  if (!progress.shown) return;
  std::fprintf(
      stderr, "\rcourse: %zu of %s, %zu of %s\x1b[K", progress.submissions_done,
      comparison::count_text(static_cast<long long>(progress.submissions), "submission").c_str(),
      progress.cases_done,
      comparison::count_text(static_cast<long long>(progress.cases), "case").c_str());
  std::fflush(stderr);
}

// The run command in the built folder: a program named with a slash is the build's, one without
// is looked up in PATH; an argument naming a file of the build becomes its absolute path.
std::vector<std::string> run_command(const Language& language, const std::string& folder) {
  std::vector<std::string> command = language.run;
  int error = 0;
  std::string& program = command.front();
  program = judge::command_path(
      program.find('/') == std::string::npos ? program : folder + "/" + program, error);
  for (std::size_t i = 1; i < command.size(); ++i) {
    struct stat status {};
    const std::string inside = folder + "/" + command[i];
    if (!command[i].starts_with('/') && ::stat(inside.c_str(), &status) == 0) command[i] = inside;
  }
  return command;
}

struct Pool {
  const Course& course;
  const std::vector<cases::Case>& cases;
  const std::vector<Submission>& submissions;
  const ClassSettings& settings;
  const std::function<void(std::size_t, JudgedSubmission&&)>& finished;
  std::vector<InFlight> flights;
  std::mutex lock;
  std::condition_variable changed;
  std::exception_ptr failure;
  Progress progress;
};

// Ends submission `index`: its judging handed on, its build's files removed.
void end_submission(Pool& pool, std::size_t index, std::unique_lock<std::mutex>& held) {
  InFlight& flight = pool.flights[index];
  flight.stage = Stage::done;
  ++pool.progress.submissions_done;
  show(pool.progress);
  JudgedSubmission judged = std::move(flight.judged);
  const std::string folder = std::move(flight.built_folder);
  held.unlock();
  // Its faults summed up as the judge sums them up, each shrunk once while the build is there.
  judge::Judging& judging = judged.judging;
  judging.name = pool.submissions[index].name;
  judging.max_time_limits = pool.course.limits.max_time_limits;
  judging.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - flight.started).count();
  judging.faults = judge::faults_found(pool.cases, judging.results);
  if (pool.settings.shrink && judged.built && judge::interruption() == 0) {
    judge::shrink_faults(judging.faults, pool.cases, flight.settings, 1);
  }
  release_sandbox(flight.settings.sandbox);
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  held.lock();
  pool.finished(index, std::move(judged));
  pool.changed.notify_all();
}

// Builds submission `index` unlocked, then readies its judging.
void build(Pool& pool, std::size_t index, int worker, std::unique_lock<std::mutex>& held) {
  InFlight& flight = pool.flights[index];
  const Submission& submission = pool.submissions[index];
  flight.started = std::chrono::steady_clock::now();
  held.unlock();
  const Language* const language = language_of(pool.course, submission.folder);
  Built built;
  std::string folder = pool.settings.work_folder + "/" + std::to_string(index);
  judge::JudgeSettings settings;
  if (language == nullptr) {
    built.output = "no language of the course fits: none of its files is there";
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    built = build_submission(
        *language, submission.folder, folder, pool.course.build_limits,
        {.sandbox = pool.settings.sandbox, .groups = pool.settings.groups, .worker = worker});
    if (built.built) {
      const RunLimits& limits = pool.course.limits;
      settings.command = run_command(*language, folder);
      settings.seconds = limits.seconds;
      settings.memory_bytes = limits.memory_mb << 20;
      settings.processes = limits.processes;
      settings.standard_error_allowed = limits.allow_standard_error;
      settings.groups = *pool.settings.groups;
      if (settings.command.front().empty()) {
        built.built = false;
        built.output =
            "the run command's program " + language->run.front() + " is not there after the build";
      } else {
        settings.sandbox =
            judge::choose_sandbox(pool.settings.sandbox, settings.command, limits.write_mb << 20);
      }
    }
  }
  held.lock();
  // A build the interruption ended is no result: the submission is built again next time.
  if (judge::interruption() != 0) return;
  flight.judged.built = built.built;
  flight.judged.language = language != nullptr ? language->name : "";
  flight.judged.build_output = built.output;
  flight.built_folder = folder;
  if (!built.built || pool.cases.empty()) {
    pool.progress.cases_done += pool.cases.size();
    end_submission(pool, index, held);
    return;
  }
  flight.settings = std::move(settings);
  flight.judged.judging.sandbox = flight.settings.sandbox.shown;
  flight.judged.judging.bounds = judge::bounds_shown(flight.settings);
  flight.judged.judging.results.resize(pool.cases.size());
  flight.stage = Stage::judging;
  pool.changed.notify_all();
}

void judge_one(Pool& pool, std::size_t index, std::size_t case_index, judge::Worker& worker,
               std::unique_lock<std::mutex>& held) {
  InFlight& flight = pool.flights[index];
  const cases::Case& c = pool.cases[case_index];
  const int limit = pool.course.limits.max_time_limits;
  CaseResult result;
  if (limit > 0 && flight.time_limits >= limit) {
    result = judge::skipped_case(c, flight.time_limits);
  } else {
    ++flight.running;
    held.unlock();
    try {
      result = judge::judge_case(c, flight.settings, worker);
    } catch (...) {
      held.lock();
      --flight.running;
      throw;
    }
    held.lock();
    --flight.running;
    // Nor is a case it ended: the submission is never whole, so not kept.
    if (judge::interruption() != 0) return;
    if (result.verdict == Verdict::time_limit) ++flight.time_limits;
  }
  flight.judged.judging.results[case_index] = std::move(result);
  ++pool.progress.cases_done;
  show(pool.progress);
  if (++flight.cases_done == pool.cases.size()) end_submission(pool, index, held);
}

void work(Pool& pool, int index_of_worker) {
  judge::Worker worker{.index = index_of_worker, .group = {}, .groups_made = 0};
  std::unique_lock<std::mutex> held(pool.lock);
  while (!pool.failure && judge::interruption() == 0) {
    std::size_t ahead = 0;
    std::size_t waiting = pool.flights.size();
    std::size_t judging = pool.flights.size();
    bool busy = false;
    for (std::size_t i = 0; i < pool.flights.size(); ++i) {
      const InFlight& flight = pool.flights[i];
      const bool untaken = may_start(flight, pool.cases.size(), pool.course.limits.max_time_limits);
      if (flight.stage == Stage::building || untaken) ++ahead;
      if (flight.stage == Stage::waiting && waiting == pool.flights.size()) waiting = i;
      if (untaken && judging == pool.flights.size()) judging = i;
      busy = busy || flight.stage == Stage::building || flight.stage == Stage::judging;
      if (flight.stage == Stage::judging && flight.next_case < pool.cases.size() && !untaken) {
        ++ahead;  // held back for its time limits: it still has work coming
      }
    }
    try {
      if (waiting < pool.flights.size() &&
          (ahead < builds_ahead || judging == pool.flights.size())) {
        pool.flights[waiting].stage = Stage::building;
        build(pool, waiting, index_of_worker, held);
      } else if (judging < pool.flights.size()) {
        judge_one(pool, judging, pool.flights[judging].next_case++, worker, held);
      } else if (busy) {
        pool.changed.wait_for(held, std::chrono::milliseconds(100));
      } else {
        break;
      }
    } catch (...) {
      if (!held.owns_lock()) held.lock();
      if (!pool.failure) pool.failure = std::current_exception();
      pool.changed.notify_all();
    }
  }
  pool.changed.notify_all();
  held.unlock();
  judge::end_worker(worker);
}

}  // namespace

void judge_class(const Course& course, const std::vector<cases::Case>& cases,
                 const std::vector<Submission>& submissions, const ClassSettings& settings,
                 const std::function<void(std::size_t, JudgedSubmission&&)>& finished) {
  Pool pool{.course = course,
            .cases = cases,
            .submissions = submissions,
            .settings = settings,
            .finished = finished,
            .flights = std::vector<InFlight>(submissions.size()),
            .lock = {},
            .changed = {},
            .failure = {},
            .progress = {.shown = ::isatty(STDERR_FILENO) == 1,
                         .submissions = submissions.size(),
                         .submissions_done = 0,
                         .cases = submissions.size() * cases.size(),
                         .cases_done = 0}};
  const auto workers = static_cast<std::size_t>(std::max(1, settings.jobs));
  const judge::Reaping reaping = judge::start_reaping();
  std::atomic<std::size_t> working{workers};
  const auto work_then_leave = [&](int index_of_worker) {
    work(pool, index_of_worker);
    if (--working == 0) judge::stop_reaping(reaping);
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      threads.emplace_back(work_then_leave, static_cast<int>(i));
    } catch (const std::system_error&) {
      if (working.fetch_sub(workers - i) == workers - i) judge::stop_reaping(reaping);
      break;
    }
  }
  if (threads.empty()) work(pool, 0);
  judge::reap_until_stopped(reaping);
  for (std::thread& thread : threads) thread.join();
  if (pool.progress.shown) std::fprintf(stderr, "\r\x1b[K");
  if (pool.failure) std::rethrow_exception(pool.failure);
}

}  // namespace pascals::course
