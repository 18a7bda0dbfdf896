#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch
# root and checks what a sysop would get: the program, its manual page, and
# a program that runs from there and answers with its usage text.
#   package_test.sh BUILD_DIR
# Exits 77 (skipped) where dpkg is missing: the package is only built for
# Debian machines.
set -euo pipefail
build="$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)"
command -v dpkg >/dev/null || { echo "dpkg not found: skipped"; exit 77; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/zentraf-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$scratch"/out/zentraf_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one zentraf_*.deb, found: ${debs[*]}"
deb="${debs[0]}"

[[ "$(dpkg-deb -f "$deb" Package)" == zentraf ]] || fail "package name"
[[ "$(dpkg-deb -f "$deb" Maintainer)" == "zentraf developers" ]] || fail "maintainer"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libstdc++6 libiso9660; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root="$scratch/root"
dpkg -x "$deb" "$root"
bin="$root/usr/bin/zentraf"
man="$root/usr/share/man/man1/zentraf.1"
[[ -x "$bin" ]] || fail "usr/bin/zentraf missing or not executable"
[[ -f "$man" ]] || fail "usr/share/man/man1/zentraf.1 missing"
grep -q '^\.TH ZENTRAF 1' "$man" || fail "zentraf.1 is not the manual page"

printf '  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\r\n\r\nExample: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\r\n' \
  >"$scratch/usage.want"
status=0
"$bin" >"$scratch/usage.got" 2>"$scratch/usage.err" || status=$?
[[ $status -eq 1 ]] || fail "installed zentraf without arguments exited $status, want 1"
cmp "$scratch/usage.want" "$scratch/usage.got" || fail "usage text differs"
[[ ! -s "$scratch/usage.err" ]] || fail "unexpected standard error: $(cat "$scratch/usage.err")"
echo "package $(basename "$deb") installs bin/zentraf and its manual page"
