#!/usr/bin/env bash
# Installs what Veltrane needs on a Debian 12 machine, when it is missing.
# Safe to run again and again: it installs nothing that is already there.
# Run as a normal user, it prints the apt-get line to run instead.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libbenchmark-dev
  libx11-dev libxcb1-dev libxcb-xkb-dev
  xvfb xauth xdotool x11-xserver-utils x11-utils
  # A real window manager for the GUI tests that run under one (xvfb-test.sh --wm).
  openbox
  # Saves that keep access lists and extended attributes are tested with
  # setfacl and setfattr.
  acl attr
  # The desktop entry is also read by GLib's own launcher (gio).
  libglib2.0-bin
  # Wayland: Qt's platform plugin, and Weston's headless compositor for the tests.
  qt6-wayland weston
  # Quality gates: clang with its sanitizer and libFuzzer runtimes and its
  # symbolizer, clang-tidy and cppcheck (scripts/sanitize.sh, fuzz.sh, analyze.sh).
  clang libclang-rt-14-dev llvm-14 clang-tidy cppcheck python3
  # The Debian package and its checks (scripts/package.sh, package-check.sh):
  # manual pages from the programs' help, dpkg-shlibdeps, and the validators.
  help2man dpkg-dev fakeroot lintian desktop-file-utils appstream shared-mime-info
  # The accessibility tests: a private D-Bus session with the accessibility
  # bus, and the assistive-technology client that screen readers use.
  dbus-daemon at-spi2-core python3-pyatspi
  # glTF export (veltrane-scene export) and the tools that check it: the
  # writer library, Node.js for the Khronos validator, assimp and f3d.
  libtinygltf-dev nodejs assimp-utils f3d
  # The thumbnailer run through GNOME's own thumbnail factory, as Files runs it.
  gir1.2-gnomedesktop-3.0 python3-gi
)
# npm comes with some builds of Node.js and apart from Debian's own.
command -v npm >/dev/null || packages+=(npm)
if [[ "${VELTRANE_SETUP_EXTRA:-}" != "" ]]; then
  read -r -a extra <<<"$VELTRANE_SETUP_EXTRA"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      as_root=(sudo)
    else
      echo "Veltrane needs these Debian packages. Install them with:" >&2
      echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
  else
    as_root=()
  fi
  echo "Installing: ${missing[*]}" >&2
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The npm packages the tests run (the Khronos glTF validator), at the versions
# of the lock file, into a cache folder of their own: never globally.
"$(dirname "$0")/setup-node.sh"
