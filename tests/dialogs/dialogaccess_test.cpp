// The properties dialog for keyboard and screen-reader users, in a real
// window: the read-only numbers look and behave read-only, every control is
// named by its label, the focus shows from the start, and what a screen
// reader hears changes only when the dialog's values do.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <vector>

#include "dialogs/spherepropdlg.h"
#include "dialogtestsupport.h"
#include "guitestsupport.h"
#include "resources/resource.h"
#include "ui/controls/controllabels.h"

using namespace dialogtest;

namespace {

class DialogAccess : public ::testing::Test {
protected:
  void SetUp() override {
    useProgramResources();
    dlg_.m_red = 127;
    dlg_.m_green = 127;
    dlg_.m_blue = 255;
  }

  // The colour of a field where nothing is drawn but its background: near
  // its left end, inside its frame (the numbers stand at the right).
  static QRgb background(const QImage &field) {
    return field.pixel(4, field.height() / 2);
  }
  // A field as it paints itself now, its frame and focus line left out.
  static QImage inside(QLineEdit *field) {
    return field->grab().toImage().copy(field->rect().adjusted(3, 3, -3, -3));
  }
  static int idOf(const fw::Dialog &dialog, const QWidget *widget) {
    for (int id : {IDC_SLIDER_RED, IDC_SLIDER_GREEN, IDC_SLIDER_BLUE,
                   IDC_EDIT_RED, IDC_EDIT_GREEN, IDC_EDIT_BLUE, IDOK_BUTTON,
                   IDCANCEL_BUTTON, IDC_RADIUS})
      if (dialog.GetDlgItem(id) == widget)
        return id;
    return -1;
  }

  // Keys and the focus go to the active window, as a user's do; with no
  // window manager the dialog is made active here.
  void activate() {
    dlg_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg_, guitest::kPatienceMs));
  }

  CSpherePropDlg dlg_;
};

