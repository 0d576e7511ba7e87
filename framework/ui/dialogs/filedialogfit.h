#pragma once

class QFileDialog;

namespace fw {

/// Makes Qt's file dialog big enough to read: it opens at a size of its
/// font's measure (as much of the screen as it can have, up to about a
/// hundred characters by thirty lines), and each time it has read a folder
/// its columns take the width of their headings and cells, so that sizes,
/// types and dates show whole ("56.3 KiB", "Veltrane scene"), not cut short.
void fitFileDialog(QFileDialog& dialog);

}  // namespace fw
