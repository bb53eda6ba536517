#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing;
# with --fuzz also clang and its libFuzzer runtime.
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev faketime libvterm-dev)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
