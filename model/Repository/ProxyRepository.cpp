/*
 * Reads and writes the proxy database by building SQL text and running it through the framework's
 * database interface. Most operations go through Run, which holds the database, asks its type for
 * the SQL dialect and passes both on as a ProxySession. Typed reads then go through RunInto to
 * ReadFirst or ReadList, which turn rows into records, while saves and updates build their
 * statements from a ProxyTable and a record. Writes that touch several tables or rows together run
 * inside InTransaction, so they take effect as a whole or not at all. Expect S_FALSE as well as
 * S_OK from lookups: it means that nothing was found.
 */
#include "model/Repository/ProxyRepository.h"

#include <utility>
#include <vector>

#include "framework/db/DatabaseTransaction.h"
#include "framework/object/ErrorHandling.h"
#include "model/ModelResultCodes.h"
#include "model/Repository/ProxyRecords.h"
#include "model/Repository/ProxyRowReader.h"
#include "model/Repository/ProxySchema.h"
#include "model/Repository/ProxyStatements.h"
#include "model/Repository/RepositoryDataList.h"
#include "model/Repository/SqlDialect.h"

namespace Corvane::Model::Repository {

using quenna::ComPtr;
using quenna::db::IDatabase;
using quenna::db::IQueryResult;

// What one operation works with: the held database and its SQL dialect.
struct ProxySession {
    // Borrowed: the ComPtr in ProxyRepository::Run keeps the database alive, so a session must not
    // outlive the body it is passed to.
    IDatabase* database;
    SqlDialect dialect;

