# The checks' step "format": sourced by tests/check-all, which gives it its helpers.
step_format() {
  local files
  files=$(cpp_files .)
  xargs clang-format --dry-run --Werror <<<"$files"
  echo "$(wc -l <<<"$files") files formatted as .clang-format says"
}
