// One proxy repository file written by several threads at once: each
// thread's transaction is its own, a writer waits for another one a bounded
// time, and no row is lost or doubled.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/db/DbInterfaces.h"
#include "framework/db/QtSqliteDatabase.h"
#include "framework/db/QueryResultHelper.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "model/ModelResultCodes.h"
#include "model/Repository/ProxyInterfaces.h"
#include "tests/framework/db/DbTestSupport.h"
#include "tests/framework/db/TaskThread.h"
#include "tests/model/Repository/ShotWriters.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {

// GoogleTest finds this overload by the namespace of its argument, so it has to stand in the
// namespace of WritersSetup. Moved to the unnamed namespace below, it would no longer be found and
// failures would show raw bytes instead of the name.
void PrintTo(const WritersSetup& setup, std::ostream* out) { *out << setup.name; }

}  // namespace corvane::test

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Repository;
using corvane::test::ClipNameOf;
using corvane::test::Code;
using corvane::test::TaskThread;
using corvane::test::WriterOutcome;
using quenna::ComPtr;
using quenna::db::IDatabase;
using quenna::db::IQueryResult;
using Clock = std::chrono::steady_clock;

// Longer than any call may wait for a lock, with a wide margin for a busy
// machine; nothing checks how short a wait is.
constexpr auto WaitBound = std::chrono::milliseconds(quenna::db::QtSqliteDatabase::LockWaitMilliseconds) * 3;

// A proxy repository file in a fresh folder, its tables made.
class RepositoryFile : public ::testing::Test {
protected:
    // Opens a repository and drops it at once, which leaves the file with its tables made before
    // any test starts. The members declared below are initialised before this body runs, so path_
    // is ready for use.
    RepositoryFile() { EXPECT_TRUE(Open()); }

    // A repository with a database object of its own on the file.
    ComPtr<IProxyRepository> Open() {
        WriterOutcome outcome;
        ComPtr<IProxyRepository> repository = corvane::test::OpenProxyRepository(path_, outcome);
        EXPECT_EQ(S_OK, outcome.failure) << outcome.failedCall << " " << Code(outcome.failure);
        return repository;
    }

    // The first text column of every row of a query, in order.
    std::vector<std::string> Texts(const char* sql) {
        std::vector<std::string> texts;
        ComPtr<IQueryResult> result;
        EXPECT_EQ(S_OK, Reader()->Query(sql, result.Put())) << sql;
        // A failed query has already been reported, so the empty list only spares the loop a null
        // result.
        if (!result) return texts;
        const quenna::db::QueryResultHelper row(result.Get());
        // Any answer other than S_OK ends the loop, a failure as well as the end of the rows. Rows
        // lost that way show up when the caller compares the list.
        while (result->MoveNext() == S_OK) {
            std::string text;
            // The column is read by name, so every query passed in has to call it Text. If reading
            // throws, the failure is recorded and an empty string stands in for the row.
            EXPECT_NO_THROW(text = row.GetString("Text")) << sql;
            texts.push_back(std::move(text));
        }
        return texts;
    }

    // A multiset, because the query sets no order and a row saved twice must count as two.
    std::multiset<std::string> ShotNames() {
        const std::vector<std::string> names = Texts("SELECT Name AS Text FROM Shot");
        return {names.begin(), names.end()};
    }

    IDatabase* Reader() {
        // Opened on first use and kept for later queries. As a connection of its own it sees what
        // the writers have committed, not what they still hold in a transaction.
        if (!reader_) reader_ = corvane::test::OpenSqlite(path_);
        return reader_.Get();
    }

    // Order matters: path_ is built from the folder, so the folder comes first. On destruction the
    // reader declared last is released before the folder goes.
    corvane::test::TemporaryDirectory directory_;
    const std::string path_ = directory_.File("ProxyDB.sqlite");

private:
    ComPtr<IDatabase> reader_;
};

// Saves a new shot of that name.
HRESULT SaveShot(IProxyRepository* repository, const std::string& name) {
    ComPtr<IProxyShotData> shot;
    const HRESULT made = repository->CreateDataAs(ProxyShotType, IProxyShotData::Iid, shot.PutVoid());
    // Without a record there is nothing to name or save, so the creation error becomes the result.
    if (FAILED(made)) return made;
    shot->SetName(name.c_str());
    return repository->SaveShot(shot.Get());
}

// ---- Two threads, one repository, step by step -----------------------------

enum class Call { Begin, Save, Commit, Rollback, IsInTransaction };

// One call by one thread and the result it must give. The steps of a scenario start in the order
// listed, and each ends before the next one starts unless it is marked as waiting.
struct Step {
    char thread;  // 'A' or 'B'
    Call call;
    HRESULT expected;
    // Started without waiting for its end: the next steps run while it waits
    // for the other thread's lock. Its thread's next step waits for it.
    bool waits = false;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    // The shots that are in the file afterwards. Thread t's n-th save is named
    // t followed by n (A1, A2, B1, ...), whether or not it succeeded.
    std::multiset<std::string> landed;
};

