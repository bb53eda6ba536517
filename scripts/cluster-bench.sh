#!/usr/bin/env bash
# What a run costs on a cluster file system and how another machine sees murmlix.ans (Release
# build; root, /dev/fuse and scripts/install-deps.sh --cluster). For each volume the tests set
# up (tests/cluster_volume.sh, tests/ceph_volume.sh, with the mount options of the test unless
# CLUSTER_MOUNT_OPTIONS or CEPH_MOUNT_OPTIONS say otherwise):
#   - brisko and murmlix R against the plain C pick on one mount, alternated (startup_bench);
#   - SHOWS shows of murmlix.ans through the other mount while WRITERS brisko loops replace it
#     back to back on the first (bench/first_shows: first tries failed, failed after 8 tries).
#   PICK_RUNS=300 SHOWS=1000 WRITERS=8 scripts/cluster-bench.sh [gluster|ceph]...
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

pick_runs=${PICK_RUNS:-300}
shows=${SHOWS:-1000}
writers=${WRITERS:-8}
build=$PWD/build
export LC_ALL=C MURMLIX_COM1=/nonexistent/com1
[[ $# -gt 0 ]] || set -- gluster ceph

measure() {
  local script=$1 work a b i pids=()
  work=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "bash '$script' stop '$work' || true; rm -rf '$work'" EXIT
  bash "$script" start "$work" >/dev/null
  a=$work/mount-a b=$work/mount-b
  (cd "$a" && "$build/murmlix/murmlix" L >/dev/null && "$build/murmlix/murmlix" N >/dev/null)
  "$build/bench/startup_bench" "$pick_runs" "$a" "reference_pick=$build/bench/reference_pick" \
    "brisko=$build/brisko/brisko" "murmlix-R=$build/murmlix/murmlix R"
  : >"$work/writing"
  for ((i = 0; i < writers; i++)); do
    (
      cd "$a"
      for ((k = 0; k < 100000; k++)); do
        [[ -e $work/writing ]] || break
        "$build/brisko/brisko" >/dev/null
      done
    ) &
    pids+=($!)
  done
  sleep 1
  "$build/bench/first_shows" "$b/murmlix.ans" "$shows" 2000 8
  rm -f "$work/writing"
  wait "${pids[@]}"
  bash "$script" stop "$work"
  rm -rf "$work"
  trap - EXIT
}

for file_system in "$@"; do
  case $file_system in
    gluster) echo "== GlusterFS"; measure tests/cluster_volume.sh ;;
    ceph) echo "== CephFS"; measure tests/ceph_volume.sh ;;
    *) echo "cluster-bench.sh: $file_system: not gluster or ceph" >&2; exit 2 ;;
  esac
  echo
done
