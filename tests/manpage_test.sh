#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the manual page as a reader gets it: mandoc finds nothing to
# object to, no rendered line is wider than an 80-column terminal, and the
# title line carries a date and the version the build defines, and every
# option the program's help names is described.
#   manpage_test.sh MANPAGE VERSION [ZENTRAF]
set -euo pipefail
page="${1:?usage: manpage_test.sh MANPAGE VERSION}"
version="${2:?}"
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
command -v mandoc >/dev/null || { echo "FAIL: mandoc not found (scripts/install-deps test installs it)" >&2; exit 1; }

lint="$(mandoc -T lint "$page" 2>&1)" || true
[[ -z "$lint" ]] || fail "mandoc -T lint:"$'\n'"$lint"

# Bold and underline come as overstrikes: a character, a backspace, another.
# Counted in characters, so the typographic quotes count once.
too_wide() { sed 's/.\x08//g' | LC_ALL=C.UTF-8 grep -E '.{81}' || true; }
wide="$(mandoc -T ascii -O width=80 "$page" | too_wide)"
[[ -z "$wide" ]] || fail "lines wider than 80 columns (mandoc):"$'\n'"$wide"
if command -v man >/dev/null && command -v groff >/dev/null; then
  wide="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | too_wide)"
  [[ -z "$wide" ]] || fail "lines wider than 80 columns (man):"$'\n'"$wide"
fi

grep -Eq "^\.TH ZENTRAF 1 [0-9]{4}-[0-9]{2}-[0-9]{2} \"zentraf $version\"" "$page" ||
  fail "the title line wants a date (YYYY-MM-DD) and \"zentraf $version\": $(grep '^\.TH' "$page")"
program="${3:-}"
if [[ -n "$program" ]]; then
  rendered="$(mandoc -T ascii -O width=80 "$page" | sed 's/.\x08//g')"
  for opt in $("$program" --help | grep -Eo -- '--[a-z]+' | sort -u); do
    grep -q -- "$opt" <<<"$rendered" || fail "the manual page does not describe $opt"
  done
fi
exit $status
