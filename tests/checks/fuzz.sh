# The checks' step "fuzz": sourced by tests/check-all, which gives it its helpers.
step_fuzz() {
  configure fuzz
  build fuzz
  local seeds=$scratch/seeds corpus=$scratch/corpus n=0 status=0
  mkdir -p "$seeds" "$corpus"
  for source in tests/e2e/cases/*/*.pas examples/*.pas; do
    cp "$source" "$seeds/seed$((n += 1))"
  done
  local fuzzer
  for fuzzer in scan_fuzzer compare_fuzzer; do
    mkdir -p "$corpus/$fuzzer"
    build/fuzz/fuzz/$fuzzer -max_total_time="${FUZZ_SECONDS:-60}" -max_len=4096 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$corpus/$fuzzer/" "$corpus/$fuzzer" "$seeds" \
      >"$scratch/$fuzzer.log" 2>&1 || status=$?
    echo "$fuzzer:"
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)|ERROR|property broken|SUMMARY' \
      "$scratch/$fuzzer.log" || true
  done
  if [ "$status" -ne 0 ]; then
    echo "fuzzing found a failing input (exit status $status)" >&2
    return 1
  fi
}
