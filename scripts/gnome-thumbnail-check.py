#!/usr/bin/python3
"""Makes thumbnails of scene files through GNOME's own thumbnail factory
(gnome-desktop, through GObject introspection), as GNOME's Files does: the
installed thumbnailer entry, run in the factory's sandbox. A scene gets a
picture of the right shape at each of the factory's sizes; a damaged file
and one beyond the entry's size bound get none.

    gnome-thumbnail-check.py SCENE DAMAGED TOO-LARGE
"""
import sys

import gi

gi.require_version('GnomeDesktop', '3.0')
from gi.repository import Gio, GLib, GnomeDesktop  # noqa: E402

MIME = 'application/x-veltrane-document'
scene, damaged, too_large = sys.argv[1:]
Size = GnomeDesktop.DesktopThumbnailSize
failures = []


def thumbnail(size, path):
    """The factory's picture of the file, or None where it makes none."""
    factory = GnomeDesktop.DesktopThumbnailFactory.new(size)
    uri = Gio.File.new_for_path(path).get_uri()
    if not factory.can_thumbnail(uri, MIME, 0):
        failures.append('the factory finds no thumbnailer for ' + MIME)
        return None
    try:
        return factory.generate_thumbnail(uri, MIME, None)
    except GLib.Error:
        return None


for size, longer in ((Size.NORMAL, 128), (Size.LARGE, 256), (Size.XLARGE, 512), (Size.XXLARGE, 1024)):
    picture = thumbnail(size, scene)
    if picture is None:
        failures.append('no %d-pixel thumbnail' % longer)
        continue
    shape = (picture.get_width(), picture.get_height())
    if shape != (longer, longer * 3 // 4):
        failures.append('the %d-pixel thumbnail is %d x %d' % (longer, *shape))
    if not any(picture.get_pixels()[i] for i in range(0, len(picture.get_pixels()), 4)):
        failures.append('the %d-pixel thumbnail has no sphere in it' % longer)
for path, what in ((damaged, 'a damaged file'), (too_large, 'a file beyond the bound')):
    if thumbnail(Size.LARGE, path) is not None:
        failures.append(what + ' got a thumbnail')

for failure in failures:
    print('gnome-thumbnail-check: ' + failure, file=sys.stderr)
sys.exit(1 if failures else 0)
