# The checks' step "manual": sourced by tests/check-all, which gives it its helpers.
step_manual() {
  configure release
  build release
  local name page version lint
  version=$(sed -n 's/^project(pascals-scan VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  for name in pascals-scan pascals-symbols pascals-judge; do
    page=build/release/docs/$name.1
    grep -q "^\.TH .* \"$name $version\" " "$page" || {
      echo "$page: the header does not carry version $version" >&2
      return 1
    }
    lint=$(groff -man -ww -z "$page" 2>&1)
    if [ -n "$lint" ]; then
      echo "$lint" >&2
      return 1
    fi
  done
  # Installed elsewhere than configured, a page names where its documents were installed.
  local prefix=$scratch/manual-prefix
  cmake --install build/release --prefix "$prefix" >/dev/null
  zcat "$prefix/share/man/man1/pascals-scan.1.gz" | grep -q "$prefix/share/doc/pascals-scan/examples" || {
    echo "the page installed in $prefix does not name its examples there" >&2
    return 1
  }
  echo "the manual pages of version $version format without a warning and name their" \
    "installed documents"
}
