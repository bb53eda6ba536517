#!/usr/bin/env bash
# A one-machine CephFS, mounted twice, so that two FUSE clients stand for two machines sharing a
# directory. Needs root and ceph-mon, ceph-mgr, ceph-osd, ceph-mds and ceph-fuse.
#
#   ceph_volume.sh start WORKDIR   prints WORKDIR/mount-a and WORKDIR/mount-b, one a line,
#                                  once a file written through one is read through the other
#   ceph_volume.sh stop WORKDIR    removes whatever start made, even half of it; idempotent
#
# Everything lives in WORKDIR (an empty directory): its own ceph.conf, the daemons' data
# (mon.a, mgr.x, osd.0, mds.a), logs (log/), admin sockets and pid files (run/), and the mounts.
# One monitor, one manager, one OSD that keeps its objects in memory (memstore) and one MDS run
# in a network namespace of their own (name in WORKDIR/netns) with only loopback up; every
# daemon and both clients are started through nsenter --net, which execs them, so the pid each
# leaves in run/ is the daemon's own, and their mounts are seen by the caller. Nothing needs a
# mount namespace: ceph.conf puts every path the daemons write into WORKDIR. Left outside
# WORKDIR: /run/netns.
#
# Settings: auth none, pools of one copy, and the MDS's tick at 0.1 s: with its default of 5 s an
# open of a file the other client just wrote waits up to the next tick (4.5-4.8 s seen), at 0.1 s
# none waited over 50 ms. The clients keep every setting at its default but the two caches below.
set -euo pipefail

readonly fs_name=board
# As a board must mount it: without the client's object cache and the kernel's page cache, which
# would go on showing one client what it read before the other client wrote the data file (both
# seen: counts that do not match the records with only the object cache off, records at the
# wrong place with only the page cache off). CEPH_MOUNT_OPTIONS replaces them.
read -ra client_options <<<"${CEPH_MOUNT_OPTIONS-"--client_oc=false --fuse_disable_pagecache=true"}"
script=ceph_volume.sh
# shellcheck source=tests/volume_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/volume_common.sh"
parse_arguments "$@"
conf=$work/ceph.conf

# The cluster's CLI, in its network namespace.
cli() {
  timeout 30 nsenter --net="/run/netns/$ns" ceph -c "$conf" --connect-timeout 20 "$@"
}

pid_of() { pid_in "$run/$1.pid"; }

stop() {
  local m pids
  unmount_both
  # The clients first, so that none writes back to a cluster being stopped; then the rest.
  mapfile -t pids < <(for m in client.a client.b; do pid_of "$m"; done)
  end_processes TERM "${pids[@]}"
  # The MDS ignores TERM: KILL it at once.
  mapfile -t pids < <(pid_of mds.a)
  end_processes KILL "${pids[@]}"
  # The monitor last: an OSD going down waits up to 5 s for the monitor to hear of it.
  mapfile -t pids < <(for m in osd.0 mgr.x; do pid_of "$m"; done)
  end_processes TERM "${pids[@]}"
  mapfile -t pids < <(pid_of mon.a)
  end_processes TERM "${pids[@]}"
  finish_stop "$run"/*.pid
}

# daemon NAME PROGRAM ARG...: runs PROGRAM in the foreground of a background job in the
# namespace, its pid (nsenter execs it) in run/NAME.pid.
daemon() {
  local name=$1
  shift
  nsenter --net="/run/netns/$ns" "$@" -c "$conf" -f </dev/null >>"$log/$name.out" 2>&1 &
  echo $! >"$run/$name.pid"
}

write_conf() {
  cat >"$conf" <<EOF
[global]
fsid = $(cat /proc/sys/kernel/random/uuid)
mon host = v2:127.0.0.1:3300
auth cluster required = none
auth service required = none
auth client required = none
osd pool default size = 1
osd pool default min size = 1
mon allow pool size one = true
mon warn on pool no redundancy = false
osd pool default pg autoscale mode = off
osd crush chooseleaf type = 0
osd objectstore = memstore
run dir = $run
admin socket = $run/\$name.asok
log file = $log/\$name.log
mon data = $work/\$name
mgr data = $work/\$name
osd data = $work/\$name
mds data = $work/\$name
[mds]
mds tick interval = 0.1
EOF
}

osd_up() { cli osd stat 2>/dev/null | grep -q '1 up'; }
mds_active() { cli fs status "$fs_name" 2>/dev/null | grep -q active; }

# A file written through FROM is read through TO.
crosses() {
  local from=$1 to=$2 name=.probe-$1
  timeout 5 tee "$work/$from/$name" <<<"$from" >/dev/null 2>&1 &&
    [[ $(timeout 5 cat "$work/$to/$name" 2>/dev/null) == "$from" ]]
}

start() {
  mkdir -p "$log" "$run" "$work/mon.a" "$work/mgr.x" "$work/osd.0" "$work/mds.a" \
    "$work/mount-a" "$work/mount-b"
  make_netns cf
  write_conf

  quiet monmaptool --create --addv a '[v2:127.0.0.1:3300]' --fsid "$(awk '$1 == "fsid" { print $3 }' "$conf")" \
    "$work/monmap" || die "monmaptool failed (logs in $log)"
  quiet timeout 60 ceph-mon -c "$conf" --mkfs -i a --monmap "$work/monmap" ||
    die "the monitor's mkfs failed (logs in $log)"
  daemon mon.a ceph-mon -i a
  # The MDS waits as a standby until the file system exists; started early, it is ready sooner.
  daemon mds.a ceph-mds -i a
  daemon mgr.x ceph-mgr -i x
  local uuid
  uuid=$(cat /proc/sys/kernel/random/uuid)
  wait_for "the monitor" quiet cli osd new "$uuid"
  quiet timeout 60 nsenter --net="/run/netns/$ns" ceph-osd -c "$conf" -i 0 --mkfs --osd-uuid "$uuid" ||
    die "the OSD's mkfs failed (logs in $log)"
  daemon osd.0 ceph-osd -i 0
  wait_for "the OSD" osd_up

  quiet cli osd pool create "$fs_name-metadata" 8 || die "pool create failed (logs in $log)"
  quiet cli osd pool create "$fs_name-data" 8 || die "pool create failed (logs in $log)"
  quiet cli fs new "$fs_name" "$fs_name-metadata" "$fs_name-data" || die "fs new failed (logs in $log)"
  wait_for "the MDS" mds_active

  daemon client.a ceph-fuse --id a --client-fs="$fs_name" "${client_options[@]}" "$work/mount-a"
  daemon client.b ceph-fuse --id b --client-fs="$fs_name" "${client_options[@]}" "$work/mount-b"
  wait_for_mounts
}

run_command
