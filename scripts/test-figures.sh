#!/usr/bin/env bash
# The README's figures of the tests, measured on this machine after a build:
#   scripts/test-figures.sh            prints them (the quick loop timed; the full run too with --full)
#   scripts/test-figures.sh --write    also puts them into README.md, between its figure markers
# The full run's time needs --full: it runs every test, the cluster ones where they can run.
set -euo pipefail
shopt -s inherit_errexit  # a failing test fails the figures too
cd "$(dirname "$0")/.."
full=false
write=false
for argument in "$@"; do
  case $argument in
    --full) full=true ;;
    --write) write=true ;;
    *) echo "test-figures.sh: unknown argument $argument" >&2; exit 2 ;;
  esac
done
[[ -d build ]] || { echo "test-figures.sh: no build/; run scripts/build.sh first" >&2; exit 1; }

count() { ctest --test-dir build -N "$@" | sed -n 's/^Total Tests: //p'; }
names() { ctest --test-dir build -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p'; }
wall_seconds() {
  local start end
  start=$(date +%s.%N)
  ctest --test-dir build -j "$(nproc)" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v start="$start" -v end="$end" 'BEGIN { printf "%.1f", end - start }'
}

quick=$(wall_seconds -LE 'slow|cluster')
full_time="not measured (\`scripts/test-figures.sh --full\`)"
if $full; then full_time="$(wall_seconds) s"; fi
tick='`'
cluster_tests=$(names -L '^cluster$' | sed "s/.*/$tick&$tick/" | paste -sd, - | sed 's/,/, /g')

figures=$(cat <<FIGURES
| label | tests |
|---|---|
| unit | $(count -L '^unit$') |
| e2e | $(count -L '^e2e$') |
| slow | $(count -L '^slow$') |
| root | $(count -L '^root$') |
| cluster | $(count -L '^cluster$') |
| all | $(count) |

The cluster tests: $cluster_tests. The quick loop took $quick s of wall time on a machine of
$(nproc) cores; the full run $full_time.
FIGURES
)
printf '%s\n' "$figures"
if $write; then
  python3 - "$figures" <<'PYTHON'
import sys
start, end = "<!-- test figures: scripts/test-figures.sh --write -->", "<!-- end of test figures -->"
text = open("README.md").read()
before, rest = text.split(start, 1)
_, after = rest.split(end, 1)
open("README.md", "w").write(before + start + "\n" + sys.argv[1] + "\n" + end + after)
PYTHON
fi
