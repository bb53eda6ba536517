#!/usr/bin/env bash
# Builds the Debian package of the build directory $1, unpacks it as dpkg would install it and
# runs the programs from there: what a sysop gets from the package, not from the build tree.
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
check_page="$source_dir/man/check_page.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, got: ${debs[*]}"
deb="${debs[0]}"

[ "$(dpkg-deb -f "$deb" Package)" = murmlix ] || fail "package name"
depends="$(dpkg-deb -f "$deb" Depends)"
# libtinfo6 and libtelnet2 are loaded, not linked: dpkg-shlibdeps cannot see them.
[[ "$depends" =~ ^libtinfo6,\ libtelnet2,\ libc6\ \(\>=\ [0-9.]+\)$ ]] ||
  fail "Depends should be libc6, libtinfo6 and libtelnet2: '$depends'"
# Files belong to root whoever builds the package.
if dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep .; then fail "files not owned by root"; fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
expected_files="./usr/bin/brisko
./usr/bin/murmlix
./usr/share/bash-completion/completions/murmlix
./usr/share/doc/murmlix/changelog.Debian.gz
./usr/share/doc/murmlix/copyright
./usr/share/man/man1/brisko.1.gz
./usr/share/man/man1/murmlix.1.gz"
actual_files="$(cd "$root" && find . -type f | sort)"
[ "$actual_files" = "$expected_files" ] || fail "package files:
$actual_files"
# The installed programs are self-contained: nothing they need comes from the build tree.
if ldd "$root/usr/bin/murmlix" "$root/usr/bin/brisko" | grep -F -e "not found" -e "$build"; then
  fail "unresolved or build-tree libraries"
fi

# The copyright file is in Debian's machine-readable format and carries LICENSE word for word.
copyright="$root/usr/share/doc/murmlix/copyright"
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright is not in the machine-readable format"
grep -qx "Files: \*" "$copyright" && grep -qx "License: Expat" "$copyright" ||
  fail "copyright has no 'Files: *' paragraph under the Expat licence"
[ "$(grep "^Copyright: " "$copyright")" = "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" ] ||
  fail "copyright names other holders than LICENSE"
[ "$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2)" = \
  "$(sed -n '/^Copyright (c) /,$p' "$source_dir/LICENSE" | tail -n +3 | sed 's/^$/./; s/^/ /')" ] ||
  fail "copyright's licence text differs from LICENSE"

# The changelog is gzipped without name or time (reproducible), and its one entry is this package.
changelog="$root/usr/share/doc/murmlix/changelog.Debian.gz"
[ "$(od -An -tx1 -N8 "$changelog" | tr -d ' \n')" = 1f8b080000000000 ] ||
  fail "changelog is not gzip -n: $(od -An -tx1 -N8 "$changelog")"
zcat "$changelog" >"$work/changelog"
entry() { dpkg-parsechangelog -l "$work/changelog" -S "$1"; }
[ "$(entry Version)" = "$(dpkg-deb -f "$deb" Version)" ] || fail "changelog version $(entry Version)"
[ "$(entry Distribution) $(entry Urgency)" = "unstable low" ] || fail "changelog distribution, urgency"
[ "$(entry Maintainer)" = "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "changelog maintainer"
[ "$(TZ=UTC0 date -R -d "$(entry Date)")" = "$(entry Date)" ] ||
  fail "changelog date '$(entry Date)' is not RFC 2822 in UTC"

# Completion offers the option words of murmlix(1)'s synopsis for the first argument, upper case
# even when the word was begun in lower case, and nothing after it.
synopsis_words="$(zcat "$root/usr/share/man/man1/murmlix.1.gz" | sed -n 's/^\.RB \[ \(.*\) \]$/\1/p' |
  tr -d '|' | xargs -n 1 | sort | xargs)"
[ -n "$synopsis_words" ] || fail "no option words in murmlix(1)'s synopsis"
completions="$(bash -c 'source "$1"
  function=$(complete -p murmlix | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
  for line in "murmlix " "murmlix c" "murmlix R "; do
    read -ra COMP_WORDS <<<"$line"
    [ "${line: -1}" = " " ] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "$function"
    echo "$line|$(printf "%s\n" "${COMPREPLY[@]}" | sort | xargs)"
  done' bash "$root/usr/share/bash-completion/completions/murmlix")"
[ "$completions" = "murmlix |$synopsis_words
murmlix c|C1
murmlix R |" ] || fail "completions (command line|offered words):
$completions"

board="$work/board"
mkdir "$board"
cd "$board"
export LC_ALL=C.UTF-8
banner="$("$root/usr/bin/murmlix" R </dev/null)"
[[ "$banner" == "MURMLIX v2.3ß - KORVAN  -=[ ZYRK  "*" ]=-" ]] || fail "murmlix R printed '$banner'"
[ "$(od -An -tx1 murmlix.ans | tr -d ' \n')" = 0d0a ] || fail "murmlix.ans on a new data file"
[ "$("$root/usr/bin/murmlix" N </dev/null)" = "Creating murmlix.dat and adding 6 default rumors..." ] ||
  fail "murmlix N"
brisko_banner="$("$root/usr/bin/brisko" </dev/null)"
[[ "$brisko_banner" == "Brisko v1.2 >7/2/91< - KORVAN -=[ ZYRK  "*" ]=-" ]] ||
  fail "brisko printed '$brisko_banner'"
[ "$(head -c 2 murmlix.ans | od -An -tx1 | tr -d ' \n')" = 0d0a ] && [ "$(stat -c %s murmlix.ans)" -gt 2 ] ||
  fail "brisko wrote no rumor after the reset"

# The manual pages render cleanly and quote the banners these very programs print.
declare -A banner_of=([murmlix]="$banner" [brisko]="$brisko_banner")
for page in murmlix brisko; do
  installed_page="$root/usr/share/man/man1/$page.1.gz"
  "$check_page" "$installed_page" >/dev/null
  zcat "$installed_page" | groff -man -Tutf8 2>/dev/null | grep -qF -- "${banner_of[$page]}" ||
    fail "$page(1) does not show the banner '${banner_of[$page]}'"
done
echo "package $(basename "$deb") installs and runs"
