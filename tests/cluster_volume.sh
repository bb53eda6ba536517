#!/usr/bin/env bash
# A GlusterFS replica-2 volume on this machine, mounted twice, so that two FUSE clients stand
# for two machines sharing a directory. Needs root and the glusterfs server and client.
#
#   cluster_volume.sh start WORKDIR   prints WORKDIR/mount-a and WORKDIR/mount-b, one a line,
#                                     once a file written through one is read through the other
#   cluster_volume.sh stop WORKDIR    removes whatever start made, even half of it; idempotent
#
# Everything lives in WORKDIR (an empty directory): glusterd's state (glusterd/), logs (log/),
# run directory, sockets and pid files (run/), the bricks (brick-a, brick-b) and the mounts.
# glusterd, its bricks and its self-heal daemon run in a network namespace of their own (name
# in WORKDIR/netns) with only loopback up, and in a mount namespace of their own in which
# /var/lib/glusterd, /var/log/glusterfs and /run/gluster are WORKDIR's directories: glusterd 10
# and the CLI write there whatever the options say. The two clients run in the network
# namespace only (nsenter --net, not ip netns exec, which makes a mount namespace), so that
# their mounts are seen by the caller; each starts as `mount -t glusterfs 127.0.0.1:/shared DIR`
# would start it, with its log and pid file in WORKDIR. Left outside WORKDIR: /run/netns, and
# temporary files in /tmp that glusterd and the clients remove at once.
#
# Volume options: the defaults (glusterd 10.3), since the tests must show what a default volume
# does, but performance.quick-read, which the README asks boards to turn off: it keeps a small
# file's contents from a lookup for a second and serves reads from them, so a client read the
# data file's old count after another client's save, and its editor saved over that rumor. The
# clients mount it as the README asks of boards (below). Of the options that bear on
# POSIX locks and on renames seen across the clients, on are
# performance.open-behind with lazy-open (an open reaches the bricks only when needed; the
# ESTALE on a renamed-over file was seen with it on and off), performance.stat-prefetch
# (md-cache, 1 s) and performance.write-behind
# with flush-behind (writes and closes acknowledged before they reach the bricks); off are
# features.cache-invalidation (no client hears of another's changes), io-cache, read-ahead,
# readdir-ahead and nl-cache. The FUSE entry and attribute timeouts (1 s unless the clients set
# them, as they do below) let the kernel keep an old name or size that long. Locks are kept by the bricks' locks translator, so they conflict
# across the clients whatever the caching. The setup needs only `force` (both bricks on one
# host and the root file system) and bricks on 127.0.0.2 (the CLI refuses 127.0.0.1).
set -euo pipefail

readonly volume=shared
# As a board must mount it: without the kernel's page cache, which would keep showing a client
# the pages it read before another client wrote them; and with no name, attribute or metadata
# kept on the client, so that a reader on one mount finds a file another mount just renamed
# into place (with the 1 s defaults 85 % of the opens during a writer's loop on the other
# mount still failed after 8 tries over 80 ms; with these, none). CLUSTER_MOUNT_OPTIONS
# replaces them.
read -ra client_options <<<"${CLUSTER_MOUNT_OPTIONS-"--direct-io-mode=enable --entry-timeout=0 \
--negative-timeout=0 --attribute-timeout=0 --xlator-option=*md-cache.md-cache-timeout=0"}"
script=cluster_volume.sh
# shellcheck source=tests/volume_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/volume_common.sh"
parse_arguments "$@"

# The management CLI, in glusterd's namespaces: at its start it writes into /var/lib/glusterd.
cli() {
  local pid
  pid=$(glusterd_pid) || return 1
  timeout 30 nsenter --target="$pid" --net --mount gluster --mode=script \
    --glusterd-sock="$run/glusterd.socket" --log-file="$log/cli.log" "$@"
}

glusterd_pid() { pid_in "$work/glusterd.pid"; }

