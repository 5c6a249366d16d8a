#pragma once

// Marks the small functions that run for every source character, so that they stay inline in the
// listing and scanning loops however large those grow.
#define PASCALS_HOT_PATH [[gnu::always_inline]] inline
