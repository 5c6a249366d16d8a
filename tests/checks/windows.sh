# The checks' step "windows": sourced by tests/check-all, which gives it its helpers.
step_windows() {
  configure windows
  build windows
  build windows --target windows_pipe_feeder
  local exe=build/windows/pascals-scan.exe zip headers imports
  # This version's zip: a build folder may still hold an earlier version's.
  zip=build/windows/pascals-scan-$(sed -n 's/^project(pascals-scan VERSION \([0-9.]*\).*/\1/p' \
    CMakeLists.txt)-windows-x86_64.zip
  headers=$(x86_64-w64-mingw32-objdump -p "$exe")
  imports=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | sort | tr '\n' ' ')
  echo "$exe imports: $imports"
  # The system's own libraries only: the C++ runtime and the threads library are linked in.
  [ "$imports" = "KERNEL32.dll msvcrt.dll " ] ||
    { echo "the program needs a DLL that Windows does not have" >&2; return 1; }
  grep -q 'Time/Date.*1970$' <<<"$headers" ||
    { echo "the program's header carries a time stamp" >&2; return 1; }

  # Its system layer passes clang-tidy too, with the cross build's commands and C++ headers.
  local tidy_args=() dir
  for dir in $(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/^#include <...> search/,/^End/{/^ .*c++/p}'); do
    tidy_args+=("--extra-arg=-isystem$dir")
  done
  tidy_args+=("$(tidy_header_filter windows)")
  cpp_files src | grep '_windows\.cpp$' | xargs clang-tidy -p build/windows --quiet \
    --extra-arg=-Wno-ignored-optimization-argument "${tidy_args[@]}" 2>&1 |
    { grep -v 'warnings generated' || true; }

  # The end-to-end tests of the Linux build run the .exe under Wine, in a prefix of its own that
  # nothing waits in: no display, no messages, no offer to install what Wine lacks.
  configure release
  build release --target e2e_tests windows_tests
  export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
  /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1
  local program=$scratch/pascals-scan-wine
  printf '#!/bin/sh\nexec /usr/lib/wine/wine64 %q "$@"\n' "$PWD/$exe" >"$program"
  chmod +x "$program"
  # Left out, as they cannot apply: the golden case of /proc/self/mem, whose read fails with EIO
  # (Wine reports a device that is not ready), strace (Wine's own system calls; windows_tests
  # reads Wine's trace of the program's calls instead), and the rlimits, non-blocking pipes and
  # pseudo-terminal of Limits, Streams and Terminal. The report's call lines are named from the
  # .exe's own symbols.
  PASCALS_SCAN_BINARY=$program PASCALS_SCAN_EXE=$PWD/$exe build/release/tests/e2e_tests --gtest_brief=1 \
    --gtest_filter='*Golden.*:*Example.*:Run.*-*source_read_fails:Run.EveryStatementIsOneWrite*:Run.FailedLookAtTheOpenedSource*'
  PASCALS_SCAN_BINARY=$program PASCALS_SCAN_EXE=$PWD/$exe PASCALS_WINE=/usr/lib/wine/wine64 \
    PASCALS_PIPE_FEEDER=$PWD/build/windows/packaging/windows/windows_pipe_feeder.exe \
    PASCALS_WINDOWS_ZIP=$PWD/$zip build/release/tests/windows_tests --gtest_brief=1
  stop_wine
  echo "the Windows program passes the end-to-end tests and its own under Wine"

  local members
  members=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||' | sort | tr '\n' ' ')
  # The README written for Windows, the licence, the linked-in runtime's notices and the examples
  # the program lists: their sources and listings (the library and the JSON Lines program are not
  # built for Windows).
  [ "$members" = "LICENSE.txt NOTICES.txt README.txt $(ls examples/*.pas examples/*.listing | sort | tr '\n' ' ')pascals-scan.exe " ] ||
    { echo "$zip holds $members" >&2; return 1; }
  unzip -p "$zip" "*/pascals-scan.exe" | cmp - "$exe"
  # The README as committed, given the version and the maintainer's address as the build is.
  local readme version maintainer
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
  maintainer=$(sed -n 's/^PASCALS_MAINTAINER:STRING=//p' build/windows/CMakeCache.txt)
  [ -n "$version" ] && [ -n "$maintainer" ] || { echo "build/windows names no version" >&2; return 1; }
  readme=$(cat packaging/windows/README.txt && echo .)
  readme=${readme%.}
  readme=${readme//@PROJECT_VERSION@/"$version"}
  readme=${readme//@PASCALS_MAINTAINER@/"$maintainer"}
  unzip -p "$zip" "*/README.txt" | cmp - <(printf '%s' "$readme")
  ! grep -q '@[A-Z_]*@' <<<"$readme" ||
    { echo "README.txt names a value that the zip does not fill in" >&2; return 1; }
  echo "$(basename "$zip") holds the program ($(stat -c %s "$exe") bytes), the README for" \
    "Windows, the licence, the runtime's notices and the examples"
}
