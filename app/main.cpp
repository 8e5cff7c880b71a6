#include <QCoreApplication>
#include <cstdlib>

#include "app/startup/Application.h"

int main(int argc, char** argv) {
    // High-DPI scaling, unless the environment chose a scaling of its own.
    const bool scalingChosen =
        std::getenv("QT_DEVICE_PIXEL_RATIO") != nullptr || std::getenv("QT_AUTO_SCREEN_SCALE_FACTOR") != nullptr ||
        std::getenv("QT_SCALE_FACTOR") != nullptr || std::getenv("QT_SCREEN_SCALE_FACTORS") != nullptr;
    if (!scalingChosen) QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    Corvane::Application application(argc, argv);
    return application.Run();
}
