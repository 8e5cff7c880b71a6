#include "app/core/MultiStartupChecker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include "platform/InstanceLock.h"

namespace Corvane {

MultiStartupChecker::MultiStartupChecker(const QString& key) {
    const QString path = LockFilePath(key);
    if (path.isEmpty()) return;
    lock_ = std::make_unique<platform::InstanceLock>(path.toStdString());
    alreadyRunning_ = lock_->GetState() == platform::InstanceLock::State::HeldElsewhere;
}

MultiStartupChecker::~MultiStartupChecker() = default;

QString MultiStartupChecker::LockFilePath(const QString& key) {
    // Per user: another user's instance does not block this one.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return QString();
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(folder).filePath(QStringLiteral("Corvane_") + QString::fromLatin1(digest) + QStringLiteral(".lock"));
}

}  // namespace Corvane
