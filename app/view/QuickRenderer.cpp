#include "app/view/QuickRenderer.h"

#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace Corvane {

void ChooseQuickRenderer() {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE")) return;
    QOpenGLContext probe;
    if (!probe.create()) QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

}  // namespace Corvane
