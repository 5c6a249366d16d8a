#pragma once

#include <functional>
#include <string>
#include <string_view>

// A failing source cut down to a small one that still fails the same way.
namespace pascals::cases {

// How much shrinking may cost: runs of the predicate and seconds of the whole, whichever is
// spent first.
struct ShrinkBudget {
  int runs = 200;
  double seconds = 20;
};

// Runs a candidate source and says whether it still fails as the original did.
using Predicate = std::function<bool(std::string_view)>;

struct ShrinkResult {
  std::string source;         // the smallest failing source found; the original when none was
  int runs = 0;               // the predicate's runs
  bool budget_spent = false;  // stopped by the budget while removals were left to try
};

// Delta debugging (ddmin) of `source`, which is taken to fail: first over its lines (each with
// its line end: CR LF, LF or a lone CR), removing chunks of them, halving the chunks when no
// removal fails, then over the bytes of what is left, until no single piece can be removed or
// the budget is spent. The same predicate answers give the same result and runs.
ShrinkResult shrink(std::string_view source, const Predicate& still_fails,
                    ShrinkBudget budget = {});

}  // namespace pascals::cases
