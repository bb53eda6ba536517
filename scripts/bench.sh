#!/usr/bin/env bash
# Start-up benchmarks (Release build): brisko and murmlix R against a plain C program doing the
# same system calls, on the default data file; murmlix L against a plain C listing of 100,000
# rumors that must write the same bytes. Prints the figures; runs no tests.
#   PICK_RUNS=2000 LISTING_RUNS=30 scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

pick_runs=${PICK_RUNS:-2000}
listing_runs=${LISTING_RUNS:-30}
build=$PWD/build
murmlix=$build/murmlix/murmlix
brisko=$build/brisko/brisko
bench=$build/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "bench.sh: $*" >&2
  exit 1
}

# A failing run still exits 0 and prints a report line instead of its banner: check the work
# was done, or the figures would time failures.
check_pick() {
  local label=$1 banner=$2
  shift 2
  rm -f murmlix.ans
  local printed
  printed=$("$@")
  [[ $printed == "$banner"* ]] || fail "$label printed '$printed', not its banner"
  [[ $(head -c 2 murmlix.ans | od -An -c | tr -d ' ') == '\r\n' && $(wc -c <murmlix.ans) -gt 2 ]] ||
    fail "$label did not write a rumor into murmlix.ans"
}

# The figure in column field of the driver's row for label.
figure() {
  awk -v label="$1" -v field="$2" '$1 == label { print $field }' "$3"
}

goal() {
  awk -v ratio="$1" -v limit="$2" 'BEGIN { print (ratio <= limit ? "met" : "MISSED") }'
}

echo "== random rumor: default data file, $pick_runs runs each (LANG=${LANG-}, LC_ALL=${LC_ALL-})"
pick=$work/pick
mkdir "$pick"
(
  cd "$pick"
  "$murmlix" L >/dev/null # any read creates the empty data file the reset needs
  "$murmlix" N >/dev/null
  check_pick reference_pick "Brisko v1.2" "$bench/reference_pick"
  check_pick brisko "Brisko v1.2" "$brisko"
  check_pick "murmlix R" "MURMLIX v2.3" "$murmlix" R
)
"$bench/startup_bench" "$pick_runs" "$pick" "reference_pick=$bench/reference_pick" \
  "brisko=$brisko" "murmlix-R=$murmlix R" | tee "$work/pick.txt"

echo
echo "== listing: 100000 rumors, $listing_runs runs each"
listing=$work/listing
mkdir "$listing"
"$bench/make_rumor_file" 100000 "$listing/MURMLIX.DAT"
check_listing() {
  (
    cd "$listing"
    rm -f murmlixs.ans
    "$murmlix" L >/dev/null
    [[ $(wc -l <murmlixs.ans) -eq 100004 ]] || fail "murmlix L did not list 100000 rumors"
    mv murmlixs.ans "$work/expected.ans"
    "$bench/reference_listing"
    cmp murmlixs.ans "$work/expected.ans" ||
      fail "reference_listing and murmlix L wrote different listings: the comparison is void"
  )
}
check_listing
"$bench/startup_bench" "$listing_runs" "$listing" "reference_listing=$bench/reference_listing" \
  "murmlix-L=$murmlix L" | tee "$work/listing.txt"
check_listing

brisko_ratio=$(figure brisko 5 "$work/pick.txt")
read_ratio=$(figure murmlix-R 5 "$work/pick.txt")
listing_ratio=$(figure murmlix-L 5 "$work/listing.txt")
echo
echo "== summary (median wall-time ratio to the C reference, median peak RSS)"
printf '%-32s %6s  goal <= 1.2: %s\n' "brisko / reference_pick" "$brisko_ratio" \
  "$(goal "$brisko_ratio" 1.2)"
printf '%-32s %6s  goal <= 1.2: %s\n' "murmlix R / reference_pick" "$read_ratio" \
  "$(goal "$read_ratio" 1.2)"
printf '%-32s %6s  goal <= 1.5: %s\n' "murmlix L / reference_listing" "$listing_ratio" \
  "$(goal "$listing_ratio" 1.5)"
for row in reference_pick:pick brisko:pick murmlix-R:pick reference_listing:listing \
  murmlix-L:listing; do
  printf '%-32s %6s KiB\n' "peak RSS ${row%%:*}" "$(figure "${row%%:*}" 4 "$work/${row#*:}.txt")"
done
