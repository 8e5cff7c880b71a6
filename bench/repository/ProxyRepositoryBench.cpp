// Registers shots, each with clip metadata and four clips, through
// IProxyRepository the way the download manager does (one save per record,
// each on its own, then once more inside one repository transaction), and
// the same rows through prepared SQLite statements, each way against its
// peer: one commit per row, or one transaction. The SQLite side runs with the
// journal settings the program's connections use. Prints the times and the
// ratios to the SQLite baselines.

#include <QCoreApplication>

#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "tests/model/Repository/ShotWriters.h"

namespace {

using namespace Corvane::Model::Repository;
using corvane::test::ClipNameOf;
using corvane::test::ClipsPerShot;
using corvane::test::ShotRow;
using corvane::test::ShotRowOf;
using corvane::test::WriterOutcome;
using quenna::ComPtr;

// Turns an outcome into the bool its callers return. The status is cast to unsigned because %08X
// expects an unsigned value; a failed status then prints as its eight hex digits, next to the name
// of the call that gave it.
bool Reported(const WriterOutcome& outcome) {
    if (SUCCEEDED(outcome.failure)) return true;
    std::fprintf(stderr, "%s failed: 0x%08X\n", outcome.failedCall.c_str(), static_cast<unsigned>(outcome.failure));
    return false;
}

// With inOneTransaction set, the begin and commit calls bracket the whole registration, so both
// count towards the measured time. If the begin fails, no row is written and that failure is
// reported straight away.
bool RegisterThroughRepository(IProxyRepository* repository, int shots, bool inOneTransaction) {
    WriterOutcome outcome;
    if (inOneTransaction && !outcome.Run("BeginTransaction", [&] { return repository->BeginTransaction(); })) {
        return Reported(outcome);
    }
    corvane::test::RegisterShots(repository, 0, shots, outcome);
    // Commits only when the registration succeeded; otherwise outcome still holds the call that
    // failed, and that is what gets printed below.
    if (inOneTransaction && SUCCEEDED(outcome.failure)) {
        outcome.Run("CommitTransaction", [&] { return repository->CommitTransaction(); });
    }
    return Reported(outcome);
}

// A new proxy database file at path, through the repository.
ComPtr<IProxyRepository> OpenRepository(const std::string& path) {
    WriterOutcome outcome;
    // A failure is only printed here. Both callers decide whether to go on by testing the returned
    // pointer.
    ComPtr<IProxyRepository> repository = corvane::test::OpenProxyRepository(path, outcome);
    Reported(outcome);
    return repository;
}

bool Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    // SQLite allocates the message, so it has to be released with sqlite3_free, which accepts
    // null.
    std::fprintf(stderr, "%s: %s\n", sql, error != nullptr ? error : "?");
    sqlite3_free(error);
    return false;
}

// An INSERT returns no rows, so SQLITE_DONE is its one successful result. The reset runs after a
// failure too and readies the statement for its next row. It keeps the old bindings, so the caller
// must bind every parameter again before each step.
bool Step(sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
}

