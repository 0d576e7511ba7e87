// The main window's title bar in a Wayland session, where the program draws
// it itself: the caption's text on screen, and a close through its button,
// clicked with the compositor's own pointer.
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "apptestsupport.h"
#include "compositorscreen.h"
#include "core/commandids.h"

namespace {

/// A run of columns of a band that hold ink, left to right.
struct Ink {
    int left = 0;
    int right = 0;   // inclusive
    int width() const { return right - left + 1; }
    int centre() const { return (left + right) / 2; }
};

/// The title bar as the compositor shows it: its most common colour and
/// the runs of columns that differ from it (the icon, the caption's words
/// with the spaces between them, the buttons).
struct TitleBand {
    QRgb background = 0;
    double backgroundShare = 0;
    std::vector<Ink> ink;

    /// The run nearest the middle: the caption.
    std::optional<Ink> caption(int width) const {
        std::optional<Ink> best;
        for (const Ink& run : ink)
            if (!best || std::abs(run.centre() - width / 2) < std::abs(best->centre() - width / 2)) best = run;
        return best;
    }
};

TitleBand readBand(const QImage& band) {
    TitleBand result;
    std::map<QRgb, int> counts;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x) ++counts[band.pixel(x, y) | 0xff000000u];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == counts.end()) return result;
    result.background = most->first;
    result.backgroundShare = double(most->second) / (band.width() * band.height());
    const auto differs = [bg = result.background](QRgb c) {
        return std::max({std::abs(qRed(c) - qRed(bg)), std::abs(qGreen(c) - qGreen(bg)), std::abs(qBlue(c) - qBlue(bg))}) >
               40;
    };
    // Spaces between the caption's words are narrower than this gap.
    constexpr int kGap = 8;
    for (int x = 0; x < band.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < band.height() && !inked; ++y) inked = differs(band.pixel(x, y));
        if (!inked) continue;
        if (!result.ink.empty() && x - result.ink.back().right <= kGap)
            result.ink.back().right = x;
        else
            result.ink.push_back({x, x});
    }
    return result;
}

/// The width of a caption in the title bar's font.
int captionWidth(const QString& text) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    return QFontMetrics(font).horizontalAdvance(text);
}

class WaylandTitleBar : public RunningApp {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        // Started as a user starts it: nothing is resized or drawn anew after
        // the window first shows, so what the compositor shows of the title
        // bar is what the first frames give it.
        ASSERT_TRUE(theApp.start({}));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame(), guitest::kPatienceMs));
        settle();
        ASSERT_NE(frame()->windowHandle(), nullptr);
        margins = frame()->windowHandle()->frameMargins();
        ASSERT_GT(margins.top(), 0) << "Qt's Wayland plugin gave the window no title bar";
        ASSERT_NO_FATAL_FAILURE(findFrame());
    }

    /// Where the main window's content lies on the screen, found through the
    /// view's picture (a client cannot learn where its windows are).
    void findFrame() {
        CVeltraneView* view = activeView();
        ASSERT_NE(view, nullptr);
        const QImage own = picture(view);
        std::optional<QPoint> at;
        QElapsedTimer clock;
        clock.start();
        while (!at && clock.elapsed() < guitest::kPatienceMs) {
            settle();
            at = compositorscreen::find(compositorscreen::grab(), own);
        }
        ASSERT_TRUE(at.has_value()) << "the view's picture is not on the screen";
        origin = *at - view->mapTo(frame(), QPoint(0, 0));
    }

    /// The title bar's band on the screen: the margin above the content, as
    /// wide as the window.
    QRect bandRect() const { return QRect(origin.x(), origin.y() - margins.top(), frame()->width(), margins.top()); }

    /// Reads the title bar until `accept` holds for it or the patience runs
    /// out; returns the last reading.
    TitleBand waitForBand(const std::function<bool(const TitleBand&)>& accept) {
        TitleBand band;
        QElapsedTimer clock;
        clock.start();
        do {
            settle();
            const QImage screen = compositorscreen::grab();
            band = readBand(screen.copy(bandRect()));
        } while (!accept(band) && clock.elapsed() < guitest::kPatienceMs);
        return band;
    }

    static bool showsCaption(const TitleBand& band, const QString& title, int width) {
        const std::optional<Ink> text = band.caption(width);
        const int expected = captionWidth(title);
        return band.backgroundShare > 0.6 && text && std::abs(text->width() - expected) <= expected / 5 + 2;
    }

    /// Runs xdotool on the compositor's X server, handling events meanwhile.
    static void pointer(const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", qEnvironmentVariable("VELTRANE_SEAT_DISPLAY"));
        tool.setProcessEnvironment(env);
        tool.start("xdotool", arguments);
        ASSERT_TRUE(guitest::waitUntil([&] { return tool.state() == QProcess::NotRunning; }));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        settle();
    }

    /// Whether the main window stops drawing once nothing changes: a few
    /// turns of the event loop in a row without a paint.
    static bool settlesWithoutPainting() {
        PaintCounter counter(frame());
        int quiet = 0;
        int last = 0;
        return guitest::waitUntil([&] {
            settle();
            quiet = counter.paints == last ? quiet + 1 : 0;
            last = counter.paints;
            return quiet >= 10;
        });
    }

    QMargins margins;
    QPoint origin;
};

