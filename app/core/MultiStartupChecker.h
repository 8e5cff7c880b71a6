#pragma once

#include <memory>

#include <QString>

namespace platform {
class InstanceLock;
}

namespace Corvane {

// Keeps a second copy of the program from running with the same key (the
// program passes "Corvane_" and its directory, so copies in other folders
// run side by side). The constructor does the whole check; the lock lasts
// until the checker goes or the process ends, however it ends. When the lock
// cannot be taken at all, the program runs without it.
class MultiStartupChecker {
public:
    explicit MultiStartupChecker(const QString& key);
    virtual ~MultiStartupChecker();
    MultiStartupChecker(const MultiStartupChecker&) = delete;
    MultiStartupChecker& operator=(const MultiStartupChecker&) = delete;

    // True when another instance held the key at construction.
    bool AlreadyRunning() const { return alreadyRunning_; }

    // The lock file that stands for key: in the user's runtime folder, named
    // from a digest of the key's exact bytes (so no two keys share a file,
    // whatever characters the directory holds).
    static QString LockFilePath(const QString& key);

private:
    std::unique_ptr<platform::InstanceLock> lock_;
    bool alreadyRunning_ = false;
};

}  // namespace Corvane
