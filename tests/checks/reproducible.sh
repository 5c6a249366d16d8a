# The checks' step "reproducible": sourced by tests/check-all, which gives it its helpers.
step_reproducible() {
  configure release
  build release --target pascals-scan pascals-symbols pascals-judge
  package
  configure windows
  build windows >/dev/null
  # The tree as it stands, builds left out, in a folder of another name and depth, built with
  # another umask.
  local copy=$scratch/another/tree-under-another-name
  mkdir -p "$copy"
  tar -c --exclude=./build --exclude=./.git --exclude=./tests/web/node_modules --exclude=./web/node_modules . |
    tar -x -C "$copy"
  (
    cd "$copy"
    umask 0002
    configure release -DPASCALS_TESTS=OFF
    build release --target pascals-scan pascals-symbols pascals-judge >/dev/null
    package
    configure windows
    build windows >/dev/null
  )
  local file version
  # This version's packages and zip: a build folder may still hold an earlier version's.
  version=$(sed -n 's/^project(pascals-scan VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  for file in release/pascals-scan release/pascals-symbols release/pascals-judge \
    package/pascals-scan package/pascals-symbols package/pascals-judge package/pascals-scan_"$version"_*.deb package/pascals-scan-dev_"$version"_*.deb \
    windows/pascals-scan.exe windows/pascals-scan-"$version"-windows-x86_64.zip; do
    # shellcheck disable=SC2086 # the packages' names are patterns
    cmp build/$file "$copy"/build/$file
  done
  echo "two trees in different folders built the same programs, package and zip, byte for byte" \
    "(SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
}
