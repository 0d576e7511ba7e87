#include "filedialogfit.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

namespace fw {

namespace {

// The size a file dialog asks for, in its font's average characters and lines.
constexpr int kWidthInCharacters = 100;
constexpr int kHeightInLines = 30;
// The most of the screen it takes, in percent of each side.
constexpr int kMostOfScreen = 80;

void fitColumns(QTreeView& files) {
    const QHeaderView* header = files.header();
    for (int column = 0; column < header->count(); ++column)
        if (!header->isSectionHidden(column)) files.resizeColumnToContents(column);
}

}  // namespace

void fitFileDialog(QFileDialog& dialog) {
    const QFontMetrics metrics(dialog.font());
    QSize wanted(kWidthInCharacters * metrics.averageCharWidth(), kHeightInLines * metrics.lineSpacing());
    if (const QScreen* screen = dialog.screen()) {
        const QSize most = screen->availableGeometry().size() * kMostOfScreen / 100;
        wanted = wanted.boundedTo(most);
    }
    dialog.resize(wanted.expandedTo(dialog.sizeHint()));

    auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!files || !model) return;
    // The model reads a folder in the background: the cells are known once
    // it has.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, files, [files] { fitColumns(*files); });
    fitColumns(*files);
}

}  // namespace fw
