#include "judge/pool.h"

#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "judge/interruption.h"
#include "judge/leftovers.h"

namespace pascals::judge {

using cases::Case;
using comparison::Verdict;

void run_each(std::size_t count, int jobs, const std::function<void(std::size_t, Worker&)>& task) {
  std::atomic<std::size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  const auto work = [&](int index_of_worker) {
    // The run's waits of tens of microseconds stay that short: the default slack of 50 would
    // lengthen each.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Worker worker{.index = index_of_worker, .group = {}, .groups_made = 0};
    for (std::size_t index = next++; index < count && interruption() == 0; index = next++) {
      try {
        task(index, worker);
      } catch (...) {
        end_worker(worker);
        // The first failure ends the work; the others stop taking more.
        const std::lock_guard<std::mutex> lock(failing);
        if (!failure) failure = std::current_exception();
        next = count;
        return;
      }
    }
    end_worker(worker);
  };
  const auto workers = static_cast<std::size_t>(
      std::clamp<long long>(jobs, 1, static_cast<long long>(std::max<std::size_t>(count, 1))));
  // The work runs in threads of its own; this one reaps what their runs leave until the last
  // of them is done.
  const Reaping reaping = start_reaping();
  std::atomic<std::size_t> working{workers};
  const auto work_then_leave = [&](int index_of_worker) {
    work(index_of_worker);
    if (--working == 0) stop_reaping(reaping);
  };
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    // Where the system gives fewer threads than asked for, the ones it gave do the work.
    try {
      threads.emplace_back(work_then_leave, static_cast<int>(i));
    } catch (const std::system_error&) {
      if (working.fetch_sub(workers - i) == workers - i) stop_reaping(reaping);
      break;
    }
  }
  // With no thread at all, the reaping was stopped above and only takes what is left.
  if (threads.empty()) work(0);
  reap_until_stopped(reaping);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

std::vector<CaseResult> judge_all(std::span<const Case> cases, const JudgeSettings& settings,
                                  int jobs, int max_time_limits, Progress& progress) {
  std::vector<CaseResult> results(cases.size());
  std::mutex reporting;
  // Counted as each case ends; read before each starts. Cases already running when the bound
  // is met still end as they do.
  std::atomic<int> time_limits{0};
  run_each(cases.size(), jobs, [&](std::size_t index, Worker& worker) {
    const int met = time_limits.load(std::memory_order_relaxed);
    if (max_time_limits > 0 && met >= max_time_limits) {
      results[index] = skipped_case(cases[index], met);
    } else {
      results[index] = judge_case(cases[index], settings, worker);
      if (results[index].verdict == Verdict::time_limit) {
        time_limits.fetch_add(1, std::memory_order_relaxed);
      }
    }
    const std::lock_guard<std::mutex> lock(reporting);
    progress_step(progress, results[index].verdict != Verdict::accepted);
  });
  return results;
}

int available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace pascals::judge
