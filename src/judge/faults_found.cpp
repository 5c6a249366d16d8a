/*
 * Turns the fault lists of single cases into one entry for each fault, then shortens the sources
 * shown. faults_found counts into a table indexed by fault, keeps the entries that were met and
 * sorts them; shrink_faults then changes that list in place, running the program again on smaller
 * sources. Both reach a case through case_index, so both need the same `cases` in the same order.
 */
#include "judge/faults_found.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "judge/pool.h"

namespace pascals::judge {

using cases::Case;
using cases::CaseSetup;
using comparison::Difference;
using comparison::Fault;

namespace {

// The bytes of `source` that `difference` concerns.
std::string characters_of(const Difference& difference, const std::string& source) {
  const auto size = static_cast<std::int64_t>(source.size());
  if (difference.first_offset < 0 || difference.first_offset >= size ||
      difference.end_offset <= difference.first_offset) {
    return {};
  }
  // A range that runs past the source is clipped: 8 to 12 in a source of 10 bytes gives bytes 8
  // and 9.
  const std::int64_t end = std::min(difference.end_offset, size);
  return source.substr(static_cast<std::size_t>(difference.first_offset),
                       static_cast<std::size_t>(end - difference.first_offset));
}

}  // namespace

std::vector<FaultFound> faults_found(std::span<const Case> cases,
                                     const std::vector<CaseResult>& results) {
  std::array<FaultFound, comparison::fault_count> found{};
  for (std::size_t index = 0; index < results.size(); ++index) {
    const CaseResult& result = results[index];
    for (const Fault fault : result.faults) {
      FaultFound& entry = found[static_cast<std::size_t>(fault)];
      // Worked out before the count goes up, since a count of 0 means case_index is not set yet.
      // The strict comparison keeps the earlier case when sizes are equal.
      const bool clearer =
          entry.cases == 0 || result.source_bytes < results[entry.case_index].source_bytes;
      entry.fault = fault;
      ++entry.cases;
      if (clearer) entry.case_index = index;
    }
  }
  std::vector<FaultFound> faults;
  for (FaultFound& entry : found) {
    if (entry.cases == 0) continue;
    const CaseResult& result = results[entry.case_index];
    const auto& differences = result.comparison.differences;
    // judge_case builds result.faults from these same differences, so one is found; `*instance`
    // below relies on it.
    const auto instance = std::find_if(differences.begin(), differences.end(),
                                       [&](const Difference& d) { return d.fault == entry.fault; });
    entry.difference_index = static_cast<std::size_t>(instance - differences.begin());
    const Case& c = cases[entry.case_index];
    entry.has_source = c.setup == CaseSetup::source_file;
    if (entry.has_source) {
      entry.characters = characters_of(*instance, c.source);
      entry.source = c.source;
    }
    faults.push_back(std::move(entry));
  }
  // Stable, so that faults with equal counts keep the table's order.
  std::stable_sort(faults.begin(), faults.end(),
                   [](const FaultFound& a, const FaultFound& b) { return a.cases > b.cases; });
  return faults;
}

void shrink_faults(std::vector<FaultFound>& faults, std::span<const Case> cases,
                   const JudgeSettings& settings, int jobs) {
  // Each call writes only the entry of its own index, so the jobs need no lock on `faults`.
  run_each(faults.size(), jobs, [&](std::size_t index, Worker& worker) {
    FaultFound& fault = faults[index];
    if (!fault.has_source || fault.source.empty()) return;
    fault.source = shrink_for_fault(cases[fault.case_index], fault.fault, settings, worker);
    fault.shrunk = true;
  });
}

}  // namespace pascals::judge