    HRESULT Query(const std::string& sql, ComPtr<IQueryResult>& result) const {
        return database->Query(sql.c_str(), result.Put());
    }
    // Any success code becomes S_OK, so a caller cannot learn from the answer whether a row was
    // changed.
    HRESULT Execute(const std::string& sql) const {
        const HRESULT result = database->Execute(sql.c_str(), nullptr);
        return FAILED(result) ? result : S_OK;
    }
};

namespace {

// Picks the table of a record interface at compile time. The general template has no definition,
// so using a record type without a specialization fails to compile.
template <class Record>
struct RowsOf;
template <>
struct RowsOf<IProxyShotData> {
    static constexpr const ProxyTable& table = ShotRows;
};
template <>
struct RowsOf<IProxyMetadata> {
    static constexpr const ProxyTable& table = MetadataRows;
};
template <>
struct RowsOf<IProxyClipData> {
    static constexpr const ProxyTable& table = ClipRows;
};
template <>
struct RowsOf<IProxyDownloadShotData> {
    static constexpr const ProxyTable& table = DownloadShotRows;
};

// Id is the first column of every table.
constexpr int32_t IdProperty = 1;

// Ends without a semicolon, because callers append their own condition to it.
std::string SelectAll(const ProxyTable& table) { return std::string("SELECT * FROM ") + table.Name(); }

// The key column belongs to the table: callers pass a shot's or clip's own Id, but the shot's id
// for metadata and download rows.
std::string SelectByKey(const ProxyTable& table, int64_t key) {
    return SelectAll(table) + " WHERE " + table.KeyName() + "=" + std::to_string(key);
}

// The condition on CreateDateAndTime for a range that may be open on either
// side; nothing when both sides are.
std::string CreatedBetween(const SqlDialect& dialect, const DateTimeOffset* from, const DateTimeOffset* to) {
    // Without a condition, rows whose CreateDateAndTime is NULL are returned too. As soon as one
    // bound is given they drop out, since BETWEEN is not true for NULL.
    if (from == nullptr && to == nullptr) return "";
    // These stand in for the open side, so a half-open range still has two ends: with only `from`
    // given, rows after the year 3000 are not found.
    static constexpr DateTimeOffset earliest{1971, 1, 1, 0, 0, 0, 0};
    static constexpr DateTimeOffset latest{3000, 12, 31, 23, 59, 59, 0};
    // The bounds are wrapped in datetime(), an SQLite function, which is why callers check
    // IsSqlite before they pass a range.
    const auto bound = [&](const DateTimeOffset* given, const DateTimeOffset& open) {
        return "datetime(" + dialect.Quote(DateTimeOffset::ToString(given != nullptr ? *given : open, false)) + ")";
    };
    // BETWEEN includes both bounds, so a row created exactly at `from` or `to` matches.
    return " WHERE CreateDateAndTime BETWEEN " + bound(from, earliest) + " AND " + bound(to, latest);
}

// Must directly follow the INSERT on the same database: another insert on that connection in
// between would change the answer. The id stays -1 when no row can be read.
HRESULT ReadLastInsertId(const ProxySession& session, int64_t& id) {
    id = -1;
    ComPtr<IQueryResult> result;
    HRESULT code = session.Query(session.dialect.LastInsertIdQuery(), result);
    if (FAILED(code)) return code;
    code = result->MoveFirst();
    if (FAILED(code)) return code;
    // A success code other than S_OK means that there is no row to read. That is an error here,
    // since the caller has just inserted one.
    if (code != S_OK) return E_FAIL;
    code = result->GetInt64ByIndex(0, &id);
    return FAILED(code) ? code : S_OK;
}

// Inserts the record and then writes the new row's id back into it, so that a later save of the
// same object finds the row and updates it.
HRESULT InsertRow(const ProxySession& session, const ProxyTable& table, IRepositoryData* record) {
    HRESULT code = session.Execute(InsertStatement(table, record, session.dialect));
    if (FAILED(code)) return code;
    int64_t id = -1;
    code = ReadLastInsertId(session, id);
    if (FAILED(code)) return code;
    // The row is written either way; a record that refuses its id cannot undo that.
    (void)record->SetValue(IdProperty, &id, int32_t{sizeof id});
    return S_OK;
}

// The ids of the shots created on the calendar days first..last (either may
// be open), read completely before anything is deleted.
HRESULT ShotIdsCreatedOnDays(const ProxySession& session, const DateTimeOffset* first, const DateTimeOffset* last,
                             std::vector<int64_t>& ids) {
    // Keeps only the date of a given bound and sets the time itself, so that whole days are
    // covered. A first of 5 March 14:20 becomes 5 March 00:00:00, and a last of 7 March 09:00
    // becomes 7 March 23:59:59.
    const auto day = [&](const DateTimeOffset* given, const DateTimeOffset& open, int32_t hour, int32_t minute,
                         int32_t second) {
        const DateTimeOffset& date = given != nullptr ? *given : open;
        return session.dialect.Quote(
            DateTimeOffset::ToString(DateTimeOffset{date.year, date.month, date.day, hour, minute, second, 0}, false));
    };
    // Compares with plain quoted text instead of datetime(), so this range, unlike that of
    // CreatedBetween, is not tied to SQLite.
    const std::string select = "SELECT * FROM Shot WHERE(CreateDateAndTime BETWEEN " +
                               day(first, DateTimeOffset{1900, 1, 1}, 0, 0, 0) + " AND " +
                               day(last, DateTimeOffset{9999, 12, 31}, 23, 59, 59) + ");";
    ComPtr<IQueryResult> result;
    const HRESULT code = session.Query(select, result);
    if (FAILED(code)) return code;
    while (result->MoveNext() == S_OK) {
        int64_t id = 0;
        const HRESULT read = result->GetInt64ByName("Id", &id);
        // The ids gathered so far stay in the vector, but DeleteShots stops on the failure before
        // it has deleted anything.
        if (FAILED(read)) return read;
        ids.push_back(id);
    }
    return S_OK;
}

// Removes the rows that refer to the shot first and the shot itself last. A SettledShot row is not
// among them: HasSettledRow joins it to Shot, so it stops counting once the shot's row is gone.
std::vector<std::string> ShotDeletes(int64_t id) {
    const std::string key = std::to_string(id);
    return {"DELETE FROM Clip WHERE(ShotID=" + key + ")", "DELETE FROM Metadata WHERE(ShotID=" + key + ")",
            // The shot's download record: the one whose ShotID it is.
            "DELETE FROM DownloadShot WHERE(ShotID=" + key + ")", "DELETE FROM DueStep WHERE(ShotID=" + key + ")",
            "DELETE FROM Shot WHERE(Id=" + key + ")"};
}

// Tells the real steps from None and from numbers cast to the enum that match no enumerator. There
// is no default case, so a compiler can warn when a new enumerator is not handled here.
bool NamesAStep(EndedStep ended) {
    switch (ended) {
        case EndedStep::Download:
        case EndedStep::Combine:
        case EndedStep::RelayedCombine:
        case EndedStep::RelayedCombineAsked: return true;
        case EndedStep::None: break;
    }
    return false;
}

// The enumerator's number is what the DueStep table stores, so renumbering EndedStep would change
// the meaning of rows already written.
std::string StepNumber(EndedStep ended) { return std::to_string(static_cast<int32_t>(ended)); }

// The statements that make `ended` the due step of the shot whose row in
// table has that key, or take its due step for EndedStep::None.
std::vector<std::string> DueStepWrites(const ProxyTable& table, int64_t key, EndedStep ended) {
    const std::string shot = std::to_string(key);
    // The old step goes first, so the shot has at most one due step afterwards. With
    // EndedStep::None this is the only statement.
    std::vector<std::string> statements = {"DELETE FROM DueStep WHERE ShotID=" + shot};
    if (ended != EndedStep::None) {
        // From the row as it is: without one nothing is due.
        const std::string keyName = table.KeyName();
        // For key 42 in a table keyed by ShotID this selects ShotID and the step number from the
        // row where ShotID=42. The key ends up as DueStep.ShotID, so it has to be a shot's id in
        // whichever table is passed.
        statements.push_back("INSERT INTO DueStep(ShotID,EndedStep)SELECT " + keyName + "," + StepNumber(ended) +
                             " FROM " + table.Name() + " WHERE " + keyName + "=" + shot);
    }
    return statements;
}

// Runs work in a transaction of its own: committed when work succeeds, else
// rolled back, with work's failure as the answer.
template <class Work>
HRESULT InTransaction(const ProxySession& session, Work&& work) {
    quenna::db::DatabaseTransaction transaction;
    // When no transaction can be started, work is not run at all.
    HRESULT code = transaction.Begin(session.database);
    if (FAILED(code)) return code;
    // Only a failure code leads to a rollback: work that answers S_FALSE is committed like S_OK.
    code = work();
    if (FAILED(code)) {
        // A failed rollback is tried again when the transaction goes.
        (void)transaction.Rollback();
        return code;
    }
    // The answer is that of the commit, so a success code of work's own does not reach the caller.
    return transaction.Commit();
}

}  // namespace

// Works on the database passed in, not on the one Run gets from Database(), and makes no session.
HRESULT ProxyRepository::CreateTables(IDatabase* database) { return ExecuteInOrder(database, ProxySchemaStatements()); }

// An unknown type gives a null pointer and no error code, so the result has to be checked before
// use.
quenna::ComPtr<IRepositoryData> ProxyRepository::CreateRecord(int32_t type) {
    switch (type) {
        case ProxyShotType: return quenna::MakeObject<ProxyShotData>();
        case ProxyMetadataType: return quenna::MakeObject<ProxyMetadata>();
        case ProxyClipType: return quenna::MakeObject<ProxyClipData>();
        case ProxyDownloadShotType: return quenna::MakeObject<ProxyDownloadShotData>();
        default: return nullptr;
    }
}

// The shared frame of the operations. The body may throw, for instance when a string cannot be
// allocated, and Run is noexcept, so an exception that got out would end the process. That is why
// everything happens inside RunGuarded.
template <class Body>
HRESULT ProxyRepository::Run(HRESULT withoutDatabase, Body&& body) noexcept {
    return quenna::RunGuarded([&]() -> HRESULT {
        // Held in a local pointer for the whole operation, since the session carries only a raw
        // one.
        const ComPtr<IDatabase> database(Database());
        // The caller chooses this answer: the two delete operations give E_POINTER, the others
        // CORVANE_E_WRONG_STATE.
        if (!database) return withoutDatabase;
        quenna::db::DatabaseType type = 0;
        const HRESULT code = database->GetDatabaseType(&type);
        if (FAILED(code)) return code;
        return body(ProxySession{database.Get(), SqlDialect(type)});
    });
}

// Clears the out pointer first and fills it only on S_OK. A lookup without a match therefore
// answers S_FALSE with null, and a failure leaves null too.
template <class T, class Body>
HRESULT ProxyRepository::RunInto(T** out, Body&& body) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return Run(CORVANE_E_WRONG_STATE, [&](const ProxySession& session) {
        ComPtr<T> made;
        const HRESULT code = body(session, made);
        // Detach hands the reference over to the caller, who has to release it. With any other
        // code, `made` releases whatever it holds.
        if (code == S_OK) *out = made.Detach();
        return code;
    });
}