// In AHoldsLongerThanBMayWait, B's first save gives up with a busy error but still uses up the
// name B1, so its second save lands as B2. In BothInTransactionsARollsBackAndBCommits, A1
// disappears with the rollback and A's later save, made outside any transaction, lands as A2.
const Scenario Scenarios[] = {
    {"BOutsideAnyTransaction",
     {{'A', Call::Begin, S_OK},
      {'A', Call::Save, S_OK},
      {'B', Call::IsInTransaction, CORVANE_E_WRONG_STATE},
      {'B', Call::Commit, CORVANE_E_WRONG_STATE},
      {'B', Call::Rollback, CORVANE_E_WRONG_STATE},
      {'A', Call::IsInTransaction, S_OK},
      {'A', Call::Commit, S_OK},
      {'A', Call::IsInTransaction, CORVANE_E_WRONG_STATE},
      {'B', Call::Save, S_OK}},
     {"A1", "B1"}},
    {"AWritesAndHoldsWhileBSaves",
     {{'A', Call::Begin, S_OK},
      {'A', Call::Save, S_OK},
      {'B', Call::Save, S_OK, true},
      {'A', Call::Save, S_OK},
      {'A', Call::Commit, S_OK},
      {'B', Call::IsInTransaction, CORVANE_E_WRONG_STATE}},
     {"A1", "A2", "B1"}},
    {"AHoldsLongerThanBMayWait",
     {{'A', Call::Begin, S_OK},
      {'A', Call::Save, S_OK},
      {'B', Call::Save, quenna::QUENNA_E_DB_BUSY},
      {'A', Call::Save, S_OK},
      {'A', Call::Commit, S_OK},
      {'B', Call::Save, S_OK}},
     {"A1", "A2", "B2"}},
    {"BothInTransactionsACommitsFirst",
     {{'A', Call::Begin, S_OK},
      {'A', Call::Save, S_OK},
      {'B', Call::Begin, S_OK, true},
      {'A', Call::Save, S_OK},
      {'A', Call::Commit, S_OK},
      {'B', Call::Save, S_OK},
      {'A', Call::IsInTransaction, CORVANE_E_WRONG_STATE},
      {'B', Call::IsInTransaction, S_OK},
      {'B', Call::Commit, S_OK},
      {'B', Call::IsInTransaction, CORVANE_E_WRONG_STATE}},
     {"A1", "A2", "B1"}},
    {"BothInTransactionsARollsBackAndBCommits",
     {{'A', Call::Begin, S_OK},
      {'A', Call::Save, S_OK},
      {'B', Call::Begin, S_OK, true},
      {'A', Call::Rollback, S_OK},
      {'B', Call::Save, S_OK},
      {'B', Call::Commit, S_OK},
      {'A', Call::Save, S_OK}},
     {"B1", "A2"}},
    {"BothInTransactionsACommitsAndBRollsBack",
     {{'A', Call::Begin, S_OK},
      {'A', Call::Save, S_OK},
      {'B', Call::Begin, S_OK, true},
      {'A', Call::Commit, S_OK},
      {'B', Call::Save, S_OK},
      {'B', Call::Save, S_OK},
      {'B', Call::Rollback, S_OK},
      {'B', Call::IsInTransaction, CORVANE_E_WRONG_STATE}},
     {"A1"}},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class TransactionScenario : public RepositoryFile, public ::testing::WithParamInterface<Scenario> {};

TEST_P(TransactionScenario, EachThreadsRowsLandOrRollBackAsItsOwnCallsSay) {
    ComPtr<IProxyRepository> repository = Open();
    ASSERT_TRUE(repository);
    // Each letter keeps one worker thread for the whole scenario, because a transaction belongs to
    // the thread that began it. The optional holds the index of a step still running and the
    // future of its result and duration, at most one per thread.
    struct Thread {
        TaskThread worker;
        int saves = 0;
        std::optional<std::pair<size_t, std::future<std::pair<HRESULT, Clock::duration>>>> waiting;
    };
    std::map<char, Thread> threads;
    // Indexing builds each entry in place, so Thread need not be copied or moved, and references
    // into the map stay valid while the steps run.
    threads['A'];
    threads['B'];

    // The time limit applies to every step, also to one expected to fail as busy, so a call that
    // waits without end cannot pass as correct. Steps are numbered from 1 in the messages.
    const auto check = [](size_t index, const Step& step, std::pair<HRESULT, Clock::duration> outcome) {
        EXPECT_EQ(Code(step.expected), Code(outcome.first)) << "step " << index + 1;
        EXPECT_LT(outcome.second, WaitBound) << "step " << index + 1;
    };
    // Blocks until the thread's outstanding call has ended, checks it against the step that
    // started it and clears the slot so that it is checked only once.
    const auto finish = [&](Thread& thread, const std::vector<Step>& steps) {
        if (!thread.waiting) return;
        check(thread.waiting->first, steps[thread.waiting->first], thread.waiting->second.get());
        thread.waiting.reset();
    };

    const std::vector<Step>& steps = GetParam().steps;
    for (size_t index = 0; index < steps.size(); ++index) {
        const Step& step = steps[index];
        Thread& thread = threads.at(step.thread);
        // Comes before the new call is started, so a thread never has two calls outstanding and
        // its waiting slot is free again.
        finish(thread, steps);
        // Only a save raises the counter, and it does so before the call, so a failed save uses
        // its number too. A's first save becomes A1; the other calls get a name ending in 0 that
        // is not used.
        const std::string name =
            std::string(1, step.thread) + std::to_string(step.call == Call::Save ? ++thread.saves : 0);
        // The call and the name are copied because a waiting step outlives this pass of the loop.
        // The clock starts inside the task, so it measures the repository call and not the time
        // until the worker takes it up.
        auto outcome = thread.worker.Start([&repository, call = step.call, name] {
            const Clock::time_point start = Clock::now();
            HRESULT result = E_UNEXPECTED;
            switch (call) {
                case Call::Begin: result = repository->BeginTransaction(); break;
                case Call::Save: result = SaveShot(repository.Get(), name); break;
                case Call::Commit: result = repository->CommitTransaction(); break;
                case Call::Rollback: result = repository->RollbackTransaction(); break;
                case Call::IsInTransaction: result = repository->IsInTransaction(); break;
            }
            return std::make_pair(result, Clock::now() - start);
        });
        if (step.waits) {
            thread.waiting.emplace(index, std::move(outcome));
            // Time for the call to reach its wait; the steps are right either way.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            // Waiting for the result here is what keeps ordinary steps strictly one after another.
            check(index, step, outcome.get());
        }
    }
    // Collects a call that no later step of its thread has waited for, so that every write has
    // ended before the rows are read.
    for (auto& [name, thread] : threads) finish(thread, steps);
    EXPECT_EQ(GetParam().landed, ShotNames());
}

INSTANTIATE_TEST_SUITE_P(TwoThreads, TransactionScenario, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// ---- Transactions whose thread or repository goes ---------------------------

TEST_F(RepositoryFile, ATransactionIsRolledBackWhenItsThreadEndsOrItsRepositoryGoes) {
    ComPtr<IProxyRepository> shared = Open();
    ASSERT_TRUE(shared);
    // The thread ends without commit or rollback, and join returns only after that, so the checks
    // below see the state it left behind.
    std::thread([&] {
        ASSERT_EQ(S_OK, shared->BeginTransaction());
        ASSERT_EQ(S_OK, SaveShot(shared.Get(), "thread ended"));
    }).join();
    EXPECT_EQ(CORVANE_E_WRONG_STATE, shared->IsInTransaction());
    // The lock went with the transaction: this save does not wait for it.
    EXPECT_EQ(S_OK, SaveShot(shared.Get(), "after the thread"));

    // This worker lives until the end of the test. What ends the second transaction is therefore
    // the release of the repository at the end of the task, not the end of a thread.
    TaskThread worker;
    worker.Run([&] {
        ComPtr<IProxyRepository> own = Open();
        ASSERT_TRUE(own);
        ASSERT_EQ(S_OK, own->BeginTransaction());
        ASSERT_EQ(S_OK, SaveShot(own.Get(), "repository gone"));
    });
    // Had the lock of the released repository stayed, this save would wait and then fail as busy.
    // Both the result and the time are checked.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(S_OK, SaveShot(shared.Get(), "after the repository"));
    EXPECT_LT(Clock::now() - start, WaitBound);
    EXPECT_EQ((std::multiset<std::string>{"after the thread", "after the repository"}), ShotNames());
}

// ---- Two threads asking at once ---------------------------------------------

// Run by hand under ThreadSanitizer too: the transaction state is per thread.
TEST_F(RepositoryFile, AThreadOutsideATransactionIsNeverToldItIsInOne) {
    ComPtr<IProxyRepository> repository = Open();
    ASSERT_TRUE(repository);
    constexpr int Rounds = 100;
    // Saves outside any transaction while the other thread keeps beginning and ending its own on
    // the same repository. Were the state shared, this thread would now and then be told it is in
    // a transaction, or its commit would end the other thread's.
    std::thread outside([&] {
        for (int round = 0; round < Rounds; ++round) {
            EXPECT_EQ(CORVANE_E_WRONG_STATE, repository->IsInTransaction());
            EXPECT_EQ(S_OK, SaveShot(repository.Get(), "B" + std::to_string(round)));
            EXPECT_EQ(CORVANE_E_WRONG_STATE, repository->CommitTransaction());
        }
    });
    std::multiset<std::string> expected;
    for (int round = 0; round < Rounds; ++round) {
        ASSERT_EQ(S_OK, repository->BeginTransaction());
        EXPECT_EQ(S_OK, SaveShot(repository.Get(), "A" + std::to_string(round)));
        EXPECT_EQ(S_OK, repository->IsInTransaction());
        // Even rounds commit and odd ones roll back, so 50 of the 100 A rows remain. With all 100
        // B rows, 150 are expected, and a rollback that took a B row with it would leave fewer.
        if (round % 2 == 0) {
            EXPECT_EQ(S_OK, repository->CommitTransaction());
            expected.insert("A" + std::to_string(round));
        } else {
            EXPECT_EQ(S_OK, repository->RollbackTransaction());
        }
        EXPECT_EQ(CORVANE_E_WRONG_STATE, repository->IsInTransaction());
    }
    // The other thread must have finished its saves before the rows are compared.
    outside.join();
    for (int round = 0; round < Rounds; ++round) expected.insert("B" + std::to_string(round));
    EXPECT_EQ(expected, ShotNames());
}

// ---- Eight writers -----------------------------------------------------------

class EightWriters : public RepositoryFile, public ::testing::WithParamInterface<corvane::test::WritersSetup> {};

TEST_P(EightWriters, SaveEveryRowExactlyOnceAndLeaveAWholeFile) {
    const corvane::test::WritersSetup& setup = GetParam();
    const std::vector<WriterOutcome> outcomes = corvane::test::RunWriters(path_, setup);
    for (size_t thread = 0; thread < outcomes.size(); ++thread) {
        const WriterOutcome& outcome = outcomes[thread];
        EXPECT_EQ(Code(S_OK), Code(outcome.failure)) << "thread " << thread << ": " << outcome.failedCall;
    }

    // Every shot once; its metadata and clips once each, on that shot.
    std::multiset<std::string> shots;
    std::multiset<std::string> metadata;
    std::multiset<std::string> clips;
    // With 8 threads of 300 shots, n runs from 0 to 2399. The expected rows are computed from n
    // alone, so they do not depend on which thread saved what or in which order.
    for (int n = 0; n < setup.threads * setup.shotsPerThread; ++n) {
        const corvane::test::ShotRow row = corvane::test::ShotRowOf(n);
        shots.insert(row.name);
        metadata.insert(row.name + " " + row.name);
        for (int c = 0; c < corvane::test::ClipsPerShot; ++c) clips.insert(row.name + " " + ClipNameOf(row, c));
    }
    // Compared inside EXPECT_TRUE so that a mismatch prints one short line and not thousands of
    // names.
    EXPECT_TRUE(shots == ShotNames()) << "shot rows differ";
    // The left join keeps metadata whose shot is missing. Its text becomes NULL and matches
    // nothing expected, whereas an inner join would drop the row and hide it. The clip query below
    // works the same way.
    const std::vector<std::string> metadataRows = Texts(
        "SELECT Shot.Name || ' ' || Metadata.ClipName AS Text FROM Metadata LEFT JOIN Shot ON Shot.Id = "
        "Metadata.ShotID");
    EXPECT_TRUE(metadata == std::multiset<std::string>(metadataRows.begin(), metadataRows.end()))
        << "metadata rows differ";
    const std::vector<std::string> clipRows =
        Texts("SELECT Shot.Name || ' ' || Clip.Name AS Text FROM Clip LEFT JOIN Shot ON Shot.Id = Clip.ShotID");
    EXPECT_TRUE(clips == std::multiset<std::string>(clipRows.begin(), clipRows.end())) << "clip rows differ";
    // SQLite's integrity check returns the single row "ok" for a sound file and one row per
    // problem otherwise, so the whole list is compared.
    EXPECT_EQ((std::vector<std::string>{"ok"}), Texts("SELECT integrity_check AS Text FROM pragma_integrity_check"));
}

// The four setups cover both values of the last two flags in every combination: one shared
// repository or one per thread, and each save on its own or a transaction per thread. The names
// become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    OneFile, EightWriters,
    ::testing::Values(corvane::test::WritersSetup{"SharedRepositoryEachSaveCommitted", 8, 300, true, false},
                      corvane::test::WritersSetup{"RepositoryPerThreadEachSaveCommitted", 8, 300, false, false},
                      corvane::test::WritersSetup{"SharedRepositoryTransactionPerThread", 8, 300, true, true},
                      corvane::test::WritersSetup{"RepositoryPerThreadTransactionPerThread", 8, 300, false, true}),
    [](const ::testing::TestParamInfo<corvane::test::WritersSetup>& info) { return info.param.name; });

}  // namespace
