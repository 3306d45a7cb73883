#!/usr/bin/env bash
# Installs every Debian package Tapewright needs to build, test and run.
# Idempotent: it calls apt-get only for packages that are missing, and runs
# `apt-get update` at most once.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ clang libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  # the workbench window: widgets, the script and NC editors, the form components
  libqt6opengl6-dev qt6-tools-dev libqscintilla2-qt6-dev
  # a virtual display for screenshots of the window, fonts for the offscreen platform
  xvfb xauth x11-apps imagemagick xdotool fonts-dejavu-core
  # spreadsheet automation: a real LibreOffice Calc and the UNO headers and libraries
  libreoffice-calc libreoffice-dev libreoffice-dev-common
  # fuzzing (libFuzzer and sanitizer runtimes for clang)
  libclang-rt-14-dev
  # reference programs of the benchmarks and the conformance suite
  fpc lua5.4 gawk
  # packaging: the icon's PNG sizes, the desktop entry's check, the Debian package
  librsvg2-bin desktop-file-utils dpkg-dev
  # a locale with a decimal comma, for the tests that read numbers whatever the locale
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests that check number reading under a decimal-comma locale need one.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: generating the de_DE.UTF-8 locale"
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
