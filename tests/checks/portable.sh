# The checks' step "portable": sourced by tests/check-all, which gives it its helpers.
step_portable() {
  configure lld
  build lld
  ctest --preset lld -j "$jobs"
  readelf -p .comment build/lld/pascals-scan | grep -q LLD
  echo "linked by lld, every test passes"

  configure m32
  build m32
  configure release
  build release --target e2e_tests
  file build/m32/pascals-scan | grep -q 'ELF 32-bit'
  PASCALS_SCAN_BINARY=$PWD/build/m32/pascals-scan build/release/tests/e2e_tests \
    --gtest_brief=1
  echo "the 32-bit x86 program passes every end-to-end test"

  local source
  for source in $(host_sources); do
    clang++ --target=s390x-linux-gnu -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Isrc -Iinclude \
      -DPASCALS_VERSION='"0"' -DPASCALS_EXAMPLES_INSTALLED='"/"' "$source"
  done
  echo "every source of src/ compiles for a big-endian host (s390x)"
}
