#include "controllabels.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRect>
#include <limits>

namespace fw {

namespace {

struct Candidate {
  QLabel *label = nullptr;
  int distance = std::numeric_limits<int>::max();
};

bool isTextLabel(const QWidget *widget) {
  const auto *label = qobject_cast<const QLabel *>(widget);
  return label && !label->isHidden() && label->pixmap().isNull() &&
         !label->text().trimmed().isEmpty();
}

// What a user changes or reads and that says nothing itself: buttons carry
// their own text, labels and frames are words and lines.
bool needsLabel(const QWidget *widget) {
  return !widget->isHidden() && (widget->focusPolicy() & Qt::TabFocus) &&
         !qobject_cast<const QLabel *>(widget) &&
         !qobject_cast<const QAbstractButton *>(widget) &&
         widget->accessibleName().isEmpty();
}

// The label's words with its mnemonic marks taken out, so that a twin of it
// claims no key: "&Red:" gives "Red:"; "R&&D" (a written ampersand) and a
// closing "&" (which marks nothing) stay as they are.
QString withoutMnemonics(const QString &text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool mark = text[i] == QLatin1Char('&') && i + 1 < text.size();
    if (!mark) {
      plain += text[i];
    } else if (text[i + 1] == QLatin1Char('&')) {
      plain += QLatin1String("&&");
      ++i;
    }
  }
  return plain;
}

bool overlap(int a1, int a2, int b1, int b2) { return a1 < b2 && b1 < a2; }

// The label beside the control on its row (ending before the control
// begins) or, failing that, above it in its column; the nearest wins, and
// of two as near the first in template order.
QLabel *labelOf(const QWidget *control, const std::vector<QLabel *> &labels) {
  const QRect c = control->geometry();
  Candidate beside, above;
  for (QLabel *label : labels) {
    const QRect l = label->geometry();
    const int right = l.x() + l.width();
    const int bottom = l.y() + l.height();
    if (overlap(l.y(), bottom, c.y(), c.y() + c.height()) && right <= c.x()) {
      const int distance = c.x() - right;
      if (distance < beside.distance)
        beside = {label, distance};
    } else if (overlap(l.x(), right, c.x(), c.x() + c.width()) &&
               bottom <= c.y()) {
      const int distance = c.y() - bottom;
      if (distance < above.distance)
        above = {label, distance};
    }
  }
  return beside.label ? beside.label : above.label;
}

} // namespace

QString nameFromLabel(const QString &labelText) {
  QString name;
  for (qsizetype i = 0; i < labelText.size(); ++i) {
    if (labelText[i] == QLatin1Char('&') && i + 1 < labelText.size())
      ++i;
    name += labelText[i];
  }
  name = name.trimmed();
  if (name.endsWith(QLatin1Char(':')))
    name.chop(1);
  return name.trimmed();
}

void nameControlsByLabels(const std::vector<QWidget *> &controls) {
  std::vector<QLabel *> labels;
  for (QWidget *widget : controls)
    if (isTextLabel(widget))
      labels.push_back(static_cast<QLabel *>(widget));
  for (QWidget *control : controls) {
    if (!control || !needsLabel(control))
      continue;
    QLabel *label = labelOf(control, labels);
    if (!label)
      continue;
    control->setAccessibleName(nameFromLabel(label->text()));
    // The first control in template order that a label names is its buddy:
    // the one its mnemonic would reach.
    if (!label->buddy()) {
      label->setBuddy(control);
    } else {
      // A label buddies one control; any other it names is labelled by
      // a hidden twin, which a screen reader follows to the same words.
      auto *twin =
          new QLabel(withoutMnemonics(label->text()), control->parentWidget());
      twin->setGeometry(label->geometry());
      twin->hide();
      twin->setBuddy(control);
    }
  }
}

} // namespace fw
