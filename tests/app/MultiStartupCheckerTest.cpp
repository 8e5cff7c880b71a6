#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "app/core/MultiStartupChecker.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using Corvane::MultiStartupChecker;
using corvane::test::TemporaryDirectory;

// Points the user's runtime folder (where the locks live) at a fresh folder
// of the test's own, and back when it goes.
class RuntimeFolder {
public:
    RuntimeFolder()
        : previous_(qgetenv("XDG_RUNTIME_DIR")), hadPrevious_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder_.Path()));
    }
    ~RuntimeFolder() {
        if (hadPrevious_) {
            qputenv("XDG_RUNTIME_DIR", previous_);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }
    const std::string& Path() const { return folder_.Path(); }

private:
    TemporaryDirectory folder_;  // made with owner-only access, as a runtime folder must be
    QByteArray previous_;
    bool hadPrevious_;
};

TEST(MultiStartupChecker, OneHolderPerKeyAndTheKeyFreeAgainOnceItGoes) {
    RuntimeFolder runtime;
    const QString key = QStringLiteral("Corvane_/opt/corvane");
    auto first = std::make_unique<MultiStartupChecker>(key);
    EXPECT_FALSE(first->AlreadyRunning());
    EXPECT_TRUE(MultiStartupChecker(key).AlreadyRunning());
    // Only the exact key excludes: another folder, or the same one spelled with other case.
    EXPECT_FALSE(MultiStartupChecker(QStringLiteral("Corvane_/opt/corvane2")).AlreadyRunning());
    EXPECT_FALSE(MultiStartupChecker(QStringLiteral("Corvane_/opt/Corvane")).AlreadyRunning());

    first.reset();
    EXPECT_FALSE(MultiStartupChecker(key).AlreadyRunning());
}

TEST(MultiStartupChecker, EachKeyHasItsOwnLockFileInTheRuntimeFolder) {
    RuntimeFolder runtime;
    const QString keys[] = {
        QStringLiteral("Corvane_/opt/corvane"),
        QStringLiteral("Corvane_/opt/Corvane"),
        QStringLiteral("Corvane_/opt/corvane/"),
        QStringLiteral("Corvane_") + QString(300, QLatin1Char('x')),
        QStringLiteral("Corvane_/home/user/\u65E5\u672C/bin"),
    };
    QStringList paths;
    for (const QString& key : keys) {
        const QString path = MultiStartupChecker::LockFilePath(key);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(QDir(QString::fromStdString(runtime.Path())).canonicalPath(), QFileInfo(path).dir().canonicalPath());
        EXPECT_LE(QFileInfo(path).fileName().toUtf8().size(), 255);
        EXPECT_FALSE(paths.contains(path));
        paths.push_back(path);
    }
}

// Copies of a small program that starts as Corvane does, run from two folders.
class SingleInstanceProcesses : public ::testing::Test {
protected:
    SingleInstanceProcesses() {
        for (const TemporaryDirectory* folder : {&first_, &second_}) {
            std::filesystem::copy_file(CORVANE_SINGLE_INSTANCE_PROBE, folder->File("probe"));
        }
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime_.Path()));
    }

    // Starts the program in folder and returns its first line: "running" or "refused".
    std::string Start(QProcess& process, const TemporaryDirectory& folder) {
        process.setProcessEnvironment(environment_);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromStdString(folder.File("probe")), QStringList());
        if (!process.waitForStarted(60000)) return "not started";
        while (!process.canReadLine() && process.waitForReadyRead(60000)) {
        }
        return process.readLine().trimmed().toStdString();
    }

    // Ends a running program the normal way: it exits when its input closes.
    static int End(QProcess& process) {
        process.closeWriteChannel();
        process.waitForFinished(60000);
        return process.exitCode();
    }

    TemporaryDirectory first_;
    TemporaryDirectory second_;
    TemporaryDirectory runtime_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
};

TEST_F(SingleInstanceProcesses, SameFolderIsRefusedAnotherRunsAndAKilledInstanceBlocksNothing) {
    QProcess instance;
    ASSERT_EQ("running", Start(instance, first_));

    QProcess sameFolder;
    EXPECT_EQ("refused", Start(sameFolder, first_));
    ASSERT_TRUE(sameFolder.waitForFinished(60000));
    EXPECT_EQ(QProcess::NormalExit, sameFolder.exitStatus());
    EXPECT_EQ(255, sameFolder.exitCode());  // -1 as an exit status

    QProcess otherFolder;
    EXPECT_EQ("running", Start(otherFolder, second_));

    // Killed without any chance to clean up, the first instance leaves its
    // lock file behind; the next start from its folder runs all the same.
    instance.kill();
    ASSERT_TRUE(instance.waitForFinished(60000));
    EXPECT_EQ(QProcess::CrashExit, instance.exitStatus());
    QProcess afterKill;
    EXPECT_EQ("running", Start(afterKill, first_));

    // Likewise after an instance that ended normally.
    EXPECT_EQ(0, End(afterKill));
    QProcess afterEnd;
    EXPECT_EQ("running", Start(afterEnd, first_));

    EXPECT_EQ(0, End(afterEnd));
    EXPECT_EQ(0, End(otherFolder));
}

}  // namespace
