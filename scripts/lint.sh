#!/usr/bin/env bash
# The tree's style and static checks: clang-format must change nothing anywhere, and clang-tidy
# (.clang-tidy) must find nothing in the programs' code. Needs the compile commands of a build:
#   scripts/lint.sh [BUILD_DIRECTORY]      (default: build, as scripts/build.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --lint
build=${1:-build}
[[ -f $build/compile_commands.json ]] || {
  echo "lint.sh: no $build/compile_commands.json; run scripts/build.sh first" >&2
  exit 1
}

mapfile -t sources < <(git ls-files '*.cc' '*.h' '*.c')
clang-format --dry-run --Werror "${sources[@]}"

# Tests and fakes may take liberties the programs must not: only the programs' code is held to it.
# Every folder of the programs' code, as the layers of cmake/layering.cmake have them.
mapfile -t production < <(git ls-files 'common/*.cc' 'terminal/*.cc' 'process/*.cc' 'files/*.cc' \
  'tty/*.cc' 'startup/*.cc' 'lines/*.cc' 'store/*.cc' 'murmlix/*.cc' 'brisko/*.cc' |
  grep -v '_test\.cc$')
printf '%s\n' "${production[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null
echo "lint.sh: clang-format and clang-tidy found nothing"
