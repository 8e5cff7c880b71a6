/*
 * Starts private PostgreSQL and MariaDB servers on demand and creates databases on them. Of keeps
 * one slot per kind: the first call builds the server object, asks what is missing, and then
 * prepares and launches it, while later calls repeat the stored outcome. The base class runs that
 * sequence; the two subclasses supply programs, command lines and the matching database class. A
 * launch counts as ready only when the test user can log in through that class. Clearing the slots
 * after the tests destroys the servers, and their destructor stops the processes.
 */
#include "tests/framework/db/DatabaseServers.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QSqlDatabase>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "framework/db/QtServerDatabase.h"
#include "tests/support/TinyproxyInstance.h"

namespace corvane::test {
namespace {

using Clock = std::chrono::steady_clock;
using quenna::ComPtr;
using quenna::db::IDatabase;

// A slow, busy machine may take long; a server that has not let us in by
// then is taken as failed.
constexpr auto ReadyPatience = std::chrono::minutes(3);
// Handed to ChildProcess::Stop with the server's stop signal, both in the destructor and after a
// launch that ran out of time.
constexpr auto StopPatience = std::chrono::minutes(1);

// The effective user counts, since it decides whether files may be given away and another user
// taken on.
bool RunAsRoot() { return geteuid() == 0; }

// Hands a folder and everything in it to "nobody", the servers' user when we are root.
void GiveToServerUser(const std::string& folder) {
    // Without root the servers run as the tests' own user, who already owns the folder.
    if (!RunAsRoot()) return;
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("no user nobody");
    const auto give = [&](const std::filesystem::path& path) {
        // lchown changes a symbolic link itself, so a link in the folder does not change the owner
        // of a file elsewhere.
        if (lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            throw std::runtime_error("cannot hand " + path.string() + " to nobody");
        }
    };
    // The iterator yields only what is inside, so the folder itself is handed over separately.
    // Files written after this call keep the tests' user as owner, so callers write theirs first.
    give(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) give(entry.path());
}

// The flush comes before the check because a buffered write may fail only when it reaches the
// disk, and the destructor would drop that error. A file that could not be opened ends in the same
// exception.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty text and no error, which suits its use for log
// excerpts in messages.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// False for a path that does not exist as well as for a file without execute permission.
bool IsProgram(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Looks for its programs once, at construction. An empty programs_ means none were found, and
// Missing must report that before a command is built from it.
class PostgreSqlServer final : public DatabaseServer {
public:
    // Shuts down at once: sessions are ended, nothing is waited for.
    PostgreSqlServer() : DatabaseServer(SIGINT), programs_(ProgramFolder()) {}

    ComPtr<IDatabase> NewObject() const override { return quenna::MakeObject<quenna::db::QtPgSqlDatabase>(); }

protected:
    const char* Name() const override { return "PostgreSQL"; }

    // Names the first missing piece only: with both absent, the message speaks of the server and
    // not of the driver.
    std::string Missing() const override {
        if (programs_.empty()) return "the PostgreSQL server (package postgresql)";
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            return "Qt's PostgreSQL driver (package libqt5sql5-psql)";
        }
        return "";
    }

    bool Initialise(std::string& error) override {
        WriteFile(Folder().File("password"), Password() + "\n");
        // Comes after the password file is written, because initdb runs as the server's user: it
        // must read that file and create the data folder beside it.
        GiveToServerUser(Folder().Path());
        // Password logins only, in UTF-8; the tests need no durability.
        return RunStep(AsServerUser({programs_ + "/initdb", "-D", Folder().File("data"), "-U", User(),
                                     "--pwfile=" + Folder().File("password"), "--auth=scram-sha-256", "-E", "UTF8",
                                     "--no-locale", "--no-sync"}),
                       error);
    }

    // The socket goes into the private folder and TCP listens on loopback only, so an installed
    // PostgreSQL service is not disturbed. Turning off the three write guarantees gains speed at
    // the price of data that may not survive a crash.
    std::vector<std::string> ServerCommand(int port) const override {
        return AsServerUser({programs_ + "/postgres", "-D", Folder().File("data"), "-p", std::to_string(port), "-k",
                             Folder().Path(), "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c",
                             "synchronous_commit=off", "-c", "full_page_writes=off"});
    }

    // initdb creates this database, and CREATE DATABASE needs a connection to some existing one.
    const char* AdminDatabase() const override { return "postgres"; }

private:
    // The newest installed version's program folder, or "".
    static std::string ProgramFolder() {
        std::string newest;
        int newestVersion = -1;
        // With an error code the iterator does not throw for a missing folder but starts at its
        // end, so the result is "".
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
            const std::string bin = entry.path().string() + "/bin";
            // Versions compare as numbers: 16 beats 9, although "9" sorts after "16" as text. A
            // name that does not start with a number counts as 0 and wins only when no higher
            // version qualifies.
            const int version = std::atoi(entry.path().filename().c_str());
            // Both programs are required, so a newer folder that lacks either one is passed over
            // for an older complete one.
            if (version > newestVersion && IsProgram(bin + "/postgres") && IsProgram(bin + "/initdb")) {
                newest = bin;
                newestVersion = version;
            }
        }
        return newest;
    }

