#include "judge/pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "judge/interruption.h"

namespace pascals::judge {

using cases::Case;
using comparison::Verdict;

std::vector<CaseResult> judge_all(std::span<const Case> cases, const JudgeSettings& settings,
                                  int jobs, Progress& progress) {
  std::vector<CaseResult> results(cases.size());
  std::atomic<std::size_t> next{0};
  std::mutex reporting;
  std::exception_ptr failure;
  const auto work = [&](int index_of_worker) {
    Worker worker{.index = index_of_worker, .group = {}, .groups_made = 0};
    for (std::size_t index = next++; index < cases.size() && interruption() == 0; index = next++) {
      try {
        results[index] = judge_case(cases[index], settings, worker);
      } catch (...) {
        end_worker(worker);
        // The first failure ends the judging; the others stop taking cases.
        const std::lock_guard<std::mutex> lock(reporting);
        if (!failure) failure = std::current_exception();
        next = cases.size();
        return;
      }
      const std::lock_guard<std::mutex> lock(reporting);
      progress_step(progress, results[index].verdict != Verdict::accepted);
    }
    end_worker(worker);
  };
  const auto workers = static_cast<std::size_t>(std::clamp<long long>(
      jobs, 1, static_cast<long long>(std::max<std::size_t>(cases.size(), 1))));
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  for (std::size_t i = 1; i < workers; ++i) {
    // Where the system gives fewer threads than asked for, the ones it gave do the work.
    try {
      threads.emplace_back(work, static_cast<int>(i));
    } catch (const std::system_error&) {
      break;
    }
  }
  work(0);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  return results;
}

int available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace pascals::judge
