#!/usr/bin/env bash
# Builds the Debian package into build/package/ and installs it: murmlix and brisko in /usr/bin,
# their manual pages in /usr/share/man, the copyright file and changelog in
# /usr/share/doc/murmlix and murmlix's bash completion (extra arguments go to CMake, e.g.
# -DBBS_PHONE=...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh "$@"
rm -rf build/package
cpack --config build/CPackConfig.cmake -G DEB -B build/package >/dev/null
deb="$(echo "$PWD"/build/package/murmlix_*.deb)"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --reinstall "$deb"
echo "installed $(basename "$deb"): see man murmlix and man brisko"