// Makes an empty record of the table's type and fills it from the current row of the result. The
// cursor must already be on a row.
template <class Record>
HRESULT ProxyRepository::ReadRecord(IQueryResult* result, ComPtr<Record>& out) {
    const TableDescriptor& table = RowsOf<Record>::table.descriptor;
    ComPtr<Record> record;
    HRESULT code = CreateDataAs(table.recordType, Record::Iid, record.PutVoid());
    if (FAILED(code)) return code;
    code = ReadRow(result, table, record.Get());
    if (FAILED(code)) return code;
    // Handed out only after the whole row was read, so a half-filled record does not reach the
    // caller.
    out = std::move(record);
    return S_OK;
}

// Asks the database for one row only and passes on S_FALSE when there is none, leaving `out` as it
// was.
template <class Record>
HRESULT ProxyRepository::ReadFirst(const ProxySession& session, const std::string& select, ComPtr<Record>& out) {
    ComPtr<IQueryResult> result;
    HRESULT code = session.Query(session.dialect.FirstRowOf(select), result);
    if (FAILED(code)) return code;
    code = result->MoveFirst();
    if (code != S_OK) return code;  // S_FALSE: no such row
    return ReadRecord(result.Get(), out);
}

// Reads all matching rows into a new list. Unlike ReadFirst, it answers an empty result with S_OK
// and an empty list.
template <class Record>
HRESULT ProxyRepository::ReadList(const ProxySession& session, const std::string& select,
                                  ComPtr<IRepositoryDataList>& out) {
    ComPtr<IQueryResult> result;
    HRESULT code = session.Query(select, result);
    if (FAILED(code)) return code;
    ComPtr<IRepositoryDataList> list(quenna::MakeObject<RepositoryDataList>());
    while (result->MoveNext() == S_OK) {
        ComPtr<Record> record;
        code = ReadRecord(result.Get(), record);
        // One unreadable row fails the whole call, so a caller does not mistake a shortened list
        // for the full one.
        if (FAILED(code)) return code;
        code = list->Insert(-1, record.Get());
        if (FAILED(code)) return code;
    }
    // Set only at the end, so the rows gathered before a failure are released with the local list.
    out = std::move(list);
    return S_OK;
}

