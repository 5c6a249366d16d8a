# The checks' step "library": sourced by tests/check-all, which gives it its helpers.
step_library() {
  configure release
  build release
  local prefix=$scratch/prefix consumer=$scratch/consumer
  cmake --install build/release --prefix "$prefix" >/dev/null
  local examples=$prefix/share/doc/pascals-scan/examples
  cmake -S "$examples/consumer" -B "$consumer" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
  cmake --build "$consumer" >/dev/null
  PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  local cflags
  cflags=$(PKG_CONFIG_PATH=$PKG_CONFIG_PATH pkg-config --cflags pascals-scan)
  [[ "$cflags" != *-std=* ]] || { echo "the pkg-config file chooses the language: $cflags" >&2; return 1; }
  # The user's own standard holds: the library's headers take C++20 and later.
  # shellcheck disable=SC2086 # the flags are words
  g++ -std=c++23 -Wall -Wextra -Werror $cflags \
    -o "$consumer/by-pkg-config" "$examples/consumer/count_symbols.cpp" \
    $(PKG_CONFIG_PATH=$PKG_CONFIG_PATH pkg-config --libs pascals-scan)
  local source=$examples/primes.pas counted found
  for program in "$consumer/count-symbols" "$consumer/by-pkg-config"; do
    counted=$("$program" "$source" | awk '$1 != "marks" { n += $2 } END { print n }')
    found=$("$prefix/bin/pascals-symbols" "$source" | grep -c '"kind":"symbol"')
    [ "$counted" = "$found" ] || {
      echo "$program counts $counted symbols, pascals-symbols finds $found" >&2
      return 1
    }
  done
  echo "a project built on the installed package (CMake and pkg-config) counts the $found" \
    "symbols pascals-symbols finds"
  configure thread
  build thread
  build/thread/tests/unit_tests --gtest_filter='Library.*:Library/*' --gtest_brief=1
  echo "the in-process scanner runs in several of the caller's threads at once under" \
    "ThreadSanitizer"
}