    const std::string programs_;
};

// Serves the MySQL engine of the tests: QtMySqlDatabase talks to a MariaDB server. SIGTERM is that
// server's ordinary shutdown signal.
class MariaDbServer final : public DatabaseServer {
public:
    MariaDbServer() : DatabaseServer(SIGTERM) {}

    ComPtr<IDatabase> NewObject() const override { return quenna::MakeObject<quenna::db::QtMySqlDatabase>(); }

protected:
    const char* Name() const override { return "MariaDB"; }

    std::string Missing() const override {
        if (!IsProgram(InstallProgram) || !IsProgram(ServerProgram)) return "the MariaDB server (package mariadb-server)";
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL"))) {
            return "Qt's MySQL driver (package libqt5sql5-mysql)";
        }
        return "";
    }

    bool Initialise(std::string& error) override {
        // Run at every start, so a start on another port runs it again.
        WriteFile(Folder().File("init.sql"), "CREATE USER IF NOT EXISTS '" + User() + "'@'%' IDENTIFIED BY '" +
                                                 Password() + "';\nGRANT ALL PRIVILEGES ON *.* TO '" + User() +
                                                 "'@'%';\n");
        GiveToServerUser(Folder().Path());
        // This makes only the system tables. The test user appears when the server starts and
        // reads init.sql, so a successful login also shows that the file has taken effect. Root
        // can log in through the socket only.
        return RunStep(AsServerUser({InstallProgram, "--no-defaults", "--datadir=" + Folder().File("data"),
                                     "--auth-root-authentication-method=socket", "--skip-test-db"}),
                       error);
    }

    std::vector<std::string> ServerCommand(int port) const override {
        // --no-defaults has to be the first option; it keeps the machine's own configuration files
        // out. Socket and pid file are named explicitly because the built-in defaults may point at
        // a system service's paths.
        return AsServerUser({ServerProgram, "--no-defaults", "--datadir=" + Folder().File("data"),
                             "--socket=" + Folder().File("server.sock"), "--pid-file=" + Folder().File("server.pid"),
                             "--port=" + std::to_string(port), "--bind-address=127.0.0.1", "--skip-name-resolve",
                             "--init-file=" + Folder().File("init.sql"), "--character-set-server=utf8mb4",
                             "--collation-server=utf8mb4_unicode_ci", "--innodb-flush-log-at-trx-commit=0",
                             "--skip-log-bin"});
    }

    const char* AdminDatabase() const override { return "mysql"; }

private:
    static constexpr const char* InstallProgram = "/usr/bin/mariadb-install-db";
    static constexpr const char* ServerProgram = "/usr/sbin/mariadbd";
};

// The outcome of the one start attempt for a kind. installed begins as true, so a server that
// fails to start makes the tests fail; only a missing program or driver sets it to false and makes
// them skip.
struct Slot {
    bool tried = false;
    bool installed = true;
    std::string problem;
    std::unique_ptr<DatabaseServer> server;
};

// Built on first use, so it does not depend on the order in which global objects are initialised.
std::map<DatabaseServer::Kind, Slot>& Slots() {
    static std::map<DatabaseServer::Kind, Slot> slots;
    return slots;
}

// Stops the servers when the program's tests end.
class StopServers final : public ::testing::Environment {
public:
    // Runs while the program is still whole, so the servers are not left to the destruction of
    // static objects.
    void TearDown() override { Slots().clear(); }
};

// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// and deletes it, so nothing here may.
[[maybe_unused]] const ::testing::Environment* const stopServers =
    ::testing::AddGlobalTestEnvironment(new StopServers);

}  // namespace

DatabaseServer* DatabaseServer::Of(Kind kind, std::string& problem, bool& installed) {
    Slot& slot = Slots()[kind];
    if (!slot.tried) {
        // Set before the attempt, so a failure is not repeated for every test: a server that times
        // out costs its three minutes once.
        slot.tried = true;
        std::unique_ptr<DatabaseServer> server;
        if (kind == Kind::PostgreSql) {
            server = std::make_unique<PostgreSqlServer>();
        } else {
            server = std::make_unique<MariaDbServer>();
        }
        const std::string missing = server->Missing();
        if (!missing.empty()) {
            slot.installed = false;
            slot.problem = missing + " is not installed here; scripts/setup.sh installs it";
        } else if (server->Start(slot.problem)) {
            slot.server = std::move(server);
        } else {
            // Start has already copied the log into the text, so the reason outlives the server
            // object, which is destroyed at the end of this block along with any process it holds.
            slot.problem = std::string(server->Name()) + " server does not start: " + slot.problem;
        }
    }
    problem = slot.problem;
    installed = slot.installed;
    return slot.server.get();
}