// Finds one row by its Name column. The query has no ORDER BY, so if several rows share the name,
// the database decides which one comes back.
template <class Record>
HRESULT ProxyRepository::GetByName(const char* name, Record** out) {
    // RunInto clears the pointer too, but the two checks below return before it is reached.
    if (out != nullptr) *out = nullptr;
    if (name == nullptr) return E_POINTER;
    if (*name == '\0') return E_INVALIDARG;
    return RunInto(out, [&](const ProxySession& session, ComPtr<Record>& made) {
        return ReadFirst(session, SelectAll(RowsOf<Record>::table) + " WHERE Name=" + session.dialect.Quote(name),
                         made);
    });
}

// Record is deduced from the type of `out` and selects the table and its key column. GetShotById
// and GetMetadataByShotId differ in nothing else.
template <class Record>
HRESULT ProxyRepository::GetByKey(int64_t key, Record** out) {
    return RunInto(out, [&](const ProxySession& session, ComPtr<Record>& made) {
        return ReadFirst(session, SelectByKey(RowsOf<Record>::table, key), made);
    });
}

// The select is made inside Run because it needs the dialect. makeSelect may refuse with a failure
// code, and then no query is run.
template <class Record, class MakeSelect>
HRESULT ProxyRepository::GetList(IRepositoryDataList** out, MakeSelect&& makeSelect) {
    return RunInto(out, [&](const ProxySession& session, ComPtr<IRepositoryDataList>& made) -> HRESULT {
        std::string select;
        const HRESULT code = makeSelect(session.dialect, select);
        if (FAILED(code)) return code;
        return ReadList<Record>(session, select, made);
    });
}

// The query must yield a single number in its first column. The count is 0 after a failure, so the
// HRESULT is needed to tell that from a real zero.
template <class MakeSelect>
HRESULT ProxyRepository::CountRows(int64_t* count, MakeSelect&& makeSelect) {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return Run(CORVANE_E_WRONG_STATE, [&](const ProxySession& session) {
        ComPtr<IQueryResult> result;
        HRESULT code = session.Query(makeSelect(session.dialect), result);
        if (FAILED(code)) return code;
        code = result->MoveFirst();
        if (FAILED(code)) return code;
        // COUNT(*) yields a row even for an empty table, so a missing row is an error and not a
        // count of zero.
        if (code != S_OK) return E_FAIL;
        int64_t counted = 0;
        code = result->GetInt64ByIndex(0, &counted);
        if (SUCCEEDED(code)) *count = counted;
        return code;
    });
}

// Updates the row with this key if there is one and inserts the record otherwise. A new shot
// record has Id 0: when no row has that key it is inserted and receives, say, Id 17, and saving it
// again then finds row 17 and updates it. Callers check the record for null first.
HRESULT ProxyRepository::SaveRow(const ProxyTable& table, IRepositoryData* record, int64_t key) {
    return Run(CORVANE_E_WRONG_STATE, [&](const ProxySession& session) {
        ComPtr<IQueryResult> found;
        HRESULT code = session.Query(session.dialect.FirstRowOf(SelectByKey(table, key)), found);
        if (FAILED(code)) return code;
        code = found->MoveFirst();
        found.Reset();  // the read ends before the write
        if (FAILED(code)) return code;
        // No property list is given, which stands for all columns.
        if (code == S_OK) return session.Execute(UpdateStatement(table, key, record, nullptr, 0, session.dialect));
        return InsertRow(session, table, record);
    });
}