stop() {
  local m pid
  unmount_both
  for m in mount-a mount-b; do
    if pid=$(pid_in "$run/$m.pid"); then end_processes TERM "$pid"; fi
  done
  if pid=$(glusterd_pid); then
    quiet cli volume stop "$volume" force || true
    quiet cli volume delete "$volume" || true
    end_processes TERM "$pid"
  fi
  finish_stop "$work/glusterd.pid" "$run"/*.pid "$run"/*/*.pid "$run"/*/*/*.pid
}

glusterd_answers() { quiet cli volume list; }

bricks_online() {
  local xml
  xml=$(cli volume status "$volume" --xml 2>/dev/null) || return 1
  awk -v a="<path>$work/brick-a</path>" -v b="<path>$work/brick-b</path>" '
    index($0, a) { brick = "a" }
    index($0, b) { brick = "b" }
    /<status>1<\/status>/ && brick != "" { up[brick] = 1 }
    /<\/node>/ { brick = "" }
    END { exit !(up["a"] && up["b"]) }' <<<"$xml"
}

# A file written through FROM is on both bricks (FROM's client reaches both) and read through TO.
crosses() {
  local from=$1 to=$2 name=.probe-$1
  timeout 5 tee "$work/$from/$name" <<<"$from" >/dev/null 2>&1 &&
    [[ -e $work/brick-a/$name && -e $work/brick-b/$name ]] &&
    [[ $(timeout 5 cat "$work/$to/$name" 2>/dev/null) == "$from" ]]
}

start_client() {
  quiet nsenter --net="/run/netns/$ns" glusterfs --process-name fuse --volfile-server=127.0.0.1 \
    --volfile-id="$volume" --log-file="$log/$1.log" --pid-file="$run/$1.pid" \
    "${client_options[@]}" "$work/$1"
}

start() {
  mkdir -p "$work/glusterd" "$log" "$run" "$work/brick-a" "$work/brick-b" \
    "$work/mount-a" "$work/mount-b"
  make_netns cv

  # glusterd's copy of the mounts drops /run/netns and other volumes' FUSE mounts (GlusterFS's
  # and CephFS's), lest it keep
  # others' namespaces and mounts alive. The mkdir does nothing where the packages are installed.
  # shellcheck disable=SC2016
  quiet nsenter --net="/run/netns/$ns" unshare --mount --propagation private -- bash -euc '
    w=$1
    mkdir -p /var/lib/glusterd /var/log/glusterfs /run/gluster
    mount --bind "$w/glusterd" /var/lib/glusterd
    mount --bind "$w/log" /var/log/glusterfs
    mount --bind "$w/run" /run/gluster
    umount -l /run/netns 2>/dev/null || true
    findmnt -rn -t fuse.glusterfs,fuse.ceph-fuse -o TARGET | while read -r m; do umount -l "$m" || true; done
    exec glusterd --xlator-option "management.working-directory=$w/glusterd" \
      --xlator-option "management.run-directory=$w/run" \
      --xlator-option "management.glusterd-sockfile=$w/run/glusterd.socket" \
      --log-file="$w/log/glusterd.log" --pid-file="$w/glusterd.pid"' _ "$work" ||
    die "glusterd did not start (logs in $log)"
  wait_for "glusterd" glusterd_answers

  quiet cli volume create "$volume" replica 2 "127.0.0.2:$work/brick-a" "127.0.0.2:$work/brick-b" \
    force || die "volume create failed (logs in $log)"
  quiet cli volume set "$volume" performance.quick-read off || die "volume set failed (logs in $log)"
  quiet cli volume start "$volume" || die "volume start failed (logs in $log)"
  wait_for "the bricks" bricks_online

  start_client mount-a || die "client for mount-a did not start (logs in $log)"
  start_client mount-b || die "client for mount-b did not start (logs in $log)"
  wait_for_mounts
}

run_command
