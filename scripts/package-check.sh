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
# The thumbnailer's own Exec line, as a file manager runs it.
veltrane-scene make -o "$work/scene.vlt"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/thumbnailers/veltrane.thumbnailer)
exec_line=${exec_line//%s/128}; exec_line=${exec_line//%i/$work/scene.vlt}; exec_line=${exec_line//%o/$work/thumb.png}
env -u DISPLAY -u WAYLAND_DISPLAY $exec_line || fail "the thumbnailer failed: $exec_line"
python3 - "$work/thumb.png" <<'PY' || fail "the thumbnail is not a 128 x 96 PNG"
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n' and struct.unpack('>II', data[16:24]) == (128, 96)
PY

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
