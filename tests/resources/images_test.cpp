// The embedded toolbar bitmap and icons: the formats the framework and the
// desktop expect, read back byte by byte and through Qt's image readers.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <set>
#include <tuple>
#include <vector>

#include "embedded.h"
#include "resources/resource.h"
#include "resources/resources.h"

namespace {

// Reads at any byte offset, aligned or not, and whatever the byte order of the machine. There is
// no range check, so callers first make sure that the bytes are there.
quint16 u16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}
quint32 u32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}
// Bitmap widths and heights are signed, and the sign of the height tells the order of the rows.
qint32 i32(const QByteArray& bytes, qsizetype at) { return static_cast<qint32>(u32(bytes, at)); }

// Sizes of the two headers a BMP file starts with. An image inside an icon file has only the
// second.
constexpr qsizetype kFileHeaderSize = 14;
constexpr qsizetype kInfoHeaderSize = 40;
// The background of the toolbar images, equal to entry 7 of the palette below.
const QColor kButtonFace(192, 192, 192);

// The standard sixteen colours in palette order.
const QRgb kStandardPalette[16] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// The front of an empty vector is undefined, so these tests need at least one toolbar in the
// tables.
const fw::ToolBarResource& toolBar() { return veltraneResources().toolbars.front(); }

// A separator takes a place in the command list but has no picture in the strip, so the strip's
// width follows from this count and not from the length of the list.
int toolBarImageCount() {
    int images = 0;
    for (int command : toolBar().commands) images += command != ID_SEPARATOR;
    return images;
}

TEST(ToolBarBitmap, HeaderSaysFourBitsAndOneImagePerButton) {
    const QByteArray bmp = embedded::read(toolBar().bitmap);
    // Everything read below lies in the first 14 + 40 + 64 = 118 bytes, so this check must stay
    // ahead of the reads and must stop the test.
    ASSERT_GE(bmp.size(), kFileHeaderSize + kInfoHeaderSize + 16 * 4);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(u32(bmp, 2), static_cast<quint32>(bmp.size()));
    const qsizetype info = kFileHeaderSize;
    EXPECT_EQ(u32(bmp, info), static_cast<quint32>(kInfoHeaderSize));
    EXPECT_EQ(i32(bmp, info + 4), toolBarImageCount() * toolBar().buttonWidth);
    EXPECT_EQ(i32(bmp, info + 8), toolBar().buttonHeight);   // positive: rows stored bottom-up
    EXPECT_EQ(u16(bmp, info + 12), 1);                       // planes
    EXPECT_EQ(u16(bmp, info + 14), 4);                       // bits per pixel
    EXPECT_EQ(u32(bmp, info + 16), 0u);                      // uncompressed
    // The pixel offset is the last field of the file header. It must be 118, which puts the pixels
    // straight after the sixteen palette entries.
    EXPECT_EQ(u32(bmp, kFileHeaderSize - 4), static_cast<quint32>(kFileHeaderSize + kInfoHeaderSize + 16 * 4));

    const qsizetype palette = kFileHeaderSize + kInfoHeaderSize;
    for (int i = 0; i < 16; ++i) {
        // A palette entry is four bytes in the order blue, green, red, unused, hence the reversed
        // indexes.
        const auto* entry = reinterpret_cast<const uchar*>(bmp.constData()) + palette + 4 * i;
        EXPECT_EQ(qRgb(entry[2], entry[1], entry[0]), kStandardPalette[i]) << "palette entry " << i;
    }
}

