#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/debug.h"
#include "dialogwindow.h"

namespace fw {

/// One exchange of data between a dialog's members and its controls, in one
/// direction: writing members into the controls, or reading them back with
/// their checks ("save and validate"). The first failing step ends the
/// exchange: later steps do nothing, the members read so far get their
/// values back, and the dialog shows the one report.
class DataExchange {
public:
    DataExchange(DialogWindow& dialog, bool saveAndValidate) : dialog_(dialog), saveAndValidate_(saveAndValidate) {}

    bool saveAndValidate() const { return saveAndValidate_; }
    DialogWindow& dialog() const { return dialog_; }

    /// Attaches a control handle (slider, up-down ...) to the control of the
    /// id; a handle already attached is left as it is.
    template <class ControlHandle>
    void bindControl(int id, ControlHandle& handle) {
        if (failed() || handle.isAttached()) return;
        const bool attached = handle.attach(control(id));
        FW_ASSERT(attached);
        (void)attached;
    }

    /// A double against an edit's text: writing shows it as decimal text,
    /// reading takes the text as a decimal number and fails on anything else.
    void exchangeText(int id, double& value);
    /// On reading, fails unless minimum <= value <= maximum. Checks the value
    /// of the edit exchanged just before.
    void checkRange(double value, double minimum, double maximum);

    bool failed() const { return !report_.isEmpty(); }
    /// What to tell the user about the failure.
    const QString& report() const { return report_; }
    /// The control whose text failed, to take the focus back.
    QWidget* failedControl() const { return failedControl_; }

private:
    QWidget* control(int id) const;
    void fail(const QString& report);

    DialogWindow& dialog_;
    bool saveAndValidate_ = false;
    QPointer<QWidget> lastEdit_;
    QPointer<QWidget> failedControl_;
    QString report_;
    // Puts back the members changed by this read, for when it fails.
    std::vector<std::function<void()>> restore_;
};

/// The decimal text of a number: the shortest form that reads back as the
/// same double ("1", "0.1", "1e+20").
QString formatDouble(double value);

/// A number from decimal text: optional blanks around, an optional sign,
/// digits with an optional point and exponent. Empty text, letters, a number
/// followed by anything else, and infinities or NaN given by name fail.
/// A number too large for a double reads as an infinity, one too small as 0.
std::optional<double> parseDouble(const QString& text);

}  // namespace fw
