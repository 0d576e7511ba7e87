// The icons as windows show them: a QIcon made from the per-size images has
// every size the icon file has, with see-through corners.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "embedded.h"
#include "resources/resource.h"
#include "resources/resources.h"

namespace {

TEST(WindowIcons, EverySizeIsThereWithSeeThroughCorners) {
    embedded::read(veltrane_resources::MainFrameIconPath);   // registers the resources
    struct Case {
        int id;
        std::vector<int> sizes;
    };
    for (const Case& c : {Case{IDR_MAINFRAME, {16, 32, 48}}, Case{IDR_VELTRANETYPE, {16, 32}}}) {
        QIcon icon;
        for (const char* path : veltrane_resources::iconImagePaths(c.id)) icon.addFile(QString::fromUtf8(path));
        ASSERT_FALSE(icon.isNull()) << "icon " << c.id;
        for (int size : c.sizes) {
            EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << "icon " << c.id << " at " << size;
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            ASSERT_EQ(image.size(), QSize(size, size)) << "icon " << c.id;
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "icon " << c.id << " at " << size;
            EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << "icon " << c.id << " at " << size;
        }
    }
}

}  // namespace
