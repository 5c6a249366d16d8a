# The checks' step "tidy": sourced by tests/check-all, which gives it its helpers.
step_tidy() {
  configure release
  local status=0
  # The release build's commands carry the compiler's link-time optimization flags.
  local sources filter
  sources=$(host_sources)
  filter=$(tidy_header_filter release)
  xargs clang-tidy -p build/release --quiet "$filter" --extra-arg=-Wno-ignored-optimization-argument \
    <<<"$sources" >"$scratch/tidy.log" 2>&1 || status=$?
  grep -v 'warnings generated' "$scratch/tidy.log" || true
  [ "$status" -eq 0 ] || return "$status"
  echo "$(wc -l <<<"$sources") sources of src/ pass clang-tidy"
}