TEST(ToolBarBitmap, EveryImageHasTheButtonFaceInItsCorners) {
    QImage strip;
    ASSERT_TRUE(strip.loadFromData(embedded::read(toolBar().bitmap), "BMP"));
    // Fixed numbers, so that a change of the button size or count in the tables together with the
    // bitmap is still noticed here.
    EXPECT_EQ(strip.width(), 96);
    EXPECT_EQ(strip.height(), 15);
    const int w = toolBar().buttonWidth, h = toolBar().buttonHeight;
    for (int image = 0; image < toolBarImageCount(); ++image) {
        const int left = image * w;
        for (const QPoint corner :
             {QPoint(left, 0), QPoint(left + w - 1, 0), QPoint(left, h - 1), QPoint(left + w - 1, h - 1)}) {
            EXPECT_EQ(strip.pixelColor(corner), kButtonFace) << "image " << image << " at " << corner.x();
        }
        // Something is drawn on each button.
        int drawn = 0;
        // Counts the pixels that differ from the background. More than an eighth must: a 16 by 15
        // image has 240 pixels and would need at least 31.
        for (int y = 0; y < h; ++y)
            for (int x = left; x < left + w; ++x) drawn += strip.pixelColor(x, y) != kButtonFace;
        EXPECT_GT(drawn, w * h / 8) << "image " << image << " is almost empty";
    }
}

// One image of an icon file. The comparisons leave out the offset, so expected values can be
// written without knowing where an image is stored.
struct IconEntry {
    int width;
    int height;
    int bitCount;
    quint32 offset = 0;   // of the image's bitmap header; not part of the comparisons
    // Gives std::set its order. It must look at the same fields as ==, or a set would merge
    // entries that the comparison tells apart.
    bool operator<(const IconEntry& o) const {
        return std::tie(width, height, bitCount) < std::tie(o.width, o.height, o.bitCount);
    }
    bool operator==(const IconEntry& o) const {
        return std::tie(width, height, bitCount) == std::tie(o.width, o.height, o.bitCount);
    }
};

// Reads an icon file's directory and checks each entry against the bitmap
// header it points to.
std::vector<IconEntry> iconDirectory(const QByteArray& ico) {
    std::vector<IconEntry> entries;
    // The size is tested first, so the header is read only when its six bytes exist: a zero, the
    // type 1 for icons, and the count. A function with a return value cannot use the ASSERT
    // macros, so it records the failure and returns no entries.
    if (ico.size() < 6 || u16(ico, 0) != 0 || u16(ico, 2) != 1) {
        ADD_FAILURE() << "not an icon file";
        return entries;
    }
    const int count = u16(ico, 4);
    for (int i = 0; i < count; ++i) {
        // Directory entries of 16 bytes follow the 6-byte header, so entry 2 starts at 38.
        const qsizetype at = 6 + 16 * i;
        if (at + 16 > ico.size()) {
            ADD_FAILURE() << "directory cut short";
            break;
        }
        const auto* d = reinterpret_cast<const uchar*>(ico.constData()) + at;
        // One byte cannot hold 256, so the format writes that size as 0.
        const int width = d[0] ? d[0] : 256, height = d[1] ? d[1] : 256, bits = u16(ico, at + 6);
        const quint32 size = u32(ico, at + 8), offset = u32(ico, at + 12);
        // The colour count is a byte as well: 16 at four bits, and 0 at the greater depths.
        EXPECT_EQ(d[2], bits == 4 ? 16 : 0) << "colour count of entry " << i;
        // The sum is made in 64 bits, because two large 32-bit values could wrap round to a small
        // one and pass.
        EXPECT_LE(qint64(offset) + size, ico.size()) << "entry " << i << " points past the end";
        if (qint64(offset) + kInfoHeaderSize <= ico.size()) {
            EXPECT_EQ(i32(ico, offset + 4), width) << "entry " << i;
            EXPECT_EQ(i32(ico, offset + 8), 2 * height) << "entry " << i << ": colour rows and mask";
            EXPECT_EQ(u16(ico, offset + 14), bits) << "entry " << i;
        }
        // The entry is kept even when a check above failed, so its offset may point anywhere, and
        // code that uses it needs its own range check.
        entries.push_back({width, height, bits, offset});
    }
    return entries;
}

