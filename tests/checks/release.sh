# The checks' step "release": sourced by tests/check-all, which gives it its helpers.
step_release() {
  configure release
  build release
  ctest --preset release -j "$jobs"
}