TEST_F(DialogAccess,
       TheNumberFieldsAreDrawnOnTheFaceShowNoCaretTakeNoTypingAndStillCopy) {
  const int flashTime = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(
      0); // a caret, where there is one, then shows all the time
  runModal(dlg_, [&] {
    activate();
    const QRgb face = dlg_.palette().color(QPalette::Window).rgb();
    for (int id : {IDC_EDIT_RED, IDC_EDIT_GREEN, IDC_EDIT_BLUE}) {
      SCOPED_TRACE(id);
      QLineEdit *field = editOf(dlg_, id);
      const QImage shown = guitest::waitForScreen(
          field, [&](const QImage &i) { return background(i) == face; });
      EXPECT_EQ(background(shown), face);
    }
    // The radius is typed into: it keeps the white of a field to type into.
    QLineEdit *radius = editOf(dlg_, IDC_RADIUS);
    EXPECT_NE(background(guitest::onScreen(radius)), face);

    // Clicked into, a read-only field shows no caret; the radius field,
    // clicked the same way, does (so a caret would show here).
    QLineEdit *red = editOf(dlg_, IDC_EDIT_RED);
    for (QLineEdit *field : {red, radius}) {
      const QImage before = inside(field);
      QTest::mouseClick(field, Qt::LeftButton, {},
                        QPoint(field->width() - 4, field->height() / 2));
      ASSERT_TRUE(field->hasFocus());
      const bool caretShown = inside(field) != before;
      EXPECT_EQ(caretShown, field == radius) << "field " << idOf(dlg_, field);
    }

    // Typing changes nothing; selecting and copying still work.
    QTest::mouseClick(red, Qt::LeftButton);
    QTest::keyClicks(red, "255");
    QTest::keyClick(red, Qt::Key_Backspace);
    EXPECT_EQ(red->text(), "127");
    QApplication::clipboard()->clear();
    QTest::keyClick(red, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(red, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "127");
    clickButton(dlg_, IDCANCEL_BUTTON);
  });
  QApplication::setCursorFlashTime(flashTime);
}

// Tab goes through the controls in the template's order, the read-only
// numbers among them, and round again.
TEST_F(DialogAccess, TabReachesEveryControlInTheTemplatesOrder) {
  runModal(dlg_, [&] {
    activate();
    const std::vector<int> expected = {
        IDC_SLIDER_RED, IDC_SLIDER_GREEN, IDC_SLIDER_BLUE, IDC_EDIT_RED,
        IDC_EDIT_GREEN, IDC_EDIT_BLUE,    IDOK_BUTTON,     IDCANCEL_BUTTON,
        IDC_RADIUS,     IDC_SLIDER_RED};
    std::vector<int> reached = {idOf(dlg_, QApplication::focusWidget())};
    for (std::size_t i = 1; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached.push_back(idOf(dlg_, QApplication::focusWidget()));
    }
    EXPECT_EQ(reached, expected);
    clickButton(dlg_, IDCANCEL_BUTTON);
  });
}

// What a screen reader says of each control: the label's words beside it,
// with the label's text on screen unchanged, and the label says which
// control it labels.
TEST_F(DialogAccess, EachControlIsNamedByTheLabelOnItsRow) {
  runModal(dlg_, [&] {
    activate();
    const struct {
      int id;
      const char *name;
      const char *label; // the label that says it labels the control, if any
    } cases[] = {
        {IDC_SLIDER_RED, "Red", "Red:"},
        {IDC_SLIDER_GREEN, "Green", "Green:"},
        {IDC_SLIDER_BLUE, "Blue", "Blue:"},
        {IDC_EDIT_RED, "Red", "Red:"},
        {IDC_EDIT_GREEN, "Green", "Green:"},
        {IDC_EDIT_BLUE, "Blue", "Blue:"},
        {IDC_RADIUS, "Radius", "Radius:"},
        {IDOK_BUTTON, "OK", nullptr},
        {IDCANCEL_BUTTON, "Cancel", nullptr},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      QAccessibleInterface *control =
          QAccessible::queryAccessibleInterface(dlg_.GetDlgItem(c.id));
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->text(QAccessible::Name), c.name);
      const auto labels = control->relations(QAccessible::Label);
      if (!c.label)
        continue;
      ASSERT_EQ(labels.size(), 1);
      EXPECT_EQ(labels.front().first->text(QAccessible::Name), c.label);
      EXPECT_EQ(qobject_cast<QLabel *>(labels.front().first->object())->text(),
                c.label);
    }
    clickButton(dlg_, IDCANCEL_BUTTON);
  });
}