TEST(Icons, ApplicationIconHasThreeSizesAtThreeDepths) {
    const std::vector<IconEntry> entries = iconDirectory(embedded::read(veltrane_resources::MainFrameIconPath));
    std::set<IconEntry> expected;
    for (int size : {48, 32, 16})
        for (int bits : {4, 8, 24}) expected.insert({size, size, bits});
    // A set merges equal entries, so the count of nine is what catches an image listed twice. The
    // set comparison leaves the order free.
    EXPECT_EQ(entries.size(), 9u);
    EXPECT_EQ(std::set<IconEntry>(entries.begin(), entries.end()), expected);
}

TEST(Icons, DocumentIconHasTwoSizesAtSixteenColours) {
    const std::vector<IconEntry> entries = iconDirectory(embedded::read(veltrane_resources::DocumentIconPath));
    // Compared as vectors, so here the order counts too: the larger image comes first.
    const std::vector<IconEntry> expected = {{32, 32, 4}, {16, 16, 4}};
    EXPECT_EQ(entries, expected);
}

// Bytes in one row, padded to a multiple of four. 16 pixels at 1 bit make (16 + 31) / 32 * 4 = 4
// bytes, and 48 pixels at 24 bits make 144.
qsizetype rowStride(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// Whether the see-through mask marks pixel (x, y) of an icon image; mask rows
// are stored bottom-up after the colour rows.
bool maskedOut(const QByteArray& ico, const IconEntry& e, int x, int y) {
    // Four bytes for each palette colour: 64 bytes at 4 bits, 1024 at 8 bits, and no palette at
    // 24.
    const qsizetype palette = e.bitCount <= 8 ? 4 * (qsizetype(1) << e.bitCount) : 0;
    // For a 16 by 16 image at 4 bits the mask starts 40 + 64 + 8 * 16 = 232 bytes after the
    // image's header.
    const qsizetype mask = e.offset + kInfoHeaderSize + palette + rowStride(e.width, e.bitCount) * e.height;
    // The top row is stored last: y = 0 of that image lies 15 rows of 4 bytes further on, at 292.
    const qsizetype at = mask + rowStride(e.width, 1) * (e.height - 1 - y) + x / 8;
    // The highest bit of a byte is the leftmost pixel, so x = 8 is bit 7 of the second byte. A
    // position past the end counts as not masked.
    return at < ico.size() && (uchar(ico[at]) >> (7 - x % 8)) & 1;
}

// The rounded tile and the page leave the top left corner see-through at every
// size and depth, and the middle opaque.
TEST(Icons, MasksMarkTheCornerSeeThrough) {
    for (const char* path : {veltrane_resources::MainFrameIconPath, veltrane_resources::DocumentIconPath}) {
        const QByteArray ico = embedded::read(path);
        for (const IconEntry& e : iconDirectory(ico)) {
            EXPECT_TRUE(maskedOut(ico, e, 0, 0)) << path << " " << e.width << " at " << e.bitCount << " bits";
            EXPECT_FALSE(maskedOut(ico, e, e.width / 2, e.height / 2))
                << path << " " << e.width << " at " << e.bitCount << " bits";
        }
    }
}

// Qt reads every image of both icons at the size the directory gives; the
// first image, the one a plain reader shows, has its see-through corner.
TEST(Icons, QtReadsEveryImage) {
    for (const char* path : {veltrane_resources::MainFrameIconPath, veltrane_resources::DocumentIconPath}) {
        QByteArray bytes = embedded::read(path);
        const std::vector<IconEntry> entries = iconDirectory(bytes);
        // The buffer works on the array itself, so bytes must outlive it and stay unchanged while
        // the reader is in use.
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "ico");
        ASSERT_TRUE(reader.canRead()) << path << ": " << reader.errorString().toStdString();
        // Stops on a difference, because the loop indexes entries by the reader's image number.
        ASSERT_EQ(reader.imageCount(), static_cast<int>(entries.size())) << path;
        for (int i = 0; i < reader.imageCount(); ++i) {
            ASSERT_TRUE(reader.jumpToImage(i));
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << path << " image " << i;
            EXPECT_EQ(image.size(), QSize(entries[i].width, entries[i].height)) << path << " image " << i;
            if (i == 0) {
                EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << path;
            }
        }
    }
}

}  // namespace
