#pragma once

// The library's headers are C++20: say so first, rather than fail deep inside them.
#if defined(_MSVC_LANG) ? _MSVC_LANG < 202002L : __cplusplus < 202002L
#error "pascals-scan's headers need C++20 or later: compile with -std=c++20 (or later)"
#endif
