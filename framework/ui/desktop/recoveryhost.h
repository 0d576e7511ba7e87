#pragma once

#include <QString>
#include <vector>

class QSettings;

namespace fw {

class DocTemplate;
class MdiFrame;

/// What the recovery copies need of the application: its name and
/// settings, the document templates whose documents they copy and reopen,
/// the main frame for the status bar and the question, and the one way to
/// report an error.
class RecoveryHost {
public:
    virtual QString appName() const = 0;
    /// Null before the settings are loaded.
    virtual QSettings* settings() const = 0;
    virtual const std::vector<DocTemplate*>& docTemplates() const = 0;
    /// Null until the main window is made.
    virtual MdiFrame* mainFrame() const = 0;
    /// Shows an error to the user and writes it to standard error.
    virtual void reportError(const QString& text) = 0;

protected:
    ~RecoveryHost() = default;
};

}  // namespace fw
