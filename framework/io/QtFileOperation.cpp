#include "framework/io/QtFileOperation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace quenna::io {

// Existence tests follow symbolic links: a link counts as what it points to.

HRESULT QtFileOperation::DoCreateFile(const char* path) {
    const QFileInfo info(QString::fromUtf8(path));
    if (info.exists()) {
        // A folder of that name is no file: callers must not read it as one.
        return info.isDir() ? E_FAIL : S_FALSE;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadWrite)) return E_FAIL;
    file.close();
    return S_OK;
}

HRESULT QtFileOperation::DoDeleteFile(const char* path) {
    const QString filePath = QString::fromUtf8(path);
    if (!QFileInfo::exists(filePath)) return S_FALSE;
    return QFile::remove(filePath) ? S_OK : E_FAIL;
}

HRESULT QtFileOperation::DoFileExists(const char* path) {
    return QFileInfo::exists(QString::fromUtf8(path)) ? S_OK : E_FAIL;
}

HRESULT QtFileOperation::DoCreateDirectory(const char* path) {
    const QFileInfo info(QString::fromUtf8(path));
    if (info.exists()) {
        // A file in the way is a failure: the folder its callers need is not there.
        return info.isDir() ? S_FALSE : E_FAIL;
    }
    return QDir().mkpath(info.filePath()) ? S_OK : E_FAIL;
}

HRESULT QtFileOperation::DoDeleteDirectory(const char* path) {
    QDir directory(QString::fromUtf8(path));
    if (!directory.exists()) return S_FALSE;
    return directory.removeRecursively() ? S_OK : E_FAIL;
}

HRESULT QtFileOperation::DoDirectoryExists(const char* path) {
    return QFileInfo(QString::fromUtf8(path)).isDir() ? S_OK : S_FALSE;
}

}  // namespace quenna::io
