#!/usr/bin/env bash
# Builds everything and runs every test, as CI does:
#   scripts/test.sh            every test (the cluster load test too where GlusterFS is installed)
#   scripts/test.sh --quick    leaves out the tests labelled slow or cluster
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
  ctest --test-dir build --output-on-failure -j "$(nproc)" -LE 'slow|cluster'
else
  ctest --test-dir build --output-on-failure -j "$(nproc)"
fi
