#!/usr/bin/env bash
# Configures and builds into build/ (extra arguments go to CMake, e.g. -DBBS_PHONE=...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build
