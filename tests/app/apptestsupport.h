#pragma once

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

#include "app/veltrane.h"
#include "guitestsupport.h"
#include "core/commandids.h"
#include "scene/veltranedoc.h"
#include "ui/documents/mdichild.h"
#include "ui/windows/mdiframe.h"
#include "view/veltraneview.h"
#include "resources/resource.h"
#include "ui/dialogs/dialog.h"

extern CVeltraneApp theApp;

/// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

/// Starts the real application in this process for one test and shuts it
/// down after, so every test begins from a fresh start-up.
class RunningApp : public ::testing::Test {
protected:
    void start(const QStringList& args = {}) {
        ASSERT_TRUE(theApp.start(args));
        frame()->resize(900, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame(), guitest::kPatienceMs));
        settle();
    }
    void TearDown() override;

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

    /// The view painted now by its paint handler, as when the program asks
    /// for a paint (which also gives every sphere its hit rectangle), and
    /// what it drew. What the screen shows after the event loop has run is
    /// guitest::onScreen.
    static QImage picture(CVeltraneView* view) {
        view->UpdateWindow();
        return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }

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

/// The program started with its default scene shown once: the view, its
/// document and the spheres in list order, each with its hit rectangle.
class ShownScene : public RunningApp {
protected:
    void SetUp() override {
        start();
        view = activeView();
        doc = view->GetDocument();
        picture(view);
        for (const CSphere* s : doc->m_sphereList) spheres.push_back(s);
    }
    /// The list position of the view's pick, or -1.
    int selectedIndex() const {
        for (std::size_t i = 0; i < spheres.size(); ++i)
            if (spheres[i] == view->m_pSelected) return static_cast<int>(i);
        return -1;
    }

    CVeltraneView* view = nullptr;
    CVeltraneDoc* doc = nullptr;
    std::vector<const CSphere*> spheres;
};

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

/// The one pending answer to a modal window; a new one replaces it, and
/// each test ends by cancelling what is left.
inline QPointer<QTimer>& pendingModalAnswer() {
    static QPointer<QTimer> timer;
    return timer;
}
inline void cancelModalAnswer() {
    if (pendingModalAnswer()) delete pendingModalAnswer().data();
}

/// Answers the next modal window (a message box or a file dialog) from
/// inside its modal run, once it is on screen as a user would see it first:
/// `answer` gets the window and must close it.
inline void whenModalAppears(std::function<void(QWidget*)> answer) {
    cancelModalAnswer();
    auto* timer = new QTimer;
    pendingModalAnswer() = timer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        // A window shown is painted as it is exposed: only then can a user
        // click into it (the properties dialog, for one, takes its colour
        // from its sliders when it paints).
        EXPECT_TRUE(QTest::qWaitForWindowExposed(modal, guitest::kPatienceMs));
        if (modal) answer(modal);
    });
    timer->start(20);
}

/// Presses a standard button of the next message box and keeps its text
/// (the line beneath it, when there is one, after a line break) and its icon.
inline void answerMessageBox(QMessageBox::StandardButton button, QString* text = nullptr,
                             QMessageBox::Icon* icon = nullptr) {
    whenModalAppears([button, text, icon](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return;
        if (text) *text = box->informativeText().isEmpty() ? box->text() : box->text() + '\n' + box->informativeText();
        if (icon) *icon = box->icon();
        if (QAbstractButton* b = box->button(button)) b->click();
        else box->done(0);
    });
}

/// Runs the Properties command on the pick and accepts the dialog with red
/// at its end and blue at its start, by real keys; says whether the dialog
/// came.
inline bool acceptRedThroughProperties(fw::MdiFrame* frame) {
    bool seen = false;
    whenModalAppears([&seen](QWidget* w) {
        auto* dialog = dynamic_cast<fw::Dialog*>(w);
        if (!dialog) return;
        seen = true;
        QTest::keyClick(dialog->GetDlgItem(IDC_SLIDER_RED), Qt::Key_End);
        QTest::keyClick(dialog->GetDlgItem(IDC_SLIDER_BLUE), Qt::Key_Home);
        static_cast<QAbstractButton*>(dialog->GetDlgItem(IDOK_BUTTON))->click();
    });
    return frame->routeCommand(ID_EDIT_PROPERTIES) && seen;
}

inline void RunningApp::TearDown() {
    cancelModalAnswer();
    theApp.shutdown();
}

#include <QProcess>

/// The ids of a program's windows that the X server shows now.
inline QStringList visibleWindowsOf(const QProcess& program) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(program.processId()), "--name", "."});
    search.waitForFinished(guitest::kPatienceMs);
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

/// A key sent to another program's window whose window closes on the press
/// never gets its release; the X server would then repeat it into whatever
/// window has the focus next. Release it for good.
inline void releaseReturnKey() {
    QProcess up;
    up.start("xdotool", {"keyup", "Return"});
    up.waitForFinished();
}