// Pairing by geometry, in a small arrangement of its own: beside on the
// row wins, else above in the column; a label after the control, or on
// another row and column, names nothing.
TEST(ControlLabels, PairByRowThenByColumnNearestFirst) {
  QWidget parent;
  const auto make = [&](QWidget *w, QRect geometry) {
    w->setParent(&parent);
    w->setGeometry(geometry);
    return w;
  };
  auto *left =
      static_cast<QLabel *>(make(new QLabel("&Width:"), {0, 0, 40, 10}));
  auto *nearer =
      static_cast<QLabel *>(make(new QLabel("Height:"), {50, 0, 30, 10}));
  QWidget *besideBoth = make(new QLineEdit, {90, 0, 50, 12});
  auto *above =
      static_cast<QLabel *>(make(new QLabel("Notes:"), {200, 20, 40, 10}));
  QWidget *belowIt = make(new QLineEdit, {200, 34, 80, 12});
  auto *after =
      static_cast<QLabel *>(make(new QLabel("Units"), {150, 60, 30, 10}));
  QWidget *beforeIt = make(new QSlider(Qt::Horizontal), {90, 60, 50, 12});
  QWidget *alone = make(new QLineEdit, {400, 200, 50, 12});
  QWidget *hidden = make(new QLineEdit, {90, 0, 50, 12});
  // Edges: a label ending where the control begins is beside it; one that
  // only touches its row, above or below, is not on it; one whose bottom is
  // the control's top is above it.
  auto *touching =
      static_cast<QLabel *>(make(new QLabel("Edge:"), {0, 300, 90, 10}));
  QWidget *atItsEnd = make(new QLineEdit, {90, 300, 50, 12});
  make(new QLabel("Over:"), {0, 390, 40, 10});  // rows 390 to 399
  make(new QLabel("Under:"), {0, 412, 40, 10}); // rows 412 to 421
  QWidget *betweenRows = make(new QLineEdit, {90, 400, 50, 12});
  auto *flush =
      static_cast<QLabel *>(make(new QLabel("Flush:"), {500, 480, 40, 20}));
  QWidget *flushBelow = make(new QLineEdit, {500, 500, 50, 12});
  // Ties: of two labels as near, the first in template order names.
  auto *firstOfTwo =
      static_cast<QLabel *>(make(new QLabel("First:"), {600, 595, 90, 10}));
  make(new QLabel("Second:"), {600, 607, 90, 10});
  QWidget *tied = make(new QLineEdit, {700, 600, 50, 12});
  auto *firstAbove =
      static_cast<QLabel *>(make(new QLabel("Upper:"), {800, 680, 40, 10}));
  make(new QLabel("Upper too:"), {830, 680, 40, 10});
  QWidget *tiedBelow = make(new QLineEdit, {820, 700, 60, 12});
  std::vector<QWidget *> all = {left,  nearer,   besideBoth, above, belowIt,
                                after, beforeIt, alone,      hidden};
  for (QObject *o : parent.children())
    if (auto *w = qobject_cast<QWidget *>(o);
        std::find(all.begin(), all.end(), w) == all.end())
      all.push_back(w);
  for (QWidget *w : all)
    if (!qobject_cast<QLabel *>(w))
      w->setFocusPolicy(Qt::StrongFocus);
  hidden->hide();
  fw::nameControlsByLabels(all);
  EXPECT_EQ(atItsEnd->accessibleName(), "Edge");
  EXPECT_EQ(touching->buddy(), atItsEnd);
  EXPECT_EQ(betweenRows->accessibleName(), "");
  EXPECT_EQ(flushBelow->accessibleName(), "Flush");
  EXPECT_EQ(flush->buddy(), flushBelow);
  EXPECT_EQ(tied->accessibleName(), "First");
  EXPECT_EQ(firstOfTwo->buddy(), tied);
  EXPECT_EQ(tiedBelow->accessibleName(), "Upper");
  EXPECT_EQ(firstAbove->buddy(), tiedBelow);
  EXPECT_EQ(fw::nameFromLabel("Tail&"), "Tail&");
  EXPECT_EQ(besideBoth->accessibleName(), "Height");
  EXPECT_EQ(nearer->buddy(), besideBoth);
  EXPECT_EQ(left->buddy(), nullptr);
  EXPECT_EQ(belowIt->accessibleName(), "Notes");
  EXPECT_EQ(above->buddy(), belowIt);
  EXPECT_EQ(beforeIt->accessibleName(), "");
  EXPECT_EQ(after->buddy(), nullptr);
  EXPECT_EQ(alone->accessibleName(), "");
  EXPECT_EQ(hidden->accessibleName(), "");
  EXPECT_EQ(fw::nameFromLabel("Save &as:"), "Save as");
  EXPECT_EQ(fw::nameFromLabel("R&&D: "), "R&D");
}