// Does not look whether the row exists: an UPDATE that matches nothing changes nothing and still
// answers S_OK. Use SaveRow where a missing row should be created.
HRESULT ProxyRepository::UpdateRow(const ProxyTable& table, int64_t key, IRepositoryData* record,
                                   const int32_t* propertyIds, int32_t count) {
    if (record == nullptr) return E_POINTER;
    return Run(CORVANE_E_WRONG_STATE, [&](const ProxySession& session) {
        return session.Execute(UpdateStatement(table, key, record, propertyIds, count, session.dialect));
    });
}

// Changes the row and its due step in one transaction, so that no reader finds the new state
// without its step, or the step without the state.
HRESULT ProxyRepository::UpdateRowWithDueStep(const ProxyTable& table, int64_t key, IRepositoryData* record,
                                              const int32_t* propertyIds, int32_t count, EndedStep ended) {
    if (record == nullptr) return E_POINTER;
    // None is allowed here and takes the due step away. Other values that name no step are refused
    // before anything is written.
    if (ended != EndedStep::None && !NamesAStep(ended)) return E_INVALIDARG;
    return Run(CORVANE_E_WRONG_STATE, [&](const ProxySession& session) {
        // The statement is built before the transaction begins, so a problem while reading the
        // record's values leaves nothing to roll back.
        std::vector<std::string> statements = {
            UpdateStatement(table, key, record, propertyIds, count, session.dialect)};
        // The update comes first and the due step statements keep their own order, delete before
        // insert.
        for (std::string& statement : DueStepWrites(table, key, ended)) statements.push_back(std::move(statement));
        return InTransaction(session, [&] { return ExecuteInOrder(session.database, statements); });
    });
}

// Shots

HRESULT ProxyRepository::CountShots(int64_t* count) {
    return CountRows(count, [](const SqlDialect&) { return std::string("SELECT COUNT(*) FROM Shot"); });
}

HRESULT ProxyRepository::GetShotByName(const char* name, IProxyShotData** out) { return GetByName(name, out); }

HRESULT ProxyRepository::GetShotById(int64_t id, IProxyShotData** out) { return GetByKey(id, out); }

// The status is compared as a plain number, without a check that it is a known one. An unknown
// status simply gives an empty list.
HRESULT ProxyRepository::GetShotsByStatus(int32_t status, IRepositoryDataList** out) {
    return GetList<IProxyShotData>(out, [&](const SqlDialect&, std::string& select) {
        select = "SELECT * FROM Shot WHERE Status = " + std::to_string(status);
        return S_OK;
    });
}

HRESULT ProxyRepository::GetShots(const DateTimeOffset* from, const DateTimeOffset* to, IRepositoryDataList** out) {
    return GetList<IProxyShotData>(out, [&](const SqlDialect& dialect, std::string& select) {
        // Only a range needs datetime(). Without bounds the query is plain SQL and works with the
        // other dialects as well.
        if ((from != nullptr || to != nullptr) && !dialect.IsSqlite()) return E_NOTIMPL;
        select = "SELECT * FROM Shot" + CreatedBetween(dialect, from, to);
        return S_OK;
    });
}

HRESULT ProxyRepository::GetAllShots(IRepositoryDataList** out) { return GetShots(nullptr, nullptr, out); }

HRESULT ProxyRepository::SaveShot(IProxyShotData* record) {
    // Checked here because the record's Id is read before SaveRow is entered.
    if (record == nullptr) return E_POINTER;
    return SaveRow(ShotRows, record, record->GetId());
}

// Updates a single property. The address of the parameter serves as a list of one, which works
// because UpdateRow is done with it before it returns.
HRESULT ProxyRepository::UpdateShotFields(int64_t id, IProxyShotData* record, int32_t propertyId) {
    return UpdateRow(ShotRows, id, record, &propertyId, 1);
}

HRESULT ProxyRepository::UpdateShot(int64_t id, IProxyShotData* record, const int32_t* propertyIds, int32_t count) {
    return UpdateRow(ShotRows, id, record, propertyIds, count);
}

// Takes whole calendar days, unlike GetShots, which compares the exact times. The same two
// arguments can therefore delete shots that GetShots does not list.
HRESULT ProxyRepository::DeleteShots(const DateTimeOffset* from, const DateTimeOffset* to) {
    return Run(E_POINTER, [&](const ProxySession& session) {
        return InTransaction(session, [&] {
            // With no bound at all the tables are emptied outright, SettledShot included, without
            // reading any ids.
            if (from == nullptr && to == nullptr) {
                return ExecuteInOrder(session.database,
                                      {"DELETE FROM Shot", "DELETE FROM Metadata", "DELETE FROM Clip",
                                       "DELETE FROM DownloadShot", "DELETE FROM SettledShot", "DELETE FROM DueStep"});
            }
            // The ids are read inside the transaction that deletes them, so a failure at any point
            // leaves all the shots in place.
            std::vector<int64_t> ids;
            const HRESULT code = ShotIdsCreatedOnDays(session, from, to, ids);
            if (FAILED(code)) return code;
            std::vector<std::string> deletes;
            for (const int64_t id : ids) {
                for (std::string& statement : ShotDeletes(id)) deletes.push_back(std::move(statement));
            }
            return ExecuteInOrder(session.database, deletes);
        });
    });
}

