# The checks' step "web": sourced by tests/check-all, which gives it its helpers.
step_web() {
  bash tests/web/run
}
