// The helpers that the repositories read rows and bracket work with.

#include <gtest/gtest.h>

#include <string>

#include "framework/db/DatabaseTransaction.h"
#include "framework/db/QueryResultHelper.h"
#include "framework/object/ComPtr.h"
#include "framework/object/QuennaException.h"
#include "framework/object/ResultCodes.h"
#include "model/Repository/ColumnReaders.h"
#include "model/Repository/RepositoryException.h"
#include "tests/model/Repository/FakeDatabase.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Repository;
using corvane::test::FakeDatabase;
using corvane::test::FakeQueryResult;
using corvane::test::FakeRow;
using quenna::ComPtr;

// Returns a result already standing on its single row, with the returned pointer as its only
// reference. HoldsItsResult counts on that number.
ComPtr<FakeQueryResult> OneRow(FakeRow row) {
    ComPtr<FakeQueryResult> result = quenna::MakeObject<FakeQueryResult>(std::vector<FakeRow>{std::move(row)});
    // The readers take the column from the current row and the tests never move the cursor, so it
    // has to be placed here.
    result->MoveFirst();
    return result;
}

TEST(QueryResultHelper, ReadsTextColumns) {
    // Memo exists but holds empty text. That must come back as an empty string, and not as the
    // exception that an absent column gives.
    ComPtr<FakeQueryResult> result = OneRow({{"Name", std::string("C0001")}, {"Memo", std::string()}});
    const quenna::db::QueryResultHelper helper(result.Get());
    EXPECT_EQ("C0001", helper.GetString("Name"));
    const std::string empty = helper.GetString("Memo");
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(0u, empty.size());
}

// Covers two different causes, a column that does not exist and one that holds an integer instead
// of text. Both must end in the same exception text and code.
TEST(QueryResultHelper, ThrowsWithTheColumnNameAndInvalidArgument) {
    ComPtr<FakeQueryResult> result = OneRow({{"Count", int64_t{5}}});
    const quenna::db::QueryResultHelper helper(result.Get());
    // Whatever the getter answered, the exception carries E_INVALIDARG.
    for (const char* column : {"Missing", "Count"}) {
        try {
            // If this returns, FAIL ends the whole test, so the second column is then not tried.
            helper.GetString(column);
            FAIL() << column << ": no exception";
        } catch (const quenna::db::DatabaseException& e) {
            EXPECT_EQ(std::string("Failed to get string length. (ColumnName=") + column + ")", e.what());
            EXPECT_EQ(E_INVALIDARG, e.GetResult());
        }
    }
}

// Reads the reference count from what AddRef and Release return, each AddRef being undone at once.
TEST(QueryResultHelper, HoldsItsResult) {
    ComPtr<FakeQueryResult> result = OneRow({{"Name", std::string("x")}});
    {
        const quenna::db::QueryResultHelper helper(result.Get());
        // One reference from result, one from the helper and the one just added make 3; the
        // Release brings it back to 2.
        EXPECT_EQ(3u, result->AddRef());
        EXPECT_EQ(2u, result->Release());
    }
    // With the helper gone, result's own reference and the added one make 2. A 3 here would mean
    // that the helper had kept its reference.
    EXPECT_EQ(2u, result->AddRef());
    EXPECT_EQ(1u, result->Release());
}

TEST(ColumnReaders, ReadTypedValues) {
    ComPtr<FakeQueryResult> result =
        OneRow({{"Id", int64_t{1} << 40}, {"Status", int64_t{3}}, {"Flag", int64_t{1}},
                {"Created", std::string("2021-05-01 13:14:15")}});
    // 2 to the power of 40 does not fit into 32 bits, and its low 32 bits are all zero, so a
    // reader that narrowed the value would return 0.
    EXPECT_EQ(int64_t{1} << 40, ReadInt64Column(result.Get(), "Id"));
    EXPECT_EQ(3, ReadInt32Column(result.Get(), "Status"));
    EXPECT_TRUE(ReadBoolColumn(result.Get(), "Flag"));
    // The stored text names no offset, and the reader takes it as UTC: the same clock time comes
    // back with +00:00, unshifted by the local time zone.
    const DateTimeOffset created = ReadDateTimeColumn(result.Get(), "Created");
    EXPECT_EQ("2021-05-01 13:14:15+00:00", DateTimeOffset::ToString(created, true));
}

// The message says "Not found column." in both cases, even for a column that exists but does not
// convert, so only the result code tells the two apart.
TEST(ColumnReaders, ThrowTheQueryResultsCodeWithTheColumnName) {
    ComPtr<FakeQueryResult> result = OneRow({{"Name", std::string("abc")}});
    const struct {
        const char* column;
        HRESULT expected;
    } cases[] = {
        {"Missing", quenna::QUENNA_E_DATABASE},
        {"Name", quenna::QUENNA_E_DB_CONVERSION},
    };
    for (const auto& c : cases) {
        // Takes the reader call as a generic lambda, so the readers with their different return
        // types share one check. Only RepositoryException is caught; another type escapes and
        // fails the test.
        const auto expectThrow = [&](auto read, const char* reader) {
            try {
                read();
                ADD_FAILURE() << reader << " " << c.column << ": no exception";
            } catch (const RepositoryException& e) {
                EXPECT_EQ(std::string("Not found column. (ColumnName=") + c.column + ")", e.what()) << reader;
                EXPECT_EQ(c.expected, e.GetResult()) << reader << " " << c.column;
            }
        };
        expectThrow([&] { ReadInt64Column(result.Get(), c.column); }, "int64");
        expectThrow([&] { ReadInt32Column(result.Get(), c.column); }, "int32");
        expectThrow([&] { ReadBoolColumn(result.Get(), c.column); }, "bool");
        // For "Name" the date-time reader is therefore left out, and only the missing column is
        // tried with it.
        if (c.expected != quenna::QUENNA_E_DB_CONVERSION) {  // text converts to a date-time
            expectThrow([&] { ReadDateTimeColumn(result.Get(), c.column); }, "date-time");
        }
    }
}

