#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing;
# with --fuzz also clang and its libFuzzer runtime, with --lint clang-format and clang-tidy, with
# --cluster the GlusterFS and CephFS servers and clients the cluster load test runs (as root,
# with /dev/fuse).
set -euo pipefail
# groff-base and man-db check the manual pages; dpkg-dev and file let CPack find the package's
# dependencies; libtinfo-dev reads terminal capabilities, ncurses-term has the entries the tests
# draw on; libtelnet-dev speaks telnet to a board's caller (murmlix loads its libtelnet2), and
# inetutils-telnet is the real client the tests call a board with; xvfb, xterm, imagemagick
# (import) and xfonts-base (its fixed font) let a test watch the credits in a real xterm; strace
# holds racing writers each at one step.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev faketime libvterm-dev groff-base man-db
          dpkg-dev file libtinfo-dev ncurses-term libtelnet-dev inetutils-telnet xvfb xterm
          imagemagick xfonts-base strace)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
elif [ "${1:-}" = "--lint" ]; then
  packages+=(clang-format clang-tidy)
elif [ "${1:-}" = "--cluster" ]; then
  packages+=(glusterfs-server glusterfs-client ceph-mon ceph-mgr ceph-osd ceph-mds ceph-fuse
             iproute2)
fi
# One query for all; a package removed but for its configuration files counts as missing.
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
  grep -qx "ii  $package" <<<"$installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