// Deletes from the table that `type` names, and the meaning of `id` changes with it: the shot's
// own Id for a shot, the ShotID for metadata and clips, the record's own Id for a download record.
HRESULT ProxyRepository::DeleteShot(int64_t id, int32_t type) {
    // The range check relies on the four type numbers being consecutive. The default case below
    // relies on it in turn to mean the download type.
    if (type < ProxyShotType || type > ProxyDownloadShotType) return S_FALSE;
    return Run(E_POINTER, [&](const ProxySession& session) {
        const std::string key = std::to_string(id);
        std::vector<std::string> statements;
        switch (type) {
            // Takes the shot's row alone. Its clips, metadata and download record stay;
            // DeleteShots is what removes them together.
            case ProxyShotType: statements = {"DELETE FROM Shot WHERE(Id=" + key + ")"}; break;
            case ProxyMetadataType: statements = {"DELETE FROM Metadata WHERE(ShotID=" + key + ")"}; break;
            case ProxyClipType: statements = {"DELETE FROM Clip WHERE(ShotID=" + key + ")"}; break;
            // The order matters, because the ShotID has to be looked up while the row still
            // exists. For record 7 of shot 42 the first statement removes the due step of shot 42
            // and the second removes row 7.
            default:
                // The due step lists the download record: it goes with it, or
                // a later record of the shot would hand on a step of this one.
                statements = {
                    "DELETE FROM DueStep WHERE ShotID IN(SELECT ShotID FROM DownloadShot WHERE Id=" + key + ")",
                    "DELETE FROM DownloadShot WHERE(Id=" + key + ")"};
                break;
        }
        return InTransaction(session, [&] { return ExecuteInOrder(session.database, statements); });
    });
}

// Metadata

HRESULT ProxyRepository::GetMetadataByShotId(int64_t shotId, IProxyMetadata** out) { return GetByKey(shotId, out); }

// Overwrites the ShotID in the caller's own record, and that change stays even when the save fails
// afterwards.
HRESULT ProxyRepository::SaveMetadata(int64_t shotId, IProxyMetadata* record) {
    if (record == nullptr) return E_POINTER;
    // The shot key decides: an INSERT writes it, and an UPDATE of all
    // columns does not move the row to the record's own ShotID.
    const HRESULT set = record->SetShotID(shotId);
    if (FAILED(set)) return set;
    return SaveRow(MetadataRows, record, shotId);
}

HRESULT ProxyRepository::UpdateMetadataFields(int64_t shotId, IProxyMetadata* record, int32_t propertyId) {
    return UpdateRow(MetadataRows, shotId, record, &propertyId, 1);
}

HRESULT ProxyRepository::UpdateMetadata(int64_t shotId, IProxyMetadata* record, const int32_t* propertyIds,
                                        int32_t count) {
    return UpdateRow(MetadataRows, shotId, record, propertyIds, count);
}

// Clips

HRESULT ProxyRepository::CountClips(int64_t shotId, int64_t* count) {
    // A shot without clips, or one that does not exist, gives S_OK and 0.
    return CountRows(count, [&](const SqlDialect&) {
        return "SELECT COUNT(*) FROM Clip WHERE ShotID=" + std::to_string(shotId);
    });
}

HRESULT ProxyRepository::GetClipByName(const char* name, IProxyClipData** out) { return GetByName(name, out); }

HRESULT ProxyRepository::GetClipById(int64_t id, IProxyClipData** out) { return GetByKey(id, out); }

HRESULT ProxyRepository::GetClipsByStatus(int32_t status, IRepositoryDataList** out) {
    return GetList<IProxyClipData>(out, [&](const SqlDialect&, std::string& select) {
        select = "SELECT * FROM Clip WHERE Status=" + std::to_string(status) + " ORDER BY Id ASC";
        return S_OK;
    });
}

// Ordered by cIndex and not by Id, so the order of the list does not depend on when the clips were
// inserted.
HRESULT ProxyRepository::GetClipsByShotId(int64_t shotId, IRepositoryDataList** out) {
    return GetList<IProxyClipData>(out, [&](const SqlDialect&, std::string& select) {
        select = "SELECT * FROM Clip WHERE ShotID = " + std::to_string(shotId) + " ORDER BY cIndex ASC";
        return S_OK;
    });
}

