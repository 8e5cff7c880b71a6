#pragma once

// SQL access: a database object runs statements and queries, a query result
// walks the rows of one query.

#include <cstdint>

#include "platform/WinTypes.h"

namespace quenna::db {

// Type code of a database object; the repositories choose their SQL dialect by it.
using DatabaseType = int32_t;
constexpr DatabaseType DatabaseTypeSqlite = 1;
constexpr DatabaseType DatabaseTypePostgreSql = 2;
constexpr DatabaseType DatabaseTypeMySql = 3;

// Filled by the date-time getters; fields a value does not carry stay 0.
struct QueryDateTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// The row cursor of one executed query. A result may hold a read lock on the
// database until it is released: release it as soon as its rows are read.
// The database keeps no result of its own. A result lives on the connection
// of the thread that ran the query: read and release it on that thread.
struct IQueryResult : IUnknown {
    static constexpr GUID Iid = MakeGuid("{243EF7DF-414F-4BE3-BAEF-24594B6A42A0}");

    virtual HRESULT GetRowCount(int32_t* count) = 0;
    // S_OK when the cursor moved onto a row, S_FALSE when it did not.
    virtual HRESULT MoveNext() = 0;
    virtual HRESULT MovePrevious() = 0;
    virtual HRESULT MoveFirst() = 0;
    virtual HRESULT MoveLast() = 0;
    // The getters clear the value first and fill it only on success. A value
    // of a type the getter does not take, or an integer outside the getter's
    // range, gives QUENNA_E_DB_CONVERSION.
    virtual HRESULT GetDateTimeByName(const char* column, QueryDateTime* value) = 0;
    virtual HRESULT GetDateTimeByIndex(int32_t index, QueryDateTime* value) = 0;
    virtual HRESULT GetStringByName(const char* column, char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT GetStringByIndex(int32_t index, char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT GetBoolByName(const char* column, bool* value) = 0;
    virtual HRESULT GetBoolByIndex(int32_t index, bool* value) = 0;
    virtual HRESULT GetDoubleByName(const char* column, double* value) = 0;
    virtual HRESULT GetDoubleByIndex(int32_t index, double* value) = 0;
    virtual HRESULT GetFloatByName(const char* column, float* value) = 0;
    virtual HRESULT GetFloatByIndex(int32_t index, float* value) = 0;
    virtual HRESULT GetUInt64ByName(const char* column, uint64_t* value) = 0;
    virtual HRESULT GetUInt64ByIndex(int32_t index, uint64_t* value) = 0;
    virtual HRESULT GetInt64ByName(const char* column, int64_t* value) = 0;
    virtual HRESULT GetInt64ByIndex(int32_t index, int64_t* value) = 0;
    virtual HRESULT GetUInt32ByName(const char* column, uint32_t* value) = 0;
    virtual HRESULT GetUInt32ByIndex(int32_t index, uint32_t* value) = 0;
    virtual HRESULT GetInt32ByName(const char* column, int32_t* value) = 0;
    virtual HRESULT GetInt32ByIndex(int32_t index, int32_t* value) = 0;

protected:
    ~IQueryResult() = default;
};

// One database for every thread: each thread works on a connection of its own,
// opened on its first use with the parameters of the last Open. A transaction
// is committed or rolled back on the thread that began it; it is rolled back
// when its thread ends or its connection closes. A call that finds the
// database locked by another connection waits for it, but gives up after a
// few seconds without progress and answers QUENNA_E_DB_BUSY, having changed
// nothing.
struct IDatabase : IUnknown {
    static constexpr GUID Iid = MakeGuid("{90BFCBF9-84E7-4CB9-B0D7-91DC830359D3}");

    virtual HRESULT GetDatabaseType(DatabaseType* type) = 0;
    virtual HRESULT Open(const char* host, const char* database, const char* user, const char* password) = 0;
    virtual HRESULT Close() = 0;
    // rowsAffected may be null.
    virtual HRESULT Execute(const char* sql, int32_t* rowsAffected) = 0;
    // The caller owns the result; see IQueryResult on how long to keep it.
    virtual HRESULT Query(const char* sql, IQueryResult** result) = 0;
    // Transactions do not nest: inside one, QUENNA_E_DB_TRANSACTION.
    virtual HRESULT BeginTransaction() = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT Rollback() = 0;

protected:
    ~IDatabase() = default;
};

}  // namespace quenna::db
