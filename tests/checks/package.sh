# The checks' step "package": sourced by tests/check-all, which gives it its helpers.
step_package() {
  package
  local deb dev unpacked=$scratch/unpacked
  deb=$(echo build/package/pascals-scan_*.deb)
  dev=$(echo build/package/pascals-scan-dev_*.deb)
  lintian --fail-on error,warning "$deb" "$dev"
  echo "lintian: no error and no warning in $(basename "$deb") and $(basename "$dev")"
  local maintainer
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  case "$maintainer" in
    *.invalid\> | *.example\> | *@localhost\>)
      echo "note: the maintainer address is a placeholder ($maintainer);" \
        "PASCALS_MAINTAINER in CMakeLists.txt should name the project's own" ;;
  esac

  dpkg-deb -x "$deb" "$unpacked"
  dpkg-deb -x "$dev" "$unpacked"
  local program=$unpacked/usr/bin/pascals-scan symbols=$unpacked/usr/bin/pascals-symbols
  local judge=$unpacked/usr/bin/pascals-judge
  hardening-check "$program" || true
  # Debian 12's hardening-check cannot see control-flow protection, and sees FORTIFY only where a
  # call's size is known; the rest must hold.
  hardening-check --quiet --nofortify --nocfprotection "$program" "$symbols" "$judge"
  if [ "$(uname -m)" = x86_64 ]; then
    # Control-flow protection: the program's own functions open with a branch-target marker (the
    # packaged copy is stripped, the build's is the same code with its symbols).
    local main_code
    main_code=$(objdump -d --disassemble=main build/package/pascals-scan)
    grep -A1 '<main>:' <<<"$main_code" | grep endbr64 >/dev/null ||
      { echo "the program is built without control-flow protection" >&2; return 1; }
    echo "control-flow protection: main opens with endbr64"
  fi
  if [[ "$(ldd "$program")" == *libstdc++* ]]; then
    echo "the packaged program links the C++ runtime dynamically"
  else
    echo "the packaged program does not link the C++ runtime dynamically" >&2
    return 1
  fi

  local doc=$unpacked/usr/share/doc/pascals-scan
  test -f "$unpacked/usr/share/man/man1/pascals-scan.1.gz"
  test -f "$unpacked/usr/share/man/man1/pascals-symbols.1.gz"
  test -f "$unpacked/usr/share/man/man1/pascals-judge.1.gz"
  [ "$(zcat "$doc/changelog.gz" | sed -n 1p)" = \
    "pascals-scan ($(dpkg-deb -f "$deb" Version)) unstable; urgency=medium" ]
  # The copyright file holds the licence text word for word: the lines after its last
  # "License: Expat", less the one-blank indent and the dots of empty lines.
  diff <(awk '/^License: Expat$/ { text = ""; next } { text = text $0 "\n" }
              END { printf "%s", text }' "$doc/copyright" | sed 's/^ //; s/^\.$//') \
    <(sed '1,4d' LICENSE)
  local examples=$doc/examples
  (cd "$examples" && printf 'primes.pas\r\n\r\n' | "$program" >"$scratch/listing")
  cmp "$scratch/listing" examples/primes.listing
  "$symbols" "$examples/primes.pas" | cmp - examples/primes.jsonl
  # The judge finds the installed examples and accepts the packaged program on them.
  "$judge" --cases "$examples" --sandbox off "$program" | tail -1 | grep -qx "[0-9]* passed, 0 failed"
  # The library's archive holds position-independent code hardened as the programs are: a
  # project's program built on it from the unpacked tree is hardened too.
  local consumer=$scratch/dev-consumer
  local hardened=(env DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get)
  cmake -S "$examples/consumer" -B "$consumer" -DCMAKE_PREFIX_PATH="$unpacked/usr" \
    -DCMAKE_CXX_FLAGS="$("${hardened[@]}" CPPFLAGS) $("${hardened[@]}" CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$("${hardened[@]}" LDFLAGS)" >/dev/null
  cmake --build "$consumer" >/dev/null
  "$consumer/count-symbols" "$examples/primes.pas" >/dev/null
  hardening-check --quiet --nofortify --nocfprotection "$consumer/count-symbols"
  echo "the packages install the programs, their manual pages, the examples, the changelog and" \
    "the copyright, and the library; the programs list and scan the installed primes.pas," \
    "and a project builds on the library"
}
