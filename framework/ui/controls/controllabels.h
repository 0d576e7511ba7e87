#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace fw {

/// Names the controls of a dialog that carry no words of their own (sliders,
/// edit fields) by the label that the template places beside them on their
/// row, or else above them in their column: the label's text becomes the
/// control's accessible name, and the first such control becomes the
/// label's buddy, so that the label is said to label it; the others are
/// labelled by a hidden twin of the label. Nothing on screen changes.
void nameControlsByLabels(const std::vector<QWidget*>& controls);

/// A label's text as a control's name: without mnemonic marks and the
/// closing colon ("&Red:" names "Red").
QString nameFromLabel(const QString& labelText);

}  // namespace fw
