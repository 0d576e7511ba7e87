#!/usr/bin/env bash
# package.sh: builds the Debian package of Veltrane (Release, in build/package)
# with CPack and prints its path. Install it with: apt-get install ./veltrane_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/package"
# Debian's own compiler and linker flags (hardening), as its packages are built.
"$root/scripts/build.sh" "$build" Release -DVELTRANE_TESTS=OFF -DVELTRANE_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
cd "$build"
rm -f veltrane_*.deb
cpack -G DEB >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log" >&2; exit 1; }
ls "$build"/veltrane_*.deb
