#pragma once

// Marks the small functions that run for every source character: they must be inlined into the
// listing and scanning loops, whose cost is otherwise mostly calls.
#define PASCALS_HOT_PATH [[gnu::always_inline]] inline
