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
readonly start_seconds=60

die() {
  echo "cluster_volume.sh: $*" >&2
  exit 1
}

[[ $# -eq 2 && ($1 == start || $1 == stop) ]] || die "usage: cluster_volume.sh start|stop WORKDIR"
[[ -d $2 ]] || die "$2: not a directory"
[[ $(id -u) -eq 0 ]] || die "must run as root"
work=$(cd "$2" && pwd -P)
log=$work/log
run=$work/run

# Daemons must not keep the caller's pipes open.
quiet() {
  local out=/dev/null
  [[ -d $log ]] && out=$log/commands.log
  "$@" </dev/null >>"$out" 2>&1
}

netns_name() { cat "$work/netns" 2>/dev/null || true; }

# The management CLI, in glusterd's namespaces: at its start it writes into /var/lib/glusterd.
cli() {
  local pid
  pid=$(glusterd_pid) || return 1
  timeout 30 nsenter --target="$pid" --net --mount gluster --mode=script \
    --glusterd-sock="$run/glusterd.socket" --log-file="$log/cli.log" "$@"
}

glusterd_pid() {
  local pid
  pid=$(cat "$work/glusterd.pid" 2>/dev/null) && [[ $pid =~ ^[0-9]+$ ]] && ours "$pid" &&
    echo "$pid"
}

# A process is ours if it is in our network namespace or names WORKDIR on its command line;
# pid files alone could name a recycled pid.
ours() {
  local ns
  ns=$(netns_name)
  [[ -e /proc/$1 ]] || return 1
  if [[ -n $ns && -e /run/netns/$ns ]] &&
    [[ $(stat -L -c %i "/proc/$1/ns/net" 2>/dev/null) == $(stat -L -c %i "/run/netns/$ns") ]]; then
    return 0
  fi
  tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -qF -- "$work/"
}

our_pids() {
  local ns pid file
  ns=$(netns_name)
  {
    [[ -n $ns ]] && ip netns pids "$ns" 2>/dev/null
    for file in "$work/glusterd.pid" "$run"/*.pid "$run"/*/*.pid "$run"/*/*/*.pid; do
      [[ -f $file ]] && cat "$file" 2>/dev/null && echo
    done
  } | grep -E '^[0-9]+$' | sort -un | while read -r pid; do
    [[ $pid -ne $$ ]] && ours "$pid" && echo "$pid"
  done
  return 0
}

# TERM, then KILL after 5 s.
end_processes() {
  local pid left i
  [[ $# -gt 0 ]] || return 0
  kill -TERM "$@" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    left=()
    for pid in "$@"; do [[ -e /proc/$pid ]] && left+=("$pid"); done
    [[ ${#left[@]} -eq 0 ]] && return 0
    sleep 0.1
  done
  kill -KILL "${left[@]}" 2>/dev/null || true
  sleep 0.2
}

# Reads /proc rather than stat the mount point: a dead FUSE client makes stat hang or fail.
mounted() { awk -v m="${1// /\\040}" '$5 == m { found = 1 } END { exit !found }' /proc/self/mountinfo; }

stop() {
  local m pid ns pids problems=()
  for m in "$work/mount-a" "$work/mount-b"; do
    if mounted "$m"; then timeout 10 umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; fi
  done
  for pid in "$run/mount-a.pid" "$run/mount-b.pid"; do
    pid=$(cat "$pid" 2>/dev/null) && [[ $pid =~ ^[0-9]+$ ]] && ours "$pid" && end_processes "$pid"
  done
  if pid=$(glusterd_pid); then
    quiet cli volume stop "$volume" force || true
    quiet cli volume delete "$volume" || true
    end_processes "$pid"
  fi
  mapfile -t pids < <(our_pids)
  end_processes "${pids[@]}"

  for m in "$work/mount-a" "$work/mount-b"; do mounted "$m" && problems+=("$m still mounted"); done
  mapfile -t pids < <(our_pids)
  [[ ${#pids[@]} -eq 0 ]] || problems+=("processes left: ${pids[*]}")
  ns=$(netns_name)
  if [[ -n $ns && -e /run/netns/$ns ]]; then
    if [[ ${#pids[@]} -eq 0 ]]; then
      ip netns delete "$ns" 2>/dev/null || problems+=("cannot delete network namespace $ns")
    else
      problems+=("network namespace $ns kept for them")
    fi
  fi
  [[ ${#problems[@]} -eq 0 ]] || die "stop: ${problems[*]}"
}

deadline=$((SECONDS + start_seconds))

# wait_for WHAT COMMAND...: retries COMMAND until it succeeds or start's time is up.
wait_for() {
  local what=$1
  shift
  until "$@"; do
    ((SECONDS < deadline)) || {
      echo "cluster_volume.sh: timed out waiting for $what (logs in $log)" >&2
      return 1
    }
    sleep 0.2
  done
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

client_up() { [[ $(timeout 5 stat -c %i "$work/$1" 2>/dev/null) == 1 ]]; }

# A file written through FROM is on both bricks (FROM's client reaches both) and read through TO.
crosses() {
  local from=$1 to=$2 name=.probe-$1
  timeout 5 tee "$work/$from/$name" <<<"$from" >/dev/null 2>&1 &&
    [[ -e $work/brick-a/$name && -e $work/brick-b/$name ]] &&
    [[ $(timeout 5 cat "$work/$to/$name" 2>/dev/null) == "$from" ]]
}

empty() { [[ -z $(timeout 5 ls -A "$work/$1" 2>/dev/null) ]] && client_up "$1"; }

start_client() {
  quiet nsenter --net="/run/netns/$ns" glusterfs --process-name fuse --volfile-server=127.0.0.1 \
    --volfile-id="$volume" --log-file="$log/$1.log" --pid-file="$run/$1.pid" \
    "${client_options[@]}" "$work/$1"
}

# A failed start takes down what it made.
on_exit() {
  local status=$?
  if [[ $status -ne 0 ]]; then
    [[ -s $log/commands.log ]] && tail -n 5 "$log/commands.log" >&2
    stop || true
  fi
}

start() {
  [[ ! -e $work/netns ]] || die "$work is in use: stop it first"
  trap on_exit EXIT
  mkdir -p "$work/glusterd" "$log" "$run" "$work/brick-a" "$work/brick-b" \
    "$work/mount-a" "$work/mount-b"
  ns=cv-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
  echo "$ns" >"$work/netns"
  ip netns add "$ns"
  ip -n "$ns" link set lo up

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
  wait_for "mount-a" client_up mount-a
  wait_for "mount-b" client_up mount-b
  wait_for "a file from mount-a in mount-b" crosses mount-a mount-b
  wait_for "a file from mount-b in mount-a" crosses mount-b mount-a
  timeout 5 rm -f "$work/mount-a/.probe-mount-a" "$work/mount-a/.probe-mount-b" ||
    die "cannot remove the probe files"
  wait_for "mount-a to be empty" empty mount-a
  wait_for "mount-b to be empty" empty mount-b
}

if [[ $1 == stop ]]; then
  stop
  exit 0
fi

start
printf '%s\n' "$work/mount-a" "$work/mount-b"
