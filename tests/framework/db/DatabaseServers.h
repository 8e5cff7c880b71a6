#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {

// A private database server for the tests of one test program: its data in
// a temporary folder, listening on a free port of 127.0.0.1 and on a socket
// in that folder, run as "nobody" when the tests run as root (a server does
// not run as root). It dies with the test program. No system service, socket
// or data folder is touched.
class DatabaseServer {
public:
    enum class Kind { PostgreSql, MariaDb };

    // The running server of a kind, started on the first call in a test
    // program and stopped when its tests end; call it on the main thread.
    // Null when it does not run, with the reason in problem; installed is
    // false when the reason is that its programs or Qt driver are missing.
    static DatabaseServer* Of(Kind kind, std::string& problem, bool& installed);

    virtual ~DatabaseServer();
    DatabaseServer(const DatabaseServer&) = delete;
    DatabaseServer& operator=(const DatabaseServer&) = delete;

    // "127.0.0.1:<port>", the host argument of IDatabase::Open.
    std::string Host() const;
    const std::string& User() const { return user_; }
    const std::string& Password() const { return password_; }

    // A new, closed object of the server's database class.
    virtual quenna::ComPtr<quenna::db::IDatabase> NewObject() const = 0;
    // Creates an empty database and gives its name.
    std::string CreateDatabase();

protected:
    // stopSignal shuts the server down at once, cleanly.
    explicit DatabaseServer(int stopSignal) : stopSignal_(stopSignal) {}

    // For messages: "PostgreSQL".
    virtual const char* Name() const = 0;
    // What of the server's programs and Qt driver is not installed, or "".
    virtual std::string Missing() const = 0;
    // Makes the data folder below Folder(); a failure says why.
    virtual bool Initialise(std::string& error) = 0;
    // The server's command line for a port.
    virtual std::vector<std::string> ServerCommand(int port) const = 0;
    // A database that is always there, for the ready check and new databases.
    virtual const char* AdminDatabase() const = 0;

    const TemporaryDirectory& Folder() const { return folder_; }
    // The command as the server's user, dying with this program.
    static std::vector<std::string> AsServerUser(std::vector<std::string> command);
    // Runs a preparation step with its output in the folder's log; false on a failure.
    bool RunStep(const std::vector<std::string>& command, std::string& error) const;

private:
    // Initialises and starts the server; false with the reason on a failure.
    bool Start(std::string& error);
    enum class Launched { Ready, Exited, TimedOut };
    // Starts the server on a port and waits until it lets the test user in.
    Launched Launch(int port);
    bool LetsTheUserIn();
    std::string LogText() const;

    TemporaryDirectory folder_;
    const int stopSignal_;
    const std::string user_ = "corvane";
    const std::string password_ = "corvane-test";
    int port_ = 0;
    int databases_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace corvane::test
