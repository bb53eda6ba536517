#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 30) on a copy
# of its seed corpus, after replaying the inputs of fuzz/regressions/<target>/. Fails when any
# target crashes or breaks an invariant; prints the executions of every target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
build=build-fuzz
scripts/install-deps.sh --fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DMURMLIX_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzzers
# The fuzzers fuzz/CMakeLists.txt makes, as it lists them in the build directory.
mapfile -t targets <"$build/fuzz/fuzzers.txt"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz/artifacts"
mkdir -p "$artifacts"

# The lines that say what broke, then the end of the log with its stack.
show_failure() {
  grep -E 'invariant broken|ERROR: |SUMMARY: |runtime error|keys|^bytes' "$1" | head -n 10 || true
  tail -n 30 "$1"
}

failed=()
summary=()
for target in "${targets[@]}"; do
  fuzzer="$build/fuzz/${target}_fuzzer"
  log="$work/$target.log"
  regressions=(fuzz/regressions/"$target"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== $target: replaying ${#regressions[@]} regression input(s)"
    if ! "$fuzzer" "${regressions[@]}" >"$log" 2>&1; then
      show_failure "$log"
      failed+=("$target (regression)")
      summary+=("$target: regression input fails")
      continue
    fi
  fi
  # New inputs go to the copy, never into the repository's corpus.
  mkdir -p "$work/corpus/$target" "$artifacts/$target"
  cp -r "fuzz/corpus/$target/." "$work/corpus/$target/"
  echo "== $target: fuzzing for ${seconds} s"
  status=0
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target/" "$work/corpus/$target" >"$log" 2>&1 || status=$?
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [ "$status" -ne 0 ]; then
    show_failure "$log"
    echo "reproducer saved in $artifacts/$target/"
    failed+=("$target")
    summary+=("$target: FAILED after ${executions:-?} executions")
  else
    summary+=("$target: ${executions:-?} executions, no failure")
  fi
done

echo "== fuzzing summary (${seconds} s per target)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
