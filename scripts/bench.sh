#!/usr/bin/env bash
# Benchmarks (Release build): brisko and murmlix R against a plain C pick doing the least a pick
# must, under a UTF-8 locale and under LC_ALL=C, on the default data file and on one of a million
# rumors; both in a directory of 100,000 other files and in one with 1,000 leftovers of earlier
# versions against themselves in an empty one; both against the least a pick that keeps the
# sharing rules can do, locally and (as root, with GlusterFS installed) on a cluster volume
# mounted two ways;
# murmlix L against plain C listings that must write the same bytes, from 1,000 to 1,000,000
# rumors. Prints the figures and the goals; runs no tests.
#   PICK_RUNS=2000 CLUSTER_RUNS=300 LISTING_RUNS=30 scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

pick_runs=${PICK_RUNS:-2000}
cluster_runs=${CLUSTER_RUNS:-300}
listing_runs=${LISTING_RUNS:-30}
build=$PWD/build
murmlix=$build/murmlix/murmlix
brisko=$build/brisko/brisko
bench=$build/bench
work=$(mktemp -d)
volume=
cleanup() {
  if [[ -n $volume ]]; then tests/cluster_volume.sh stop "$volume" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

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

# "met" when value <= limit.
goal() {
  awk -v value="$1" -v limit="$2" 'BEGIN { print (value <= limit ? "met" : "MISSED") }'
}

summary=$work/summary.txt
: >"$summary"
# One summary row: what, its figure, the goal it must meet.
report() {
  printf '%-56s %6s  goal <= %s: %s\n' "$1" "$2" "$3" "$(goal "$2" "$3")" >>"$summary"
}

pick=$work/pick
mkdir "$pick"
(
  cd "$pick"
  "$murmlix" L >/dev/null # any read creates the empty data file the reset needs
  "$murmlix" N >/dev/null
)
large_pick=$work/large-pick
mkdir "$large_pick"
"$bench/make_rumor_file" 1000000 "$large_pick/MURMLIX.DAT"

for directory in "$pick" "$large_pick"; do
  rumors=$([[ $directory == "$pick" ]] && echo "default file" || echo "1,000,000 rumors")
  for locale in C.UTF-8 C; do
    echo "== random rumor, $rumors, LC_ALL=$locale: $pick_runs rounds"
    (
      cd "$directory"
      export LC_ALL=$locale
      check_pick reference_pick "Brisko v1.2" "$bench/reference_pick"
      check_pick brisko "Brisko v1.2" "$brisko"
      check_pick "murmlix R" "MURMLIX v2.3" "$murmlix" R
    )
    figures=$work/pick-$locale-$(basename "$directory").txt
    LC_ALL=$locale "$bench/startup_bench" "$pick_runs" "$directory" \
      "reference_pick=$bench/reference_pick" "brisko=$brisko" "murmlix-R=$murmlix R" |
      tee "$figures"
    reference_rss=$(figure reference_pick 4 "$figures")
    for label in brisko murmlix-R; do
      report "$label / reference_pick ($rumors, $locale)" "$(figure "$label" 5 "$figures")" 1.05
      rss=$(awk -v a="$(figure "$label" 4 "$figures")" -v b="$reference_rss" \
        'BEGIN { printf "%.3f", a / b }')
      report "$label peak RSS / reference_pick's" "$rss" 1.1
    done
    echo
  done
done

# A logon's cost must not grow with the directory: each program in a directory of 100,000 other
# files, and in one with 1,000 leftovers of earlier versions (which a logon leaves to the
# sysop's runs), against itself in an empty one, round by round. The warm-up rounds are the
# first runs.
crowded=$work/crowded
stale=$work/stale
for directory in "$crowded" "$stale"; do
  mkdir "$directory"
  cp "$pick/MURMLIX.DAT" "$directory/"
done
(cd "$crowded" && seq -f 'other%06g.txt' 1 100000 | xargs touch)
(cd "$stale" && for n in $(seq 1 1000); do : >".murmlix.ans.$((4000000 + n)).0"; done)
for directory in "$crowded" "$stale"; do
  what=$([[ $directory == "$crowded" ]] && echo "100,000 other files" || echo "1,000 old leftovers")
  for program in brisko murmlix-R; do
    command=$([[ $program == brisko ]] && echo "$brisko" || echo "$murmlix R")
    echo "== $program in a directory of $what against an empty one: $pick_runs rounds"
    figures=$work/directory-$program-$(basename "$directory").txt
    LC_ALL=C.UTF-8 "$bench/startup_bench" "$pick_runs" "$work" "empty@$pick=$command" \
      "full@$directory=$command" | tee "$figures"
    report "$program, $what / empty directory" "$(figure full 5 "$figures")" 1.05
    echo
  done
done

# against_safe_pick RUNS DIRECTORY FIGURES WHERE LIMIT: brisko and murmlix R against
# reference_safe_pick, RUNS rounds in DIRECTORY, the driver's rows in FIGURES; WHERE follows
# the label in the summary, whose goal is LIMIT.
against_safe_pick() {
  local runs=$1 directory=$2 figures=$3 where=$4 limit=$5 label
  LC_ALL=C.UTF-8 "$bench/startup_bench" "$runs" "$directory" \
    "reference_safe_pick=$bench/reference_safe_pick" "brisko=$brisko" "murmlix-R=$murmlix R" |
    tee "$figures"
  for label in brisko murmlix-R; do
    report "$label / reference_safe_pick$where" "$(figure "$label" 5 "$figures")" "$limit"
  done
}

# Against the least a pick keeping the sharing rules can do, here and on a cluster volume, where
# every call is a round trip.
echo "== against reference_safe_pick: $pick_runs rounds"
(cd "$pick" && check_pick reference_safe_pick "Brisko v1.2" "$bench/reference_safe_pick")
against_safe_pick "$pick_runs" "$pick" "$work/safe.txt" "" 1.05
echo
# Twice: mounted with direct I/O alone, and with the test's options (as the README asks of
# boards), which keep nothing on the client, so that every lookup is a round trip too.
if [[ $(id -u) -eq 0 && -c /dev/fuse ]] && command -v glusterd >/dev/null; then
  for what in "direct I/O alone" "nothing cached"; do
    volume=$work/volume
    mkdir "$volume"
    if [[ $what == "direct I/O alone" ]]; then
      mounts=$(CLUSTER_MOUNT_OPTIONS=--direct-io-mode=enable tests/cluster_volume.sh start "$volume")
    else
      mounts=$(env -u CLUSTER_MOUNT_OPTIONS tests/cluster_volume.sh start "$volume")
    fi
    board=$(head -1 <<<"$mounts")/board
    mkdir "$board"
    cp "$pick/MURMLIX.DAT" "$board/"
    echo "== on a GlusterFS replica-2 volume, $what: $cluster_runs rounds"
    (cd "$board" && check_pick brisko "Brisko v1.2" "$brisko")
    against_safe_pick "$cluster_runs" "$board" "$work/cluster.txt" " (GlusterFS, $what)" 1.2
    tests/cluster_volume.sh stop "$volume" >/dev/null
    rm -rf "$volume"
    volume=
    echo
  done
else
  echo "== no GlusterFS volume here (needs root, /dev/fuse and scripts/install-deps.sh --cluster)"
  echo
fi

# Both C listings and murmlix L must write the same bytes, or the comparison is void.
check_listing() {
  local directory=$1 count=$2
  (
    cd "$directory"
    rm -f murmlixs.ans
    "$murmlix" L >/dev/null
    [[ $(wc -l <murmlixs.ans) -eq $((count + 4)) ]] || fail "murmlix L did not list $count rumors"
    mv murmlixs.ans "$work/expected.ans"
    for reference in reference_listing reference_listing_256k; do
      "$bench/$reference"
      cmp -s murmlixs.ans "$work/expected.ans" ||
        fail "$reference and murmlix L wrote different listings: the comparison is void"
    done
  )
}

for count in 1000 10000 100000 1000000; do
  listing=$work/listing-$count
  mkdir "$listing"
  "$bench/make_rumor_file" "$count" "$listing/MURMLIX.DAT"
  runs=$((count >= 100000 ? listing_runs : listing_runs * 10))
  echo "== listing: $count rumors, $runs rounds"
  check_listing "$listing" "$count"
  figures=$work/listing-$count.txt
  "$bench/startup_bench" "$runs" "$listing" "reference_listing_256k=$bench/reference_listing_256k" \
    "reference_listing=$bench/reference_listing" "murmlix-L=$murmlix L" | tee "$figures"
  check_listing "$listing" "$count"
  awk -v count="$count" '$1 == "murmlix-L" { printf "murmlix L: %.1f ns per rumor\n", $2 * 1000 / count }' \
    "$figures"
  [[ $count -eq 1000000 ]] && report "murmlix L / reference_listing_256k (1,000,000)" \
    "$(figure murmlix-L 5 "$figures")" 1.15
  rm -rf "$listing"
  echo
done

echo "== summary (median of per-round time ratios; peak RSS as median ru_maxrss ratios)"
cat "$summary"