// There is no process when a program was missing or the preparation failed. The derived object is
// already gone here, so the signal has to come from a base field and not from a virtual call. The
// folder is a member and outlives this body, so it is still there while the server shuts down.
DatabaseServer::~DatabaseServer() {
    if (process_) process_->Stop(stopSignal_, StopPatience);
}

// Follows the port of the latest launch and means nothing before the first one.
std::string DatabaseServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string DatabaseServer::CreateDatabase() {
    // Names run corvane_test_1, corvane_test_2 and so on. They are unique because the server's
    // data is its own, and they need no quoting in the statement.
    const std::string name = "corvane_test_" + std::to_string(++databases_);
    ComPtr<IDatabase> admin = NewObject();
    const std::string create = "CREATE DATABASE " + name;
    if (FAILED(admin->Open(Host().c_str(), AdminDatabase(), user_.c_str(), password_.c_str())) ||
        FAILED(admin->Execute(create.c_str(), nullptr))) {
        throw std::runtime_error(std::string(Name()) + " server does not create database " + name);
    }
    return name;
}

// As root, {"initdb", "-D", "x"} becomes setpriv --reuid=nobody --regid=nogroup --clear-groups
// --pdeathsig KILL -- initdb -D x; otherwise the three user options are left out. setpriv replaces
// itself with the command, so a stop signal sent to the child reaches the server directly.
std::vector<std::string> DatabaseServer::AsServerUser(std::vector<std::string> command) {
    std::vector<std::string> prefix{"setpriv"};
    if (RunAsRoot()) prefix.insert(prefix.end(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    // The "--" ends setpriv's own options; what follows belongs to the command.
    prefix.insert(prefix.end(), {"--pdeathsig", "KILL", "--"});
    command.insert(command.begin(), prefix.begin(), prefix.end());
    return command;
}

// Success is exit code 0. Otherwise the step's whole output becomes the error text.
bool DatabaseServer::RunStep(const std::vector<std::string>& command, std::string& error) const {
    const std::string log = folder_.File("prepare.log");
    if (ChildProcess::Run(command, log) == 0) return true;
    error = "preparing failed:\n" + ReadFile(log);
    return false;
}

// Prepares the data folder once and launches on it up to three times. The clock starts before the
// preparation, so the printed time includes it.
bool DatabaseServer::Start(std::string& error) {
    const Clock::time_point start = Clock::now();
    if (!Initialise(error)) return false;
    // Another program may take the port between our look and the server's start.
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (Launch(FreeLoopbackPort())) {
        case Launched::Ready: {
            const std::chrono::duration<double> took = Clock::now() - start;
            std::printf("[  server  ] %s started in %.1f s on 127.0.0.1:%d\n", Name(), took.count(), port_);
            return true;
        }
        case Launched::Exited:
            // Goes on with the for loop, not the switch, and takes a new free port. Only a server
            // that ended by itself is tried again; a timeout gives up at once, since another round
            // could cost as long.
            continue;
        case Launched::TimedOut:
            error = "not ready in time:\n" + LogText();
            return false;
        }
    }
    error = "it ended at each start:\n" + LogText();
    return false;
}

DatabaseServer::Launched DatabaseServer::Launch(int port) {
    // Must be set before the first login attempt, because Host reads it.
    port_ = port;
    process_ = std::make_unique<ChildProcess>(ServerCommand(port), folder_.File("server.log"));
    const Clock::time_point deadline = Clock::now() + ReadyPatience;
    while (Clock::now() < deadline) {
        // Asked before each login attempt, so a server that could not take its port is noticed at
        // once and not after the full wait.
        if (!process_->Running()) return Launched::Exited;
        if (LetsTheUserIn()) return Launched::Ready;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Stops the server before Start reads the log for its message.
    process_->Stop(stopSignal_, StopPatience);
    return Launched::TimedOut;
}

// A real login with the test user's password. An open port would prove less, since a server may
// accept connections before it is ready to serve them. Failures are expected while Launch polls.
bool DatabaseServer::LetsTheUserIn() {
    ComPtr<IDatabase> database = NewObject();
    return database->Open(Host().c_str(), AdminDatabase(), user_.c_str(), password_.c_str()) == S_OK;
}

std::string DatabaseServer::LogText() const { return ReadFile(folder_.File("server.log")); }

}  // namespace corvane::test
