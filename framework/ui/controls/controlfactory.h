#pragma once

class QWidget;

namespace fw {

struct DialogBaseUnits;
struct DialogControl;

/// Makes the Qt widget for one control of a dialog template, as a child of
/// parent, placed by the dialog base units and dressed by its style bits.
/// previous is the control made just before it: an automatic buddy.
QWidget* createControl(const DialogControl& control, QWidget* parent, const DialogBaseUnits& units, QWidget* previous);

}  // namespace fw
