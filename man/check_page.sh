#!/usr/bin/env bash
# Fails when a manual page (plain or gzipped) makes groff warn or gives whatis no NAME line, or
# when its text as the reader sees it lacks one of the TEXTs given.
#
#   check_page.sh PAGE [TEXT...]
set -euo pipefail
page="$1"
shift
warnings="$(zcat -f "$page" | LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z 2>&1)"
if [ -n "$warnings" ]; then
  printf '%s: groff warns:\n%s\n' "$page" "$warnings" >&2
  exit 1
fi
lexgrog "$page"
# Plain text: no bold, underline or overstrike.
shown="$(zcat -f "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou)"
for text in "$@"; do
  if ! grep -qF -- "$text" <<<"$shown"; then
    printf '%s: the page as shown lacks %s\n' "$page" "$text" >&2
    exit 1
  fi
done
