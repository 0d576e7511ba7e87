#pragma once

#include <QString>

namespace fw {

/// Asks for the name of a file to open or to save to. The application asks
/// through its file dialog unless it is handed another prompt (a script of
/// answers, say).
class FileNamePrompt {
public:
    virtual ~FileNamePrompt() = default;
    /// The name chosen for opening (`save` false) or saving; empty when the
    /// question was cancelled.
    virtual QString askFileName(bool save, const QString& suggestion) = 0;
};

}  // namespace fw