// The same rows with the SQLite library: prepared statements, in one
// transaction or each row committed on its own.
bool RegisterThroughSqlite(sqlite3* db, int shots, bool inOneTransaction) {
    sqlite3_stmt* shot = nullptr;
    sqlite3_stmt* metadata = nullptr;
    sqlite3_stmt* clip = nullptr;
    // SQLITE_TRANSIENT makes SQLite copy the text at once. Metadata's last parameter needs this:
    // its std::to_string temporary is gone before the statement is stepped. Parameter indexes
    // count from 1.
    const auto text = [](sqlite3_stmt* statement, int index, const std::string& value) {
        sqlite3_bind_text(statement, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    };
    bool ok = sqlite3_prepare_v2(db,
                                 "INSERT INTO Shot(Name,CreateDateAndTime,Duration,GlobalClipID,AssetPath,Status)"
                                 "VALUES(?,'2021-05-01 12:00:00',?,?,?,1)",
                                 -1, &shot, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO Metadata(ShotID,ClipName,Memo,SceneNumber)VALUES(?,?,?,?)", -1,
                                 &metadata, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "INSERT INTO Clip(ShotID,Name,cIndex,GlobalClipID,Duration,ContentSize,AssetPath)"
                                 "VALUES(?,?,?,?,450,1073741824,?)",
                                 -1, &clip, nullptr) == SQLITE_OK &&
              Exec(db, "PRAGMA synchronous=NORMAL") && (!inOneTransaction || Exec(db, "BEGIN"));
    for (int i = 0; ok && i < shots; ++i) {
        const ShotRow row = ShotRowOf(i);
        text(shot, 1, row.name);
        sqlite3_bind_int64(shot, 2, 1800 + i);
        text(shot, 3, row.globalClipId);
        text(shot, 4, row.assetPath);
        ok = Step(shot);
        // Has to be read before the metadata insert, which would replace it with its own row id.
        // The metadata row and all the clips of this shot refer to it. After a failed shot insert
        // the value is stale, but ok then keeps it from being stored.
        const sqlite3_int64 shotId = sqlite3_last_insert_rowid(db);
        sqlite3_bind_int64(metadata, 1, shotId);
        text(metadata, 2, row.name);
        text(metadata, 3, row.memo);
        text(metadata, 4, std::to_string(i));
        ok = ok && Step(metadata);
        for (int c = 0; ok && c < ClipsPerShot; ++c) {
            const std::string name = ClipNameOf(row, c);
            sqlite3_bind_int64(clip, 1, shotId);
            text(clip, 2, name);
            sqlite3_bind_int(clip, 3, c);
            text(clip, 4, row.globalClipId);
            text(clip, 5, name);
            ok = Step(clip);
        }
    }
    // Without BEGIN, SQLite has already committed each INSERT on its own, so there is nothing left
    // to do. After a failure COMMIT is skipped, and closing the connection rolls back the open
    // transaction.
    ok = ok && (!inOneTransaction || Exec(db, "COMMIT"));
    // Runs on failure as well: finalizing null does nothing, and sqlite3_close would refuse to
    // close a connection that still has live statements.
    sqlite3_finalize(shot);
    sqlite3_finalize(metadata);
    sqlite3_finalize(clip);
    return ok;
}

// Milliseconds that run took, or a negative value when it failed.
double Measure(const std::function<bool()>& run) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run();
    // The clock is read before ok is examined, and a steady clock never runs backwards, so a
    // negative result can only mean failure.
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return ok ? took.count() : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Text that is not a number becomes 0 and is turned away below with exit code 2, before a
    // folder is made.
    const int shots = argc > 1 ? std::atoi(argv[1]) : 1000;
    // mkdtemp writes the unique name over the X characters, so this must be a writable array, not
    // a pointer to a literal.
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    if (shots < 1 || mkdtemp(pattern) == nullptr) return 2;
    const std::string folder = pattern;

    // Each way gets a new file whose tables the repository made beforehand;
    // only the registration is timed.
    const auto throughSqlite = [&](const std::string& file, bool inOneTransaction) {
        double took = -1;
        // The returned pointer is a temporary that is released once this condition has been
        // evaluated, before SQLite opens the same file.
        if (!OpenRepository(folder + "/" + file)) return took;
        sqlite3* db = nullptr;
        if (sqlite3_open((folder + "/" + file).c_str(), &db) == SQLITE_OK) {
            took = Measure([&] { return RegisterThroughSqlite(db, shots, inOneTransaction); });
        }
        // Also reached when the open failed, because SQLite usually hands back a handle even then;
        // closing null does nothing.
        sqlite3_close(db);
        return took;
    };
    const auto throughRepository = [&](const std::string& file, bool inOneTransaction) {
        double took = -1;
        // The repository stays alive until the end of this block, so its release falls outside the
        // measured time.
        if (ComPtr<IProxyRepository> repository = OpenRepository(folder + "/" + file)) {
            took = Measure([&] { return RegisterThroughRepository(repository.Get(), shots, inOneTransaction); });
        }
        return took;
    };
    // Every run has its own file name, so none meets rows that another has written.
    const double baseline = throughSqlite("sqlite.sqlite", true);
    const double transaction = throughRepository("transaction.sqlite", true);
    const double separate = throughRepository("separate.sqlite", false);
    const double separateBaseline = throughSqlite("sqlite-rows.sqlite", false);
    // Comes before the check for failures so that the folder is removed on both ways out.
    std::filesystem::remove_all(folder);
    if (baseline < 0 || separate < 0 || transaction < 0 || separateBaseline < 0) return 1;

    const int rows = shots * corvane::test::RowsPerShot;
    std::printf("%d shots, %d rows (shot, metadata and %d clips each)\n", shots, rows, ClipsPerShot);
    std::printf("SQLite library, prepared, one transaction:  %10.1f ms\n", baseline);
    // Each ratio divides the repository's time by that of the SQLite run with the same commit
    // pattern: 300 ms against 100 ms prints 3.0, and a value above 1 means the repository was
    // slower.
    std::printf("IProxyRepository, one transaction:          %10.1f ms  ratio %6.1f\n", transaction,
                transaction / baseline);
    std::printf("SQLite library, prepared, a commit per row: %10.1f ms\n", separateBaseline);
    std::printf("IProxyRepository, each save on its own:     %10.1f ms  ratio %6.1f\n", separate,
                separate / separateBaseline);
    return 0;
}
