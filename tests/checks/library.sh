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
  library_parser "$prefix" "$examples/parser"
  library_standard "$prefix" "$examples/consumer"
  configure thread
  build thread
  build/thread/tests/unit_tests --gtest_filter='Library.*:Library/*' --gtest_brief=1
  echo "the in-process scanner runs in several of the caller's threads at once under" \
    "ThreadSanitizer"
}

# The example parser, built on the installed package with CMake and, by g++ and clang++, with
# pkg-config: each build reports its example programs' first errors by line and column as
# expected.txt says.
library_parser() {  # prefix parser-folder
  local prefix=$1 folder=$2 built=$scratch/parser
  cmake -S "$folder" -B "$built" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
  cmake --build "$built" >/dev/null
  local pc=(env PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config)
  local compiler
  for compiler in g++ clang++; do
    # shellcheck disable=SC2046 # the flags are words
    "$compiler" -std=c++20 -Wall -Wextra -Werror $("${pc[@]}" --cflags pascals-scan) \
      -o "$built/by-$compiler" "$folder/check_program.cpp" $("${pc[@]}" --libs pascals-scan)
  done
  local program name
  for program in "$built/check-program" "$built/by-g++" "$built/by-clang++"; do
    (cd "$folder" && for name in *.src; do "$program" "$name" || true; done) |
      diff -u "$folder/expected.txt" - || {
      echo "$program does not report the example programs as expected.txt says" >&2
      return 1
    }
  done
  echo "the example parser, built with CMake and with pkg-config by g++ and clang++, reports" \
    "each example program's first error by line and column"
}

# Before C++20 the headers say so first, by pkg-config; by CMake a project that asks for an
# earlier standard is told that its targets on the library are compiled as C++20.
library_standard() {  # prefix consumer-folder
  local prefix=$1 folder=$2 errors
  # shellcheck disable=SC2046 # the flags are words
  if errors=$(g++ -std=c++17 -fsyntax-only $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig \
    pkg-config --cflags pascals-scan) "$folder/count_symbols.cpp" 2>&1); then
    echo "a C++17 build of the consumer compiled" >&2
    return 1
  fi
  grep -m1 'error' <<<"$errors" | grep -q 'need C++20 or later' || {
    echo "a C++17 build's first error is not the headers' own:" >&2
    echo "$errors" | head -5 >&2
    return 1
  }
  local log
  log=$(cmake -S "$folder" -B "$scratch/consumer17" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_STANDARD=17 2>&1)
  grep -q "need C++20" <<<"$log" || { echo "find_package said nothing to a C++17 project" >&2; return 1; }
  echo "before C++20 the headers say so first (pkg-config), and find_package says so (CMake)"
}
