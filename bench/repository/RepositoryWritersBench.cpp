// Eight threads register shots (each with clip metadata and four clips) on
// one proxy database file at once, four ways: one repository object shared
// by all or one per thread, each save committed on its own or one
// transaction per thread. Prints, per way, the rows that landed, the failed
// writers, the longest single call and the rows per second.

#include <QCoreApplication>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"
#include "tests/model/Repository/ShotWriters.h"

namespace {

using corvane::test::WriterOutcome;
using corvane::test::WritersSetup;
using quenna::ComPtr;

// The first column of the first row, or -1.
int64_t Number(quenna::db::IDatabase* database, const char* sql) {
    ComPtr<quenna::db::IQueryResult> result;
    int64_t value = -1;
    // Anything but S_OK from MoveFirst counts as having no row, so a success code other than S_OK
    // also ends in -1.
    if (FAILED(database->Query(sql, result.Put())) || result->MoveFirst() != S_OK ||
        FAILED(result->GetInt64ByIndex(0, &value))) {
        return -1;
    }
    return value;
}

struct Run {
    double seconds = 0;
    // Stays -1 until the count query succeeds, which tells a run that could not be counted from
    // one that landed 0 rows.
    int64_t rows = -1;
    int failedWriters = 0;
    std::string firstFailure;
    double longestCallSeconds = 0;
};

// Opens the file once, times the writers, folds their outcomes into one Run and then counts the
// rows through a database object of its own. The path must name a fresh file, because the count
// takes in whatever the three tables hold, not just this run's rows.
Run Measure(const std::string& path, const WritersSetup& setup) {
    Run run;
    WriterOutcome made;
    // The tables exist before the clock starts.
    ComPtr<Corvane::Model::Repository::IProxyRepository> checker = corvane::test::OpenProxyRepository(path, made);
    // Without a repository the defaults go back: main then prints -1 rows, a rate of 0.0 and no
    // failed writers.
    if (!checker) return run;

    const auto start = std::chrono::steady_clock::now();
    const std::vector<WriterOutcome> outcomes = corvane::test::RunWriters(path, setup);
    // Read before the outcomes are folded and the rows counted, so neither step weighs on the
    // rate.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (const WriterOutcome& outcome : outcomes) {
        // Comes before the skip below, so the calls of writers that succeeded count as well.
        run.longestCallSeconds =
            std::max(run.longestCallSeconds, std::chrono::duration<double>(outcome.longestCall).count());
        if (SUCCEEDED(outcome.failure)) continue;
        // The old value of the counter picks out the first failure, first by place in the outcomes
        // and not by time; later ones only add to the count.
        if (run.failedWriters++ == 0) {
            char code[16];
            // As unsigned, a failing HRESULT prints as eight hex digits, for example 0x80004005
            // for E_FAIL. With the prefix and the terminator that takes 11 of the 16 bytes.
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(outcome.failure));
            run.firstFailure = outcome.failedCall + " " + code;
        }
    }
    ComPtr<quenna::db::IDatabase> database;
    if (SUCCEEDED(Quenna_CreateInstance(quenna::CLSID_QtSqliteDatabase, quenna::db::IDatabase::Iid,
                                        database.PutVoid())) &&
        SUCCEEDED(database->Open(nullptr, path.c_str(), nullptr, nullptr))) {
        // One statement adds up the three tables: a shot with its metadata and four clips makes 1
        // + 1 + 4 = 6 rows.
        run.rows = Number(database.Get(),
                          "SELECT (SELECT COUNT(*) FROM Shot) + (SELECT COUNT(*) FROM Metadata) + "
                          "(SELECT COUNT(*) FROM Clip)");
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // atoi gives 0 for text that is no number, which the check below turns into exit code 2.
    const int shotsPerThread = argc > 1 ? std::atoi(argv[1]) : 300;
    constexpr int Threads = 8;
    // Must be a writable array, since mkdtemp replaces the X characters in place. The count is
    // tested first, so a bad argument leaves no folder behind.
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    if (shotsPerThread < 1 || mkdtemp(pattern) == nullptr) return 2;
    const std::string folder = pattern;

    // The two flags are, in order, one shared repository and one transaction per thread.
    const WritersSetup setups[] = {
        {"one shared repository, each save committed", Threads, shotsPerThread, true, false},
        {"one repository per thread, each save committed", Threads, shotsPerThread, false, false},
        {"one shared repository, one transaction per thread", Threads, shotsPerThread, true, true},
        {"one repository per thread, one transaction per thread", Threads, shotsPerThread, false, true},
    };
    // Starting from int64_t makes the whole product 64-bit, so a large shot count does not
    // overflow an int.
    const int64_t expected = int64_t{Threads} * shotsPerThread * corvane::test::RowsPerShot;
    std::printf("%d threads x %d shots, %lld rows per run (shot, metadata and %d clips each)\n", Threads,
                shotsPerThread, static_cast<long long>(expected), corvane::test::ClipsPerShot);
    int index = 0;
    for (const WritersSetup& setup : setups) {
        // A file for each setup, writers0 to writers3, keeps the rows of one run out of the count
        // of the next.
        const std::string path = folder + "/writers" + std::to_string(index++) + ".sqlite";
        const Run run = Measure(path, setup);
        // The rate uses the rows that landed, not the expected ones, so failed writers lower it.
        // The test for more than 0 keeps a count of -1 from printing as a negative rate.
        std::printf("%-55s %6lld rows landed  %8.0f rows/s  %7.2f s  longest call %6.2f s", setup.name,
                    static_cast<long long>(run.rows), run.rows > 0 ? run.rows / run.seconds : 0.0, run.seconds,
                    run.longestCallSeconds);
        if (run.failedWriters > 0) {
            std::printf("  %d writers failed, first: %s", run.failedWriters, run.firstFailure.c_str());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
