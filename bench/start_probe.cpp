// The program itself, started as the user starts it (no file: the default
// scene), reporting when its scene view has presented its first frame. It
// links the program's application library whole, so start-up runs exactly
// the program's code; the only addition is the watcher installed as the Qt
// application is made.
#include <QCoreApplication>
#include <QOpenGLWidget>

#include "firstframe.h"
#include "ui/application/application.h"
#include "view/veltraneview.h"

namespace {
bool isSceneView(QOpenGLWidget* widget) { return qobject_cast<CVeltraneView*>(widget) != nullptr; }

void installWatcher() { QCoreApplication::instance()->installEventFilter(new FirstFrameWatcher(isSceneView)); }
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatcher)

int main(int argc, char** argv) { return fw::Application::instance()->Run(argc, argv); }
