#include "app/view/LocalPaths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace Corvane {

bool MakeDirectory(const std::string& path) { return !path.empty() && QDir().mkpath(QString::fromStdString(path)); }

bool OpenLocalPath(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (path.empty() || !info.exists()) {
        return false;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}

}  // namespace Corvane
