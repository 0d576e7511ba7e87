// The tests' waits for the screen: a wait gives up once the screen is settled
// on a picture it does not accept, long before its patience runs out, and
// goes on waiting while the window paints or something is being drawn. The
// patience is set here by VELTRANE_TEST_PATIENCE (tests/quality/CMakeLists.txt).
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "guitestsupport.h"

namespace {

constexpr int kSetPatienceMs = 16000;   // VELTRANE_TEST_PATIENCE
constexpr int kLongerThanSettlingMs = 1000;

// A widget of one colour, painted again whenever asked.
class Plain : public QWidget {
public:
    Plain() {
        resize(120, 90);
        show();
    }
    QColor colour = Qt::red;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

bool isBlue(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2) == QColor(Qt::blue); }
bool isRed(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2) == QColor(Qt::red); }

class ScreenWait : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(guitest::waitUntil([&] { return isRed(guitest::onScreen(&widget)); }))
            << "the widget shows red first";
    }
    Plain widget;
};

TEST(Patience, ComesFromTheSettingAndSettlingIsAPartOfIt) {
    EXPECT_EQ(testsupport::patienceMs(), kSetPatienceMs);
    EXPECT_EQ(guitest::kPatienceMs, kSetPatienceMs);
    EXPECT_EQ(testsupport::settleMs(), 2000);
    EXPECT_GT(testsupport::knownFrameMs(), 0.0);
}

TEST_F(ScreenWait, GivesUpOnceTheScreenShowsAnotherPictureAndNothingPaints) {
    QElapsedTimer clock;
    clock.start();
    const QImage last = guitest::waitForScreen(&widget, isBlue);
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(isRed(last)) << "the picture the wait saw last";
    EXPECT_GE(took, testsupport::settleMs());
    EXPECT_LT(took, kSetPatienceMs / 2) << "the wait ended once nothing more came, not at its patience";
}

TEST_F(ScreenWait, GoesOnWhileTheWindowPaintsTheSamePicture) {
    // Red painted again and again for longer than a wait settles in, then blue.
    QElapsedTimer clock;
    clock.start();
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (clock.elapsed() > testsupport::settleMs() + kLongerThanSettlingMs) widget.colour = Qt::blue;
        widget.update();
    });
    again.start(100);
    const int before = widget.paints;
    EXPECT_TRUE(isBlue(guitest::waitForScreen(&widget, isBlue)));
    EXPECT_GT(widget.paints, before + 5) << "the red was painted again meanwhile";
}

TEST_F(ScreenWait, GoesOnWhileSomethingIsBeingDrawn) {
    QElapsedTimer clock;
    clock.start();
    const auto done = [&] { return clock.elapsed() > testsupport::settleMs() + kLongerThanSettlingMs; };
    EXPECT_TRUE(guitest::waitUntilSettled(&widget, done, [&] { return !done(); }));
    EXPECT_FALSE(guitest::waitUntilSettled(&widget, [] { return false; }))
        << "with nothing drawn nor painted it settles";
    EXPECT_LT(clock.elapsed(), kSetPatienceMs);
}

}  // namespace
