# The checks' step "sanitize": sourced by tests/check-all, which gives it its helpers.
step_sanitize() {
  configure sanitize
  build sanitize
  ctest --preset sanitize -j "$jobs"
}
