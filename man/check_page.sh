#!/usr/bin/env bash
# Fails when a manual page (plain or gzipped) makes groff warn or gives whatis no NAME line.
set -euo pipefail
page="$1"
warnings="$(zcat -f "$page" | LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z 2>&1)"
if [ -n "$warnings" ]; then
  printf '%s: groff warns:\n%s\n' "$page" "$warnings" >&2
  exit 1
fi
lexgrog "$page"
