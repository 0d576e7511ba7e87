#pragma once

#include <QString>
#include <functional>

#include "ui/application/application.h"
#include "ui/application/filenameprompt.h"

// The tests' answers to the program's questions for a file name.
namespace guitest {

using FileNameAnswer = std::function<QString(bool save, const QString& suggestion)>;

/// A prompt that answers with a function of the test.
class AnsweringPrompt : public fw::FileNamePrompt {
public:
    FileNameAnswer answer;
    QString askFileName(bool save, const QString& suggestion) override { return answer(save, suggestion); }
};

/// From now on `app` takes its file names from `answer`; a null one gives
/// it back its file dialog.
inline void answerFileNames(fw::Application& app, FileNameAnswer answer) {
    static AnsweringPrompt prompt;
    prompt.answer = std::move(answer);
    app.setFileNamePrompt(prompt.answer ? &prompt : nullptr);
}

}  // namespace guitest