TEST_F(WaylandTitleBar, ShowsTheCaptionAndFollowsItsChanges) {
    const int width = frame()->width();
    QString title = frame()->windowTitle();
    ASSERT_EQ(title, QStringLiteral("Veltrane - Veltrane1"));
    TitleBand band = waitForBand([&](const TitleBand& b) { return showsCaption(b, title, width); });
    EXPECT_GT(band.backgroundShare, 0.6) << "the title bar's band is not one colour";
    std::optional<Ink> text = band.caption(width);
    ASSERT_TRUE(text.has_value()) << "no ink in the title bar";
    EXPECT_NEAR(text->width(), captionWidth(title), captionWidth(title) / 5 + 2);
    // Centred in the bar, between the icon and the buttons.
    EXPECT_NEAR(text->centre(), width / 2, 20);
    const int longWidth = text->width();
    // One frame more after the window shows, not a frame after every frame.
    EXPECT_TRUE(settlesWithoutPainting()) << "the main window keeps drawing";
    // An event of the window other than being shown draws nothing more.
    {
        PaintCounter counter(frame());
        QEvent other(QEvent::User);
        QCoreApplication::sendEvent(frame()->windowHandle(), &other);
        EXPECT_TRUE(settlesWithoutPainting());
        EXPECT_EQ(counter.paints, 0);
    }

    // Without a document the caption is the program's name alone.
    ASSERT_TRUE(frame()->routeCommand(fw::cmd::FileClose));
    title = frame()->windowTitle();
    ASSERT_EQ(title, QStringLiteral("Veltrane"));
    band = waitForBand([&](const TitleBand& b) { return showsCaption(b, title, width); });
    text = band.caption(width);
    ASSERT_TRUE(text.has_value());
    EXPECT_NEAR(text->width(), captionWidth(title), captionWidth(title) / 5 + 2);
    EXPECT_LT(text->width(), longWidth * 2 / 3);
}

TEST_F(WaylandTitleBar, ItsCloseButtonClosesTheWindow) {
    if (qEnvironmentVariable("VELTRANE_SEAT_DISPLAY").isEmpty())
        GTEST_SKIP() << "the compositor has no pointer (scripts/weston-test.sh --seat gives it one)";
    const int width = frame()->width();
    const QString title = frame()->windowTitle();
    const TitleBand band = waitForBand([&](const TitleBand& b) { return showsCaption(b, title, width); });
    ASSERT_TRUE(showsCaption(band, title, width));
    // The close button is the last thing drawn at the bar's right end.
    ASSERT_GE(band.ink.size(), 2u);
    const Ink close = band.ink.back();
    ASSERT_GT(close.left, width * 3 / 4);
    const QPoint button(bandRect().left() + close.centre(), bandRect().center().y());
    ASSERT_TRUE(frame()->isVisible());

    ASSERT_NO_FATAL_FAILURE(pointer({"mousemove", QString::number(button.x()), QString::number(button.y())}));
    ASSERT_NO_FATAL_FAILURE(pointer({"click", "1"}));

    // An unchanged scene closes without a question, and the main window with it.
    EXPECT_TRUE(guitest::becomes([] { return frame()->isVisible(); }, false));
    EXPECT_TRUE(children().empty());
}

}  // namespace