HRESULT ProxyRepository::GetClipsByAssetPath(const char* assetPath, IRepositoryDataList** out) {
    // Cleared here because the null check below returns before RunInto would do it.
    if (out != nullptr) *out = nullptr;
    // Only null is refused. An empty path is looked up like any other, whereas GetByName rejects
    // an empty name.
    if (assetPath == nullptr) return E_POINTER;
    return GetList<IProxyClipData>(out, [&](const SqlDialect& dialect, std::string& select) {
        select = "SELECT * FROM Clip WHERE AssetPath=" + dialect.Quote(assetPath) + " ORDER BY Id ASC";
        return S_OK;
    });
}

HRESULT ProxyRepository::SaveClip(IProxyClipData* record) {
    if (record == nullptr) return E_POINTER;
    return SaveRow(ClipRows, record, record->GetId());
}

HRESULT ProxyRepository::UpdateClipFields(int64_t id, IProxyClipData* record, int32_t propertyId) {
    return UpdateRow(ClipRows, id, record, &propertyId, 1);
}

HRESULT ProxyRepository::UpdateClip(int64_t id, IProxyClipData* record, const int32_t* propertyIds, int32_t count) {
    return UpdateRow(ClipRows, id, record, propertyIds, count);
}

// Downloaded shots

HRESULT ProxyRepository::CountDownloadShots(int64_t* count) {
    return CountRows(count, [](const SqlDialect&) { return std::string("SELECT COUNT(*) FROM DownloadShot"); });
}

// The key is the shot's id. DeleteShot, by contrast, expects the download record's own Id.
HRESULT ProxyRepository::GetDownloadShotByShotId(int64_t shotId, IProxyDownloadShotData** out) {
    return GetByKey(shotId, out);
}

HRESULT ProxyRepository::GetDownloadShotsByStatus(int32_t status, IRepositoryDataList** out) {
    return GetList<IProxyDownloadShotData>(out, [&](const SqlDialect&, std::string& select) {
        select = "SELECT * FROM DownloadShot WHERE Status = " + std::to_string(status);
        return S_OK;
    });
}

// The range applies to the CreateDateAndTime of the download record, not to that of the shot it
// belongs to.
HRESULT ProxyRepository::GetAllDownloadShots(const DateTimeOffset* from, const DateTimeOffset* to,
                                             IRepositoryDataList** out) {
    return GetList<IProxyDownloadShotData>(out, [&](const SqlDialect& dialect, std::string& select) {
        if ((from != nullptr || to != nullptr) && !dialect.IsSqlite()) return E_NOTIMPL;
        select = "SELECT * FROM DownloadShot" + CreatedBetween(dialect, from, to);
        return S_OK;
    });
}

HRESULT ProxyRepository::GetDownloadShotsAll(IRepositoryDataList** out) {
    return GetAllDownloadShots(nullptr, nullptr, out);
}

HRESULT ProxyRepository::SaveDownloadShot(IProxyDownloadShotData* record) {
    if (record == nullptr) return E_POINTER;
    // Keyed by the shot it belongs to; its own Id is unknown until the insert.
    return SaveRow(DownloadShotRows, record, record->GetShotID());
}

HRESULT ProxyRepository::UpdateDownloadShotFields(int64_t shotId, IProxyDownloadShotData* record,
                                                  int32_t propertyId) {
    return UpdateRow(DownloadShotRows, shotId, record, &propertyId, 1);
}

HRESULT ProxyRepository::UpdateDownloadShot(int64_t shotId, IProxyDownloadShotData* record,
                                            const int32_t* propertyIds, int32_t count) {
    return UpdateRow(DownloadShotRows, shotId, record, propertyIds, count);
}

// Entry times kept by the shot list update

HRESULT ProxyRepository::KeepShotEntryTime(const char* shotName, const char* entryTime) {
    // A null entryTime is allowed and has its own meaning: the kept time is removed and none
    // replaces it.
    if (shotName == nullptr) return E_POINTER;
    if (*shotName == '\0') return E_INVALIDARG;
    return Run(CORVANE_E_WRONG_STATE, [&](const ProxySession& session) {
        const std::string name = session.dialect.Quote(shotName);
        // Deleting first makes the new time replace the old one. Both statements share a
        // transaction, so a failed insert brings the old time back.
        std::vector<std::string> statements = {"DELETE FROM SettledShot WHERE Name=" + name};
        if (entryTime != nullptr) {
            // The Id from the shot's row as it is now: without a row nothing is kept.
            statements.push_back("INSERT INTO SettledShot(Name,ShotID,EntryUpdated)SELECT Name,Id," +
                                 session.dialect.Quote(entryTime) + " FROM Shot WHERE Name=" + name);
        }
        return InTransaction(session, [&] { return ExecuteInOrder(session.database, statements); });
    });
}

