#!/usr/bin/env bash
# Builds the Debian package and checks it the way a new machine would see it.
#
#   scripts/package.sh            build, package, check in temporary folders
#   TW_PACKAGE_APT_INSTALL=1 scripts/package.sh
#                                 also `apt-get install ./tapewright_*.deb` on this
#                                 machine (root or sudo), then runs the installed
#                                 programs from /usr/bin and removes the package
#
# Steps: builds the two programs (and the Calc link plugin when the build has it) into
# build/ (or $TW_BUILD_DIR); `cmake --install` into a temporary prefix and checks the
# layout; cpack makes tapewright_<version>_<arch>.deb; apt-get resolves its
# dependencies without installing (--simulate); the package is unpacked into a
# temporary root, where `tapewright-run --version`, an example script and
# `desktop-file-validate` run on what it installed. Needs scripts/setup.sh's packages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${TW_BUILD_DIR:-build}
say() { printf '\n== %s\n' "$*"; }

say "building"
targets=(tapewright tapewright-run tw_desktop_files)
if cmake --build "$build" --target help 2>/dev/null | grep -q '\btw_calclink\b'; then targets+=(tw_calclink); fi
./scripts/build.sh --target "${targets[@]}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

say "cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/tapewright bin/tapewright-run share/tapewright/examples/sample.nc \
         share/doc/tapewright/README.md share/applications/tapewright.desktop \
         share/mime/packages/tapewright.xml share/icons/hicolor/scalable/apps/tapewright.svg \
         share/icons/hicolor/48x48/apps/tapewright.png share/man/man1/tapewright-run.1 \
         share/man/man1/tapewright.1 share/bash-completion/completions/tapewright-run; do
  [ -e "$work/prefix/$f" ] || { echo "package.sh: the install lacks $f" >&2; exit 1; }
  echo "  $f"
done
if [ -e "$work/prefix/lib/tapewright/libtw_calclink.so" ]; then echo "  lib/tapewright/libtw_calclink.so"; fi
"$work/prefix/bin/tapewright" --version

say "cpack"
rm -f "$build"/tapewright_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$root/$build"/tapewright_*.deb)
echo "$deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends

say "apt-get install --simulate (the dependencies resolve)"
apt-get install --simulate -q "$deb" | grep -E '^(Inst|Conf) tapewright|^The following|^Inst' | head -n 20

say "the package unpacked into a temporary root"
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
"$usr/bin/tapewright-run" --version
examples="$usr/share/tapewright/examples"
run=$(mktemp -d -p "$work")
cp -r "$examples/." "$run"
(cd "$run" && "$usr/bin/tapewright-run" --nc sample.nc --out out.nc --print out.print --user-files "$run" \
   scripts/inch_to_mm.psc 2>"$run/err")
cmp "$run/out.nc" "$root/examples/expected/inch_to_mm.nc"
echo "inch_to_mm.psc through the installed runner: out.nc matches examples/expected/inch_to_mm.nc"
desktop-file-validate "$usr/share/applications/tapewright.desktop"
echo "desktop-file-validate: no complaints"
MANWIDTH=80 man -l "$usr/share/man/man1/tapewright-run.1" 2>/dev/null | head -n 8 || true
# The manual page and the completion come from the usage text: every option is in both.
for opt in $("$usr/bin/tapewright-run" --help | grep -oE '^  --[a-z-]+'); do
  grep -qF -- "${opt//-/\\-}" "$usr/share/man/man1/tapewright-run.1" \
    || { echo "package.sh: the manual page lacks $opt" >&2; exit 1; }
  grep -qF -- "$opt" "$usr/share/bash-completion/completions/tapewright-run" \
    || { echo "package.sh: the completion lacks $opt" >&2; exit 1; }
done
echo "the manual page and the completion name every option of tapewright-run --help"

if [ "${TW_PACKAGE_APT_INSTALL:-0}" = 1 ]; then
  say "apt-get install ./$(basename "$deb")"
  SUDO=""; if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  cp "$deb" "$work/"
  (cd "$work" && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "./$(basename "$deb")" | tail -n 3)
  /usr/bin/tapewright-run --version
  /usr/bin/tapewright --version
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -q tapewright | tail -n 1
fi
say "package.sh: all checks passed"
