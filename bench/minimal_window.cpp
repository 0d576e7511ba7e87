// The reference of the start-up row: the least a Qt program with a GL view
// does, a window holding one QOpenGLWidget that clears itself, reporting
// when its first frame is presented.
#include <QApplication>
#include <QMainWindow>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include "firstframe.h"

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 600;

class ClearingWidget : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

bool anyWidget(QOpenGLWidget*) { return true; }
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.installEventFilter(new FirstFrameWatcher(anyWidget));
    QMainWindow window;
    window.setCentralWidget(new ClearingWidget);
    window.resize(kWidth, kHeight);
    window.show();
    return app.exec();
}
