/*
 * Checks the Database layer that all engines share, without a real engine: its retries, its open
 * flag and its transaction depth. ScriptedDatabase sits below that layer and answers each engine
 * call from a queue. A test fills the queue, calls the public methods, and compares the returned
 * code with the number of calls that got through.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "framework/db/Database.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/db/DbTestSupport.h"

namespace {

using corvane::test::Code;
using quenna::ComPtr;
using quenna::db::IQueryResult;

// An engine that answers each operation from a script and counts its calls,
// to see the interface layer's retries and bookkeeping.
class ScriptedDatabase final : public quenna::db::Database {
public:
    ScriptedDatabase() : Database(quenna::db::DatabaseTypeSqlite) {}

    std::deque<HRESULT> script;  // one result per engine call; S_OK when it runs out
    // Counts only what reaches the engine; a call that the layer refuses by itself leaves it
    // unchanged.
    int calls = 0;

protected:
    HRESULT OpenCore(const char*, const char*, const char*, const char*) override { return Next(); }
    HRESULT CloseCore() override { return Next(); }
    HRESULT ExecuteCore(const char*, int32_t* rowsAffected) override {
        const HRESULT result = Next();
        // A recognisable count, different from the -1 that the test starts with and from the 0
        // expected on failure.
        if (SUCCEEDED(result) && rowsAffected != nullptr) *rowsAffected = 7;
        return result;
    }
    HRESULT QueryCore(const char*, ComPtr<IQueryResult>&) override {
        const HRESULT result = Next();
        // There is no result object to hand out, so a success cannot be passed on. A query
        // therefore needs scripted failures: with an empty script it gets E_UNEXPECTED, not S_OK.
        return SUCCEEDED(result) ? E_UNEXPECTED : result;  // only failures are scripted here
    }
    HRESULT BeginTransactionCore() override { return Next(); }
    HRESULT CommitCore() override { return Next(); }
    HRESULT RollbackCore() override { return Next(); }
    // The layer does the counting, but the engine stores the number. One plain field is enough
    // here because these tests use a single thread.
    int32_t TransactionDepth() override { return depth_; }
    void SetTransactionDepth(int32_t depth) override { depth_ = depth; }

private:
    HRESULT Next() {
        ++calls;
        if (script.empty()) return S_OK;
        const HRESULT result = script.front();
        script.pop_front();
        return result;
    }

    int32_t depth_ = 0;
};

// Opening is itself an engine call, so the count is reset and tests count from zero. EXPECT is
// used because ASSERT cannot return from a function with a result.
ComPtr<ScriptedDatabase> OpenScripted() {
    ComPtr<ScriptedDatabase> database = quenna::MakeObject<ScriptedDatabase>();
    EXPECT_EQ(S_OK, database->Open("", "db", "", ""));
    database->calls = 0;
    return database;
}

// Two different codes, so a test can tell the last attempt's answer from the earlier ones.
constexpr HRESULT Failed = quenna::QUENNA_E_DB_UNKNOWN;
constexpr HRESULT Syntax = quenna::QUENNA_E_DB_STATEMENT;

TEST(Database, ExecuteTriesTenTimesAndReturnsTheLastAttemptsCode) {
    // Three failures mean success on the fourth call, and nine on the tenth. In the fourth row the
    // tenth call gives Syntax, which is returned, and the S_OK behind it is never fetched.
    const struct {
        std::deque<HRESULT> script;
        int calls;
        HRESULT expected;
        int32_t rows;
    } cases[] = {
        {{}, 1, S_OK, 7},
        {{Failed, Failed, Failed}, 4, S_OK, 7},
        {{Failed, Failed, Failed, Failed, Failed, Failed, Failed, Failed, Failed}, 10, S_OK, 7},
        {{Failed, Failed, Failed, Failed, Failed, Failed, Failed, Failed, Failed, Syntax, S_OK}, 10, Syntax, 0},
        // The engine waited for a busy database as long as a call may wait: trying again would wait again.
        {{Failed, quenna::QUENNA_E_DB_BUSY, S_OK}, 2, quenna::QUENNA_E_DB_BUSY, 0},
    };
    for (const auto& c : cases) {
        // A new object for each row, so that unused script entries and counts do not carry over.
        ComPtr<ScriptedDatabase> database = OpenScripted();
        database->script = c.script;
        int32_t rows = -1;
        EXPECT_EQ(Code(c.expected), Code(database->Execute("UPDATE x", &rows))) << c.script.size();
        EXPECT_EQ(c.calls, database->calls) << c.script.size();
        EXPECT_EQ(c.rows, rows) << c.script.size();
    }
}

TEST(Database, QueryTriesTenTimesAndLeavesTheResultUnwrittenOnFailure) {
    ComPtr<ScriptedDatabase> database = OpenScripted();
    // Nine failures and then another code: getting Syntax back shows that the tenth attempt was
    // made and that its code counts.
    database->script.assign(9, Failed);
    database->script.push_back(Syntax);
    IQueryResult* untouched = reinterpret_cast<IQueryResult*>(0x1);
    EXPECT_EQ(Code(Syntax), Code(database->Query("SELECT x", &untouched)));
    EXPECT_EQ(10, database->calls);
    EXPECT_EQ(reinterpret_cast<IQueryResult*>(0x1), untouched);
}

TEST(Database, OpenAndCloseFollowTheEngineAndTheOpenFlag) {
    ComPtr<ScriptedDatabase> database = quenna::MakeObject<ScriptedDatabase>();
    database->script = {quenna::QUENNA_E_DB_CONNECTION};
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_CONNECTION), Code(database->Open("", "db", "", "")));
    // The failed Open left the object closed, so this is answered without asking the engine.
    EXPECT_EQ(S_FALSE, database->Close());
    // An engine that finds its connection open already (S_FALSE) still opens the object.
    database->script = {S_FALSE};
    EXPECT_EQ(S_OK, database->Open("", "db", "", ""));
    EXPECT_EQ(S_FALSE, database->Open("", "db", "", ""));
    // A failing Close leaves the object open, which is why the next Close reaches the engine again
    // and succeeds.
    database->script = {E_FAIL};
    EXPECT_EQ(E_FAIL, database->Close());
    EXPECT_EQ(S_OK, database->Close());
    EXPECT_EQ(S_FALSE, database->Close());
    // Two opens and two closes reached the engine; the three S_FALSE answers came from the open
    // flag alone.
    EXPECT_EQ(4, database->calls);
}

TEST(Database, TransactionsAreNotRetriedAndAFailureKeepsTheDepth) {
    ComPtr<ScriptedDatabase> database = OpenScripted();
    database->script = {quenna::QUENNA_E_DB_TRANSACTION};
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_TRANSACTION), Code(database->BeginTransaction()));
    EXPECT_EQ(1, database->calls);
    // The failed Begin did not raise the depth, so there is nothing to commit.
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Commit()));

    // The scripted engine accepts a nested Begin, which brings the depth to two.
    ASSERT_EQ(S_OK, database->BeginTransaction());
    ASSERT_EQ(S_OK, database->BeginTransaction());
    // Both failures leave the depth at two, so one Commit and one Rollback still succeed and the
    // next Rollback is refused.
    database->script = {quenna::QUENNA_E_DB_TRANSACTION, quenna::QUENNA_E_DB_TRANSACTION};
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_TRANSACTION), Code(database->Commit()));
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_TRANSACTION), Code(database->Rollback()));
    EXPECT_EQ(S_OK, database->Commit());
    EXPECT_EQ(S_OK, database->Rollback());
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Rollback()));
    // One failed and two good Begins, two failed endings and two good ones; the two refused calls
    // never reached the engine.
    EXPECT_EQ(7, database->calls);
}

}  // namespace
