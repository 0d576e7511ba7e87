#!/usr/bin/env bash
# package-check.sh [DEB]: checks the Debian package that scripts/package.sh
# builds (or DEB): the desktop entry with desktop-file-validate, the metainfo
# with appstreamcli, the package with lintian (no errors or warnings), and
# then, as root (or through sudo), for real: installs it with apt-get, checks
# its files, its programs, its thumbnailer and the desktop's databases that
# the triggers bring up to date, removes it and checks that it is all gone.
# A veltrane package installed before is replaced, and removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$("$root/scripts/package.sh")}
deb=$(realpath "$deb")
id=io.github.veltrane.Veltrane
mime=application/x-veltrane-document
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

# The validators, on the files as the package holds them.
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/$id.desktop" || fail "desktop-file-validate refused the entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli refused the metainfo"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2> >(grep -v "running with root privileges" >&2) ||
  fail "lintian found errors or warnings"
echo "package-check: desktop-file-validate, appstreamcli and lintian passed" >&2

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo)
else
  echo "package-check: not root: installing and removing the package is left out" >&2
  exit 0
fi
apt() { DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "$@" -y -qq -o Dpkg::Use-Pty=0 >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get $1 failed"; }; }
dpkg-query -W -f='${Status}' veltrane 2>/dev/null | grep -q "install ok installed" &&
  echo "package-check: replacing the veltrane package installed before" >&2

apt install "$deb"
trap 'DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq veltrane >/dev/null 2>&1; rm -rf "$work"' EXIT
dpkg-query -W -f='${Version}\n' veltrane | grep -qx "$(dpkg-deb -f "$deb" Version)" || fail "the package is not installed"
mapfile -t files < <(dpkg -L veltrane | while read -r f; do [[ -f $f ]] && echo "$f"; done)
for f in /usr/bin/veltrane /usr/bin/veltrane-scene "/usr/share/applications/$id.desktop" \
         /usr/share/mime/packages/veltrane.xml "/usr/share/metainfo/$id.metainfo.xml" \
         /usr/share/thumbnailers/veltrane.thumbnailer /usr/share/man/man1/veltrane.1.gz \
         /usr/share/man/man1/veltrane-scene.1.gz /usr/share/icons/hicolor/48x48/apps/veltrane.png \
         /usr/share/icons/hicolor/scalable/mimetypes/application-x-veltrane-document.svg; do
  printf '%s\n' "${files[@]}" | grep -qx "$f" || fail "$f is not installed"
done

# The programs, with no display.
env -u DISPLAY -u WAYLAND_DISPLAY veltrane --version | head -n 1 | grep -q "^Veltrane " || fail "veltrane --version"
env -u DISPLAY -u WAYLAND_DISPLAY veltrane-scene --help | grep -q "^Usage: veltrane-scene" || fail "veltrane-scene --help"
# The thumbnailer's own Exec line, as a file manager runs it, at each size a
# file manager asks for.
veltrane-scene make -o "$work/scene.vlt"
for size in 128 256 512 1024; do
  exec_line=$(sed -n 's/^Exec=//p' /usr/share/thumbnailers/veltrane.thumbnailer)
  exec_line=${exec_line//%s/$size}; exec_line=${exec_line//%i/$work/scene.vlt}; exec_line=${exec_line//%o/$work/thumb.png}
  rm -f "$work/thumb.png"
  env -u DISPLAY -u WAYLAND_DISPLAY $exec_line || fail "the thumbnailer failed: $exec_line"
  python3 - "$work/thumb.png" "$size" <<'PY' || fail "the thumbnail is not a $size-pixel PNG of the view's shape"
import struct, sys
data = open(sys.argv[1], 'rb').read()
size = int(sys.argv[2])
assert data[:8] == b'\x89PNG\r\n\x1a\n' and struct.unpack('>II', data[16:24]) == (size, size * 3 // 4)
PY
done
# And through GNOME's own thumbnail factory, in its sandbox, where it is
# installed (scripts/setup.sh installs it): a scene at each size, and no
# picture of a file that claims 4,294,967,295 spheres and holds one, nor of
# one beyond the entry's size bound.
if /usr/bin/python3 -c "import gi; gi.require_version('GnomeDesktop', '3.0')" 2>/dev/null; then
  veltrane-scene make --spheres 1 -o "$work/one.vlt"
  python3 - "$work/one.vlt" "$work/claims.vlt" <<'PY' || fail "no file claiming 4294967295 spheres"
import sys
data = open(sys.argv[1], 'rb').read()
count = data.index(b'CSphere') - 8   # the count, then the first object's class tag, schema and name
assert data[count:count + 4] == bytes.fromhex('0100ffff')
open(sys.argv[2], 'wb').write(data[:count] + bytes.fromhex('ffffffffffff') + data[count + 2:])
PY
  bound=$(sed -n 's/^Exec=.*--max-size \([0-9]*\).*/\1/p' /usr/share/thumbnailers/veltrane.thumbnailer)
  truncate -s $((bound * 1000000 + 1)) "$work/too-large.vlt"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_CACHE_HOME="$work/cache" \
    "$root/scripts/gnome-thumbnail-check.py" "$work/scene.vlt" "$work/claims.vlt" "$work/too-large.vlt" ||
    fail "GNOME's thumbnail factory made the wrong thumbnails"
else
  echo "package-check: GNOME's thumbnail factory (gir1.2-gnomedesktop-3.0) is not installed: left out" >&2
fi

# What the triggers of shared-mime-info and desktop-file-utils made of it.
[[ -f /usr/share/mime/application/x-veltrane-document.xml ]] || fail "the MIME database does not know $mime"
if [[ -f /usr/share/applications/mimeinfo.cache ]]; then
  grep -q "^$mime=.*$id.desktop" /usr/share/applications/mimeinfo.cache || fail "mimeinfo.cache does not know the entry"
fi
if dpkg-query -W -f='${Status}' gtk-update-icon-cache 2>/dev/null | grep -q "install ok installed"; then
  [[ /usr/share/icons/hicolor/icon-theme.cache -nt /usr/share/icons/hicolor/48x48/apps/veltrane.png ]] ||
    fail "the icon cache was not brought up to date"
fi
echo "package-check: installed, ran, thumbnailed, registered" >&2

apt remove veltrane
trap 'rm -rf "$work"' EXIT
dpkg-query -W -f='${Status}' veltrane 2>/dev/null | grep -q "install ok installed" && fail "the package is still installed"
for f in "${files[@]}"; do [[ ! -e $f ]] || fail "$f is left after removal"; done
[[ ! -e /usr/share/mime/application/x-veltrane-document.xml ]] || fail "the MIME database still knows $mime"
if [[ -f /usr/share/applications/mimeinfo.cache ]] && grep -q "$id.desktop" /usr/share/applications/mimeinfo.cache; then
  fail "mimeinfo.cache still names the entry"
fi
echo "package-check: removed cleanly (${#files[@]} files gone)" >&2
