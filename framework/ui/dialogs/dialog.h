#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "core/object.h"
#include "dialogids.h"
#include "dialogrect.h"
#include "dialogwindow.h"

class QAbstractSlider;

namespace fw {

class DataExchange;
class DialogPaintContext;

/// What a slider movement was, as OnHScroll hears it.
enum class ScrollCode {
    LineLeft,       // an arrow key toward the start
    LineRight,      // an arrow key toward the end
    PageLeft,       // a page key or a click in the channel toward the start
    PageRight,      // a page key or a click in the channel toward the end
    ThumbPosition,  // the thumb was let go where it now stands
    ThumbTrack,     // the thumb is being dragged
    Left,           // to the start (Home)
    Right,          // to the end (End)
    EndScroll,      // the movement is over
};

/// A modal dialog built from a dialog template of the resources. DoModal
/// makes the window and its controls, calls OnInitDialog and runs the dialog
/// until OK or Cancel ends it; the window is gone when it returns. Members
/// travel to and from the controls through DoDataExchange.
class Dialog : public QDialog, public Object, public DialogWindow {
    Q_OBJECT
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    explicit Dialog(int templateId, QWidget* parent = nullptr);
    ~Dialog() override;

    /// Runs the dialog: fw::button::Ok or fw::button::Cancel (or the id given
    /// to EndDialog); -1 at once when the template cannot be found or made.
    int DoModal();
    /// Ends the modal run with a result.
    void EndDialog(int result);

    /// Exchanges data: members into controls (false), or controls into
    /// members with their checks (true). On failure the user sees one report,
    /// the focus goes back to the control in question, and false comes back.
    /// Inside painting or a slider movement the report is left out.
    bool UpdateData(bool saveAndValidate = true);

    QWidget* GetDlgItem(int id) const override;
    int templateId() const { return templateId_; }

    /// The client area: (0, 0) to its size.
    DialogRect GetClientRect() const;
    /// Where a control (or the dialog itself, its frame included) is, in screen pixels.
    DialogRect GetWindowRect(const QWidget* widget) const;
    /// A rectangle in screen pixels as client pixels of the dialog.
    DialogRect ScreenToClient(const DialogRect& screen) const;

    bool isPainting() const override { return paintEvent_ != nullptr; }
    QRect paintRect() const override;
    QWidget* paintTarget() override { return this; }

    // A modal run ends through OnOK and OnCancel whatever asks for it.
    void accept() override;
    void reject() override;

protected:
    /// The controls exist: the base writes the members into them. Nonzero
    /// puts the focus on the first tab stop; zero leaves it where it was put.
    virtual int OnInitDialog();
    /// Declares the exchange of the dialog's members with its controls.
    virtual void DoDataExchange(DataExchange& dx);
    /// OK and Enter: reads the data once and ends the run with OK when that
    /// succeeds; after a failed read the dialog stays open.
    virtual void OnOK();
    /// Cancel, Escape and the close box: ends the run with Cancel, reading nothing.
    virtual void OnCancel();
    /// Paints the client area; the controls paint themselves.
    virtual void OnPaint();
    /// Erases the background before each paint; nonzero when it did.
    virtual int OnEraseBkgnd(DialogPaintContext& dc);
    /// Every movement of a slider, after the slider has moved.
    virtual void OnHScroll(ScrollCode code, int position, QAbstractSlider* control);

    void paintEvent(QPaintEvent* event) override;

private:
    struct Control {
        int id = -1;
        QPointer<QWidget> widget;
    };

    bool createWindow();
    void destroyWindow();
    void connectSlider(QAbstractSlider* slider);
    void scrolled(ScrollCode code, QAbstractSlider* slider);
    void buttonClicked(int id);
    void focusFirstTabStop();
    void placeOverOwner();

    int templateId_ = 0;
    std::vector<Control> controls_;
    bool running_ = false;
    // Depth of painting and slider movement: no reports in there.
    int quietDepth_ = 0;
    const QPaintEvent* paintEvent_ = nullptr;
};

}  // namespace fw
