#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "cases/cases.h"
#include "comparison/faults.h"
#include "judge/judge_case.h"

// The faults a judging found across its cases, each counted and shown by its clearest instance
// and the smallest source that shows it.
namespace pascals::judge {

struct FaultFound {
  comparison::Fault fault = comparison::Fault::dialogue;
  int cases = 0;                     // the cases that show it
  std::size_t case_index = 0;        // the case of its clearest instance, in the results
  std::size_t difference_index = 0;  // that instance, in the case's differences
  std::string characters;            // the source bytes the instance concerns; empty for none
  bool has_source = false;           // the clearest case has a source (error cases have none)
  std::string source;                // the smallest source that shows it
  bool shrunk = false;               // `source` was shrunk from the clearest case's
};

// The faults of `results`, which are those of `cases` in the same order: the most widespread
// first, then in the order of the faults' list. The clearest instance is the first in the case
// with the smallest source.
std::vector<FaultFound> faults_found(std::span<const cases::Case> cases,
                                     const std::vector<CaseResult>& results);

// Each fault's source shrunk to a smaller one that still shows it, `jobs` faults at a time: once
// for each fault, not for each case.
void shrink_faults(std::vector<FaultFound>& faults, std::span<const cases::Case> cases,
                   const JudgeSettings& settings, int jobs);

}  // namespace pascals::judge
