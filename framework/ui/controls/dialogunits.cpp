#include "dialogunits.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include "core/resourcetypes.h"

namespace fw {

namespace {
// The average width is measured over the letters of the alphabet, both cases.
const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kLettersPerCase = 26;
constexpr int kUnitsPerAverageWidth = 4;
constexpr int kUnitsPerHeight = 8;

// Windows' dialog fonts: placeholders for "the system's dialog font".
const QStringList kWindowsDialogFonts{"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "System"};

// a * b / c rounded to the nearest integer, halves away from zero.
int mulDivRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}
}  // namespace

DialogBaseUnits DialogBaseUnits::of(const QFont& font) {
    const QFontMetrics metrics(font);
    // Twice the per-letter width over both cases, halved with rounding.
    const int bothCases = metrics.horizontalAdvance(QString::fromLatin1(kAlphabet));
    return {(bothCases / kLettersPerCase + 1) / 2, metrics.height()};
}

int DialogBaseUnits::toPixelsX(int dialogUnits) const {
    return mulDivRounded(dialogUnits, averageWidth, kUnitsPerAverageWidth);
}

int DialogBaseUnits::toPixelsY(int dialogUnits) const { return mulDivRounded(dialogUnits, height, kUnitsPerHeight); }

QRect DialogBaseUnits::toPixels(int x, int y, int cx, int cy) const {
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(cx), toPixelsY(cy));
}

QFont dialogFont(const DialogTemplate& dialogTemplate) {
    QFont font = QApplication::font();
    const QString family = QString::fromUtf8(dialogTemplate.fontName ? dialogTemplate.fontName : "");
    if (!family.isEmpty() && !kWindowsDialogFonts.contains(family, Qt::CaseInsensitive) &&
        QFontDatabase::hasFamily(family))
        font.setFamily(family);
    if (dialogTemplate.fontPoints > 0) font.setPointSize(dialogTemplate.fontPoints);
    return font;
}

}  // namespace fw
