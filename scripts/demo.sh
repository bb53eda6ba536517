#!/usr/bin/env bash
# The main job on a demo board directory: a data file with the default rumors, then a random
# rumor into murmlix.ans, which is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
mkdir -p demo
cd demo
../build/murmlix/murmlix L >/dev/null   # any read creates an empty data file, so the reset can run
../build/murmlix/murmlix N
../build/murmlix/murmlix R
echo "--- demo/murmlix.ans:"
cat murmlix.ans
echo