// One label, two controls on its row: the first is its buddy, the second is
// labelled by a hidden twin of the label that claims no mnemonic.
TEST(ControlLabels, ASecondControlOnALabelsRowIsLabelledByItsHiddenTwin) {
  const struct {
    const char *label;
    const char *twin;
    const char *name;
  } cases[] = {
      {"&Size:", "Size:", "Size"},  // the mark goes
      {"&Size&", "Size&", "Size&"}, // a closing "&" marks nothing, and stays
      {"R&&D:", "R&&D:", "R&D"},    // a written ampersand stays written
      {"A&&&B", "A&&B", "A&B"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    QWidget parent;
    auto *label = new QLabel(c.label, &parent);
    label->setGeometry(0, 0, 40, 10);
    auto *first = new QSlider(Qt::Horizontal, &parent);
    first->setGeometry(50, 0, 50, 12);
    auto *second = new QLineEdit(&parent);
    second->setGeometry(110, 0, 50, 12);
    fw::nameControlsByLabels({label, first, second});
    EXPECT_EQ(label->buddy(), first);
    EXPECT_EQ(second->accessibleName(), c.name);
    const auto labels =
        QAccessible::queryAccessibleInterface(second)->relations(
            QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    auto *twin = qobject_cast<QLabel *>(labels.front().first->object());
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin, label);
    EXPECT_EQ(twin->text(), c.twin);
    EXPECT_EQ(
        labels.front().first->text(QAccessible::Name),
        QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name));
    EXPECT_TRUE(twin->isHidden());
    EXPECT_EQ(twin->buddy(), second);
    EXPECT_EQ(twin->geometry(), label->geometry());
  }
}

// Opened with the mouse or not, the first control shows that it has the
// focus: the red slider is drawn apart from the green one at the same place.
TEST_F(DialogAccess, TheFocusShowsAsTheDialogOpens) {
  runModal(dlg_, [&] {
    activate();
    QAbstractSlider *red = sliderOf(dlg_, IDC_SLIDER_RED);
    ASSERT_TRUE(red->hasFocus());
    const QImage green = sliderOf(dlg_, IDC_SLIDER_GREEN)->grab().toImage();
    EXPECT_NE(red->grab().toImage(), green);
    clickButton(dlg_, IDCANCEL_BUTTON);
  });
}

// Every paint of the dialog shows the slider positions in the number
// fields; a number is written only when it changes. Written again, a field
// would lose what the user selected in it (and a screen reader would hear
// the same number once more).
TEST_F(DialogAccess, TheNumbersAreWrittenOnlyWhenTheyChange) {
  runModal(dlg_, [&] {
    activate();
    QLineEdit *red = editOf(dlg_, IDC_EDIT_RED);
    QLineEdit *green = editOf(dlg_, IDC_EDIT_GREEN);
    QTest::mouseClick(red, Qt::LeftButton);
    QTest::keyClick(red, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(red->selectedText(), "127");
    for (int i = 0; i < 3; ++i)
      dlg_.repaint();
    EXPECT_EQ(red->selectedText(), "127");
    // One step of the green slider changes the green number only.
    QTest::keyClick(sliderOf(dlg_, IDC_SLIDER_GREEN), Qt::Key_Right);
    EXPECT_EQ(green->text(), "137");
    EXPECT_EQ(red->selectedText(), "127");
    clickButton(dlg_, IDCANCEL_BUTTON);
  });
}

// A value set through the accessibility interface, as a screen reader sets
// it, moves the number and the swatch as a key would; the program's own
// positioning at the start is no movement.
TEST_F(DialogAccess, AValueSetByAScreenReaderMovesTheNumberAndTheSwatch) {
  const int result = runModal(dlg_, [&] {
    activate();
    QAccessibleInterface *green =
        QAccessible::queryAccessibleInterface(sliderOf(dlg_, IDC_SLIDER_GREEN));
    ASSERT_NE(green, nullptr);
    ASSERT_NE(green->valueInterface(), nullptr);
    green->valueInterface()->setCurrentValue(200);
    EXPECT_EQ(dlg_.m_green, 200);
    EXPECT_EQ(editOf(dlg_, IDC_EDIT_GREEN)->text(), "200");
    const fw::DialogRect swatch = dlg_.swatchRect();
    const QPoint centre((swatch.left + swatch.right) / 2,
                        (swatch.top + swatch.bottom) / 2);
    const QImage shown = guitest::waitForScreen(&dlg_, [&](const QImage &i) {
      return i.pixelColor(centre) == QColor(127, 200, 255);
    });
    EXPECT_EQ(shown.pixelColor(centre), QColor(127, 200, 255));
    clickButton(dlg_, IDOK_BUTTON);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dlg_.m_green, 200);
}

} // namespace
