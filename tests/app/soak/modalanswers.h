#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <random>
#include <string>

class QFileDialog;
class QMessageBox;
class QTimer;
class QWidget;

namespace fw {
class Dialog;
}

namespace soak {

/// Answers every modal window the program opens, whatever opened it, as a
/// user would and at random: a message box by one of its buttons, Return,
/// Escape, a mnemonic or its close box; a file dialog with a name typed into
/// it (always in the soak's folder) or cancelled; the Properties dialog by
/// a few moves of its sliders and a radius typed (good or bad), then OK or
/// Cancel; the About box. It also closes a popup menu left open by a step.
///
/// It watches from a timer and answers only once the window is exposed. The
/// answer runs as a call of its own from the event loop, so a window that
/// the answer opens (a report after a bad radius, the overwrite question)
/// is answered in turn. A modal window that is still open after many answers
/// is a failure: `failure()` says which, and every modal window is then
/// closed so that the soak can end.
class ModalAnswerer : public QObject {
public:
    using Log = std::function<void(const std::string&)>;
    ModalAnswerer(std::uint64_t seed, QString folder, Log log);

    /// The next Open dialog is answered with this file.
    void openNext(const QString& path) { openNext_ = path; }
    /// Names the Save As dialog may be given (in the folder, or not yet).
    void setSaveNames(QStringList names) { saveNames_ = std::move(names); }
    /// Files the Open dialog may be given.
    void setOpenNames(QStringList names) { openNames_ = std::move(names); }

    const QString& failure() const { return failure_; }
    /// How many answers of each kind were given.
    const std::map<std::string, int>& answers() const { return answers_; }

private:
    void look();
    void answer(QPointer<QWidget> modal);
    void answerMessageBox(QMessageBox* box);
    void answerFileDialog(QFileDialog* dialog);
    void answerProperties(fw::Dialog* dialog, int moves);
    void answerAbout(fw::Dialog* dialog);
    void closePopup(QWidget* popup);
    void give(const std::string& what);
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    std::mt19937_64 rng_;
    const QString folder_;
    Log log_;
    QTimer* timer_;
    QStringList saveNames_, openNames_;
    QString openNext_;
    bool answering_ = false;   // an answer is queued or running

    // The modal window answered last and how often; a popup seen open.
    QPointer<QWidget> current_;
    int answersToCurrent_ = 0;
    QDeadlineTimer currentSince_;
    QPointer<QWidget> popup_;
    QDeadlineTimer popupSince_;

    QString failure_;
    std::map<std::string, int> answers_;
};

}  // namespace soak
