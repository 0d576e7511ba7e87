#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>

class CSphere;
class CVeltraneDoc;
class QWidget;

/// What a screen reader hears of a scene view: a picture (its accessible
/// role), its name, a description of the scene (how many spheres) and of the
/// view's pick (its number in the scene's order, colour and radius), and as
/// help the view's keys (also shown by Shift+F1). It follows the view:
/// whenever the view paints, and when told, the description is brought up to
/// date; when its words change, screen readers are told (a description
/// change event), so that they can say the new pick.
class SceneAccessibility : public QObject {
    Q_OBJECT
public:
    /// What the view shows: its document (null: none) and its pick (null: none).
    struct Shown {
        const CVeltraneDoc* doc = nullptr;
        const CSphere* pick = nullptr;
    };
    /// Names `view` and follows it; `shown` says what it shows at each look.
    SceneAccessibility(QWidget& view, std::function<Shown()> shown);

    /// The words for a scene and a pick (null: none), as the view says them:
    /// the pick's number is its place in the list.
    static QString Describe(const CVeltraneDoc* doc, const CSphere* selected);
    /// Brings the view's description up to date.
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& view_;
    std::function<Shown()> shown_;
};
