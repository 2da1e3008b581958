#!/bin/sh
# Installs what the build and the tests need on a Debian machine.
set -e
packages="g++ cmake make libgtest-dev libfathom-dev xboard xvfb xauth fairymax chromium pgn-extract netpbm python3-pil fonts-dejavu-core mingw-w64 wine64 wine libxtst6"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq $missing
else
  echo "missing packages; as root run: apt-get install -y$missing"
  exit 1
fi