// Answers S_OK when exactly this time is kept and S_FALSE when it is not. SUCCEEDED is true for
// both, so compare with S_OK.
HRESULT ProxyRepository::IsShotEntryTimeKept(const char* shotName, const char* entryTime) {
    if (shotName == nullptr || entryTime == nullptr) return E_POINTER;
    if (*shotName == '\0') return E_INVALIDARG;
    return HasSettledRow(shotName, entryTime);
}

// Asks whether any entry time is kept for the shot, whatever it is. An empty name counts as not
// registered here, while IsShotEntryTimeKept refuses it as invalid.
HRESULT ProxyRepository::IsShotRegisteredWhole(const char* shotName) {
    if (shotName == nullptr) return E_POINTER;
    if (*shotName == '\0') return S_FALSE;
    return HasSettledRow(shotName, nullptr);
}

// Counts kept times that still belong to a present shot. If a time was kept for shot 42 and the
// name now belongs to shot 50, the join finds no pair and the answer is S_FALSE.
HRESULT ProxyRepository::HasSettledRow(const char* shotName, const char* entryTime) {
    int64_t count = 0;
    // A row deleted or replaced since (another Id) no longer counts.
    const HRESULT counted = CountRows(&count, [&](const SqlDialect& dialect) {
        std::string query =
            "SELECT COUNT(*) FROM SettledShot INNER JOIN Shot ON Shot.Id=SettledShot.ShotID AND "
            "Shot.Name=SettledShot.Name WHERE SettledShot.Name=" +
            dialect.Quote(shotName);
        // Compared as text, so the time must be given in exactly the form in which
        // KeepShotEntryTime stored it.
        if (entryTime != nullptr) query += " AND SettledShot.EntryUpdated=" + dialect.Quote(entryTime);
        return query;
    });
    if (FAILED(counted)) return counted;
    return count > 0 ? S_OK : S_FALSE;
}

// Due steps

HRESULT ProxyRepository::UpdateShotWithDueStep(int64_t id, IProxyShotData* record, const int32_t* propertyIds,
                                               int32_t count, EndedStep ended) {
    return UpdateRowWithDueStep(ShotRows, id, record, propertyIds, count, ended);
}

// Works on the download row, but the due step is still filed under the shot's id, the same one
// that UpdateShotWithDueStep uses.
HRESULT ProxyRepository::UpdateDownloadShotWithDueStep(int64_t shotId, IProxyDownloadShotData* record,
                                                       const int32_t* propertyIds, int32_t count, EndedStep ended) {
    return UpdateRowWithDueStep(DownloadShotRows, shotId, record, propertyIds, count, ended);
}

// Removes the due step only if it is still the named one, so a different step recorded in the
// meantime survives. The answer is S_OK whether or not a row was removed.
HRESULT ProxyRepository::TakeDueStep(int64_t shotId, EndedStep ended) {
    if (!NamesAStep(ended)) return E_INVALIDARG;
    return Run(CORVANE_E_WRONG_STATE, [&](const ProxySession& session) {
        return session.Execute("DELETE FROM DueStep WHERE ShotID=" + std::to_string(shotId) +
                               " AND EndedStep=" + StepNumber(ended));
    });
}

// Returns the download records, not the steps. A due step whose shot has no download record is not
// listed.
HRESULT ProxyRepository::GetDownloadShotsWithDueStep(EndedStep ended, IRepositoryDataList** out) {
    if (out != nullptr) *out = nullptr;
    if (!NamesAStep(ended)) return E_INVALIDARG;
    return GetList<IProxyDownloadShotData>(out, [&](const SqlDialect&, std::string& select) {
        select = "SELECT * FROM DownloadShot WHERE ShotID IN(SELECT ShotID FROM DueStep WHERE EndedStep=" +
                 StepNumber(ended) + ") ORDER BY ShotID ASC";
        return S_OK;
    });
}

// Upload times not known yet

HRESULT ProxyRepository::MarkUploadDateUnknown(int64_t shotId) {
    // NULL is the mark for an unknown time. It is written straight into the column, without going
    // through a record.
    return Run(CORVANE_E_WRONG_STATE, [&](const ProxySession& session) {
        return session.Execute("UPDATE DownloadShot SET UploadDate=NULL WHERE ShotID=" + std::to_string(shotId));
    });
}

HRESULT ProxyRepository::GetDownloadShotsWithUnknownUploadDate(IRepositoryDataList** out) {
    return GetList<IProxyDownloadShotData>(out, [](const SqlDialect&, std::string& select) {
        // IS NULL is required, since a comparison with = NULL is never true in SQL and would find
        // nothing.
        select = "SELECT * FROM DownloadShot WHERE UploadDate IS NULL ORDER BY ShotID ASC";
        return S_OK;
    });
}

}  // namespace Corvane::Model::Repository
