# What ceph_volume.sh and cluster_volume.sh share: their arguments, telling their own processes
# from everyone else's, ending them, and the checks that the two mounts see each other.
# Sourced, not run. The script sets `script` (its name, for messages) before sourcing it, and
# defines start, stop and `crosses FROM TO` (a file written through mount FROM is read through
# mount TO).
# shellcheck shell=bash
# The script sets `script` and reads what parse_arguments sets: checked alone, neither is seen.
# shellcheck disable=SC2034,SC2154

readonly start_seconds=60

die() {
  echo "$script: $*" >&2
  exit 1
}

# parse_arguments "$@": checks them and sets action, work, log, run and start's deadline.
parse_arguments() {
  [[ $# -eq 2 && ($1 == start || $1 == stop) ]] || die "usage: $script start|stop WORKDIR"
  [[ -d $2 ]] || die "$2: not a directory"
  [[ $(id -u) -eq 0 ]] || die "must run as root"
  action=$1
  work=$(cd "$2" && pwd -P)
  log=$work/log
  run=$work/run
  deadline=$((SECONDS + start_seconds))
}

# Daemons must not keep the caller's pipes open.
quiet() {
  local out=/dev/null
  [[ -d $log ]] && out=$log/commands.log
  "$@" </dev/null >>"$out" 2>&1
}

netns_name() { cat "$work/netns" 2>/dev/null || true; }

# make_netns PREFIX: a network namespace with only loopback up, its name in $ns and WORKDIR/netns.
make_netns() {
  ns=$1-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
  echo "$ns" >"$work/netns"
  ip netns add "$ns"
  ip -n "$ns" link set lo up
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

# pid_in FILE: the pid FILE names, if that process is ours.
pid_in() {
  local pid
  pid=$(cat "$1" 2>/dev/null) && [[ $pid =~ ^[0-9]+$ ]] && ours "$pid" && echo "$pid"
}

# our_pids PIDFILE...: our processes, from the namespace and from those of the files that exist.
our_pids() {
  local ns pid file
  ns=$(netns_name)
  {
    [[ -n $ns ]] && ip netns pids "$ns" 2>/dev/null
    for file in "$@"; do
      [[ -f $file ]] && cat "$file" 2>/dev/null && echo
    done
  } | grep -E '^[0-9]+$' | sort -un | while read -r pid; do
    [[ $pid -ne $$ ]] && ours "$pid" && echo "$pid"
  done
  return 0
}

gone() {
  local pid
  for pid in "$@"; do [[ -e /proc/$pid ]] && return 1; done
  return 0
}

# end_processes SIGNAL PID...: SIGNAL, then KILL after 5 s; waits until they are gone.
end_processes() {
  local signal=$1 i
  shift
  [[ $# -gt 0 ]] || return 0
  kill "-$signal" "$@" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    gone "$@" && return 0
    sleep 0.1
  done
  kill -KILL "$@" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    gone "$@" && return 0
    sleep 0.1
  done
}

# Reads /proc rather than stat the mount point: a dead FUSE client makes stat hang or fail.
mounted() { awk -v m="${1// /\\040}" '$5 == m { found = 1 } END { exit !found }' /proc/self/mountinfo; }

unmount_both() {
  local m
  for m in "$work/mount-a" "$work/mount-b"; do
    if mounted "$m"; then timeout 10 umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; fi
  done
}

# finish_stop PIDFILE...: ends whatever of ours is left, deletes the network namespace once
# nothing is in it, and fails naming what stayed.
finish_stop() {
  local m ns pids problems=()
  mapfile -t pids < <(our_pids "$@")
  end_processes TERM "${pids[@]}"

  for m in "$work/mount-a" "$work/mount-b"; do mounted "$m" && problems+=("$m still mounted"); done
  mapfile -t pids < <(our_pids "$@")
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

# wait_for WHAT COMMAND...: retries COMMAND until it succeeds or start's time is up.
wait_for() {
  local what=$1
  shift
  until "$@"; do
    ((SECONDS < deadline)) || {
      echo "$script: timed out waiting for $what (logs in $log)" >&2
      return 1
    }
    sleep 0.2
  done
}

client_up() { [[ $(timeout 5 stat -c %i "$work/$1" 2>/dev/null) == 1 ]]; }

empty() { [[ -z $(timeout 5 ls -A "$work/$1" 2>/dev/null) ]] && client_up "$1"; }

# Both clients answer, a file crosses each way, and both mounts are left empty.
wait_for_mounts() {
  wait_for "mount-a" client_up mount-a
  wait_for "mount-b" client_up mount-b
  wait_for "a file from mount-a in mount-b" crosses mount-a mount-b
  wait_for "a file from mount-b in mount-a" crosses mount-b mount-a
  timeout 5 rm -f "$work/mount-a/.probe-mount-a" "$work/mount-a/.probe-mount-b" ||
    die "cannot remove the probe files"
  wait_for "mount-a to be empty" empty mount-a
  wait_for "mount-b to be empty" empty mount-b
}

# A failed start takes down what it made.
on_exit() {
  local status=$?
  if [[ $status -ne 0 ]]; then
    [[ -s $log/commands.log ]] && tail -n 5 "$log/commands.log" >&2
    stop || true
  fi
}

# Runs the action parse_arguments found, with the script's start and stop.
run_command() {
  if [[ $action == stop ]]; then
    stop
    exit 0
  fi
  [[ ! -e $work/netns ]] || die "$work is in use: stop it first"
  trap on_exit EXIT
  start
  printf '%s\n' "$work/mount-a" "$work/mount-b"
}
