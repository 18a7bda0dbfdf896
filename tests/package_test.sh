#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as `make package` does (a Release tree of its
# own), unpacks it into a scratch root and checks what a sysop would get:
# the program, hardened and stripped, answering with its usage text; its
# manual page, copyright and changelog; the control fields; and lintian's
# verdict, which may only object to the maintainer's address.
#   package_test.sh SOURCE_DIR BUILD_DIR MAINTAINER [CMAKE_ARG...]
# Exits 77 (skipped) where dpkg is missing: the package is only built for
# Debian machines.
set -euo pipefail
src="$(cd "${1:?usage: package_test.sh SOURCE_DIR BUILD_DIR MAINTAINER [CMAKE_ARG...]}" && pwd)"
build="${2:?}"
maintainer="${3:?}"
shift 3
command -v dpkg >/dev/null || { echo "dpkg not found: skipped"; exit 77; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/zentraf-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cmake cpack dpkg-deb lintian readelf gzip; do
  command -v "$tool" >/dev/null || fail "$tool not found (scripts/install-deps build test installs it)"
done

# Quietly, unless it fails: the log of a build is long.
quiet() {
  "$@" >"$scratch/step.log" 2>&1 || { cat "$scratch/step.log" >&2; fail "$*"; }
}
quiet cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "-DZENTRAF_MAINTAINER=$maintainer" "$@"
quiet cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
quiet cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out"
debs=("$scratch"/out/zentraf_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one zentraf_*.deb, found: ${debs[*]}"
deb="${debs[0]}"

# Control fields.  The version comes from the build; the changelog and the
# manual page must name the same one.
version="$(dpkg-deb -f "$deb" Version)"
upstream="${version%-*}"
[[ "$(dpkg-deb -f "$deb" Package)" == zentraf ]] || fail "package name"
[[ "$(basename "$deb")" == "zentraf_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ]] ||
  fail "file name $(basename "$deb") for version $version"
[[ "$(dpkg-deb -f "$deb" Maintainer)" == "$maintainer" ]] ||
  fail "Maintainer is '$(dpkg-deb -f "$deb" Maintainer)', want '$maintainer'"
depends="$(dpkg-deb -f "$deb" Depends)"
# The C++ runtime is linked in; zlib inflates archive members.
for lib in libc6 zlib1g; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ "$depends" != *libarchive* ]] || fail "Depends names libarchive: $depends"

# Contents: these files and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$scratch/files.got"
printf '%s\n' ./usr/bin/zentraf ./usr/share/doc/zentraf/changelog.Debian.gz \
  ./usr/share/doc/zentraf/copyright ./usr/share/man/man1/zentraf.1.gz | sort >"$scratch/files.want"
diff -u "$scratch/files.want" "$scratch/files.got" >&2 || fail "package contents differ"

root="$scratch/root"
dpkg -x "$deb" "$root"
doc="$root/usr/share/doc/zentraf"

# Compressed documents: gzip -9n, so no name or time stamp in the header
# (byte 3: flags, bytes 4-7: time), and the text as in the source tree.
check_gzip() {
  local gz="$1" want="$2"
  gzip -t "$gz" || fail "$gz is not gzip"
  [[ "$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' \n')" == 0000000000 ]] ||
    fail "$(basename "$gz") carries a name or a time stamp"
  gzip -dc "$gz" | cmp - "$want" || fail "$(basename "$gz") differs from $want"
}
check_gzip "$root/usr/share/man/man1/zentraf.1.gz" "$src/man/zentraf.1"
check_gzip "$doc/changelog.Debian.gz" "$src/packaging/debian/changelog"
cmp "$doc/copyright" "$src/packaging/debian/copyright" || fail "copyright differs"
[[ "$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)" == "zentraf ($version) "* ]] ||
  fail "the changelog's last entry is not $version"
[[ "$(gzip -dc "$root/usr/share/man/man1/zentraf.1.gz" | grep '^\.TH')" == *"\"zentraf $upstream\""* ]] ||
  fail "the manual page does not name zentraf $upstream"

# The program: stripped, and hardened as Debian builds its packages.  (The
# readelf output is taken whole: grep -q on a pipe would cut it short.)
bin="$root/usr/bin/zentraf"
[[ -x "$bin" ]] || fail "usr/bin/zentraf missing or not executable"
sections="$(readelf -SW "$bin")"
[[ "$sections" != *" .symtab "* ]] || fail "zentraf is not stripped"
[[ "$sections" != *" .comment "* ]] || fail "zentraf keeps its .comment section"
[[ "$(readelf -hW "$bin")" =~ Type:\ +DYN ]] || fail "zentraf is not position independent"
[[ "$(readelf -lW "$bin")" == *GNU_RELRO* ]] || fail "zentraf has no RELRO segment"
[[ "$(readelf -dW "$bin")" =~ BIND_NOW|FLAGS_1.*\ NOW ]] || fail "zentraf binds lazily (no -z now)"
[[ "$(readelf --dyn-syms -W "$bin")" == *__stack_chk_fail* ]] || fail "zentraf has no stack protector"
# Whether the checked calls show up depends on the calls the code makes, so
# FORTIFY_SOURCE is checked where it is given: on every compile.
unfortified="$(grep '"command"' "$build/compile_commands.json" | grep -v -- '-D_FORTIFY_SOURCE=2' || true)"
[[ -z "$unfortified" ]] || fail "compiled without -D_FORTIFY_SOURCE=2: $unfortified"

printf '  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\r\n\r\nExample: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\r\n' \
  >"$scratch/usage.want"
status=0
"$bin" >"$scratch/usage.got" 2>"$scratch/usage.err" || status=$?
[[ $status -eq 1 ]] || fail "installed zentraf without arguments exited $status, want 1"
cmp "$scratch/usage.want" "$scratch/usage.got" || fail "usage text differs"
[[ ! -s "$scratch/usage.err" ]] || fail "unexpected standard error: $(cat "$scratch/usage.err")"
got_version="$("$bin" --version)" || fail "installed zentraf --version failed"
[[ "$got_version" == "zentraf ${version%-*}" ]] ||
  fail "installed zentraf --version says \"$got_version\", the package is $version"

# lintian: errors and warnings fail the package, save those about the mail
# host of the configured maintainer (a local package may name a local
# address); every tag is shown.
allowed='(bogus-mail-host|mail-address-loops-or-bounces) Maintainer'
# The report is kept as BUILD_DIR/lintian.log for CI to show.
lintian_log="$build/lintian.log"
lintian --display-info --fail-on none "$deb" >"$lintian_log" 2>&1 ||
  { cat "$lintian_log" >&2; fail "lintian did not run"; }
cat "$lintian_log"
if grep -E '^[EW]: ' "$lintian_log" | grep -Ev "^[EW]: zentraf: $allowed "; then
  fail "lintian reports errors or warnings"
fi
echo "package $(basename "$deb") installs bin/zentraf, its manual page, copyright and changelog"
