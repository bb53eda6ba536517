#!/usr/bin/env bash
# Builds everything and runs every test, as CI does:
#   scripts/test.sh            every test (the cluster load test too where GlusterFS is installed)
#   scripts/test.sh --quick    leaves out the tests labelled slow or cluster, and fails any test
#                              left that takes over 2 s
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
# Each test carries its kind (CMakeLists.txt, murmlix_unit_tests): a test without one would drop
# out of every labelled run unseen.
unlabelled=$(ctest --test-dir build -N -LE '^(unit|e2e)$' | grep -E '^ *Test +#' || true)
if [ -n "$unlabelled" ]; then
  printf 'test.sh: tests without the label unit or e2e:\n%s\n' "$unlabelled" >&2
  exit 1
fi
if [ "${1:-}" = "--quick" ]; then
  # A quick test that takes seconds of its own holds up every loop: it fails the run, named with
  # its time, until it is made faster or labelled slow.
  quick_limit_s=2
  results=$(mktemp)
  trap 'rm -f "$results"' EXIT
  status=0
  ctest --test-dir build --output-on-failure -j "$(nproc)" -LE 'slow|cluster' | tee "$results" ||
    status=$?
  over_limit=$(awk -v limit="$quick_limit_s" '
    match($0, /Test +#[0-9]+: [^ ]+/) && $NF == "sec" && $(NF - 1) + 0 > limit {
      name = substr($0, RSTART, RLENGTH)
      sub(/^Test +#[0-9]+: /, "", name)
      printf "  %s  %s s\n", name, $(NF - 1)
    }' "$results")
  if [ -n "$over_limit" ]; then
    printf 'test.sh: quick tests over %s s (make them faster or label them slow):\n%s\n' \
      "$quick_limit_s" "$over_limit" >&2
    status=1
  fi
  exit "$status"
else
  ctest --test-dir build --output-on-failure -j "$(nproc)"
fi