// GoogleTest builds a new fixture for each test, so calls, depth and planned failures of the fake
// database do not carry over from one test to the next.
class DatabaseTransactionTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an open
    // database.
    void SetUp() override { ASSERT_EQ(S_OK, database_->Open(nullptr, "proxy", nullptr, nullptr)); }

    ComPtr<FakeDatabase> database_ = quenna::MakeObject<FakeDatabase>();
};

TEST_F(DatabaseTransactionTest, TheScopeRollsBackOnceWhatWasNotCommitted) {
    const struct {
        const char* name;
        bool commit;
        int rollbacks;
    } cases[] = {
        {"left without commit", false, 1},
        {"committed", true, 0},
    };
    for (const auto& c : cases) {
        // The database is shared by both cases, so the count of the first would otherwise be added
        // to that of the second.
        database_->ClearCalls();
        {
            // The inner scope is the point of the test: the destructor runs at its closing brace,
            // and the checks after it see what the destructor did.
            quenna::db::DatabaseTransaction transaction;
            ASSERT_EQ(S_OK, transaction.Begin(database_.Get())) << c.name;
            EXPECT_EQ(1, database_->Depth()) << c.name;
            if (c.commit) {
                ASSERT_EQ(S_OK, transaction.Commit()) << c.name;
            }
        }
        // Left without commit, the destructor rolls back once; after a commit it must not roll
        // back at all. Either way the depth returns from 1 to 0.
        EXPECT_EQ(c.rollbacks, database_->Count("Rollback")) << c.name;
        EXPECT_EQ(0, database_->Depth()) << c.name;
    }
}

// Depth goes to 1 with the outer transaction, to 2 with the inner one and back to 1 with the
// explicit rollback. One more rollback, from the second call or the destructor, would end the
// outer transaction and leave 0.
TEST_F(DatabaseTransactionTest, ExplicitRollbackIsTheOnlyOne) {
    // An outer transaction of the same database must survive the inner one.
    ASSERT_EQ(S_OK, database_->BeginTransaction());
    {
        quenna::db::DatabaseTransaction transaction;
        ASSERT_EQ(S_OK, transaction.Begin(database_.Get()));
        ASSERT_EQ(S_OK, transaction.Rollback());
        // The second call is refused by the object itself and does not reach the database, as the
        // count of 1 below shows.
        EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, transaction.Rollback());
    }
    EXPECT_EQ(1, database_->Count("Rollback"));
    EXPECT_EQ(1, database_->Depth());
}

// An end that failed leaves the transaction open, so the object must still count itself as active
// and let its destructor try again.
TEST_F(DatabaseTransactionTest, FailedEndsAreRolledBackByTheDestructor) {
    for (const char* failing : {"Commit", "Rollback"}) {
        database_->ClearCalls();
        database_->FailCall(failing, quenna::QUENNA_E_DB_TRANSACTION);
        {
            quenna::db::DatabaseTransaction transaction;
            ASSERT_EQ(S_OK, transaction.Begin(database_.Get()));
            // Compared through std::string because failing is a plain character pointer, and == on
            // two of those would compare addresses.
            const HRESULT result =
                failing == std::string("Commit") ? transaction.Commit() : transaction.Rollback();
            EXPECT_EQ(quenna::QUENNA_E_DB_TRANSACTION, result) << failing;
            // Lifts the planned failure while the transaction is still in scope. Otherwise, in the
            // Rollback case, the destructor's own attempt would fail as well and the depth would
            // not get back to 0.
            database_->FailCall(failing, S_OK);
        }
        EXPECT_EQ(0, database_->Depth()) << failing;
        // The fake counts failed calls too. After a failed Commit there is only the destructor's
        // rollback, which gives 1; after a failed Rollback there are the failed one and the
        // destructor's, which gives 2.
        EXPECT_EQ(failing == std::string("Commit") ? 1 : 2, database_->Count("Rollback")) << failing;
    }
}

// Begin fails in two ways here, on a null database and on an error from the database. In neither
// may a later call or the destructor end a transaction that was never started.
TEST_F(DatabaseTransactionTest, FailedOrMissingBeginLeavesNothingToEnd) {
    {
        quenna::db::DatabaseTransaction transaction;
        EXPECT_EQ(E_POINTER, transaction.Begin(nullptr));
        EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, transaction.Commit());
        EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, transaction.Rollback());
    }
    database_->FailCall("BeginTransaction", quenna::QUENNA_E_DB_TRANSACTION);
    {
        quenna::db::DatabaseTransaction transaction;
        // The error of the database comes back unchanged, and the scope closes right after it, so
        // the destructor runs on an object whose Begin failed.
        EXPECT_EQ(quenna::QUENNA_E_DB_TRANSACTION, transaction.Begin(database_.Get()));
    }
    // Both counts cover the two scopes together: the refused Commit and Rollback above and both
    // destructors must have left the database alone.
    EXPECT_EQ(0, database_->Count("Rollback"));
    EXPECT_EQ(0, database_->Count("Commit"));
}

}  // namespace
