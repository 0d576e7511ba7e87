#pragma once

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

#include "app/veltrane.h"
#include "core/commandids.h"
#include "scene/veltranedoc.h"
#include "ui/mdichild.h"
#include "ui/mdiframe.h"
#include "view/veltraneview.h"

extern CVeltraneApp theApp;

/// Starts the real application in this process for one test and shuts it
/// down after, so every test begins from a fresh start-up.
class RunningApp : public ::testing::Test {
protected:
    void start(const QStringList& args = {}) {
        ASSERT_TRUE(theApp.start(args));
        frame()->resize(900, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
        settle();
    }
    void TearDown() override { theApp.shutdown(); }

    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
    }
    static fw::MdiFrame* frame() { return theApp.mainFrame(); }
    static std::vector<fw::MdiChild*> children() { return frame()->children(); }
    static CVeltraneView* viewOf(fw::MdiChild* child) { return static_cast<CVeltraneView*>(child->view()); }
    static CVeltraneView* activeView() { return static_cast<CVeltraneView*>(frame()->activeView()); }
    static CVeltraneDoc* docOf(fw::MdiChild* child) { return static_cast<CVeltraneDoc*>(child->document()); }

    /// The view's own picture, painted by its paint handler.
    static QImage picture(CVeltraneView* view) { return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

    static int countPixels(const QImage& image, QRect area, bool (*match)(QRgb)) {
        int n = 0;
        area &= image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += match(image.pixel(x, y)) ? 1 : 0;
        return n;
    }
    static bool isBlue(QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) > 100; }
    static bool isYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }
    static bool isBlack(QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0; }
    static QRect around(QPoint centre, int radius) {
        return QRect(centre - QPoint(radius, radius), QSize(2 * radius, 2 * radius));
    }
};
