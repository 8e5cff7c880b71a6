#pragma once

// The interfaces that every repository and every record shares: a record is
// a bag of typed properties addressed by column number, a list holds the
// records of a query, and a repository owns the tables of one database.

#include <cstdint>

#include "framework/db/DbInterfaces.h"
#include "platform/WinTypes.h"

namespace Corvane::Model::Repository {

// One row of a table. Property id k is the k-th column of the table.
struct IRepositoryData : IUnknown {
    static constexpr GUID Iid = MakeGuid("{28D7BB6A-A18A-4688-99C3-0F326242B6BC}");

    // The record type code (not a result code).
    virtual int32_t GetType() = 0;
    // Non-text properties write their value (size at least the value's size).
    // Text properties copy the text: needed is its length + 1, and the
    // whole buffer is zero-filled before the copy.
    virtual HRESULT GetValue(int32_t id, void* buffer, int32_t size, int32_t* needed) = 0;
    // Text properties take the text itself as value; the others their value's bytes.
    virtual HRESULT SetValue(int32_t id, const void* value, int32_t size) = 0;

protected:
    ~IRepositoryData() = default;
};

// The records of a query, in the query's order. The list holds one
// reference per item.
struct IRepositoryDataList : IUnknown {
    static constexpr GUID Iid = MakeGuid("{21C6B14A-D616-421A-BDA7-A60380E3F1D3}");

    virtual int32_t GetCount() = 0;
    // Lends the item (no reference added); null for an index out of range.
    virtual IRepositoryData* GetAt(int32_t index) = 0;
    // Inserts before index; an index outside 0..count-1 appends.
    virtual HRESULT Insert(int32_t index, IRepositoryData* item) = 0;
    virtual HRESULT RemoveAt(int32_t index) = 0;
    virtual void Clear() = 0;

protected:
    ~IRepositoryDataList() = default;
};

// The operations every repository shares. Each repository's own interface
// derives from this one and begins with the same slots. One repository serves
// every thread; a transaction belongs to the thread that began it
// (Repository.h).
struct IRepository : IUnknown {
    static constexpr GUID Iid = MakeGuid("{481A3D27-EDA0-462C-86BB-2824BCB6EDF0}");

    // The repository's type code (not a result code).
    virtual int32_t GetType() = 0;
    // A new, empty record of the type, asked for interface iid.
    virtual HRESULT CreateDataAs(int32_t type, const GUID& iid, void** out) = 0;
    virtual HRESULT CreateData(int32_t type, IRepositoryData** out) = 0;
    // Keeps a reference; neither closes the database held before nor touches the transaction.
    virtual void SetDatabase(quenna::db::IDatabase* database) = 0;
    // Opens the bound database and creates the repository's tables when they are missing.
    virtual HRESULT Open(const char* host, const char* database, const char* user, const char* password) = 0;
    virtual HRESULT Close() = 0;
    // The calling thread's transaction.
    virtual HRESULT BeginTransaction() = 0;
    virtual HRESULT CommitTransaction() = 0;
    virtual HRESULT RollbackTransaction() = 0;
    // S_OK when the calling thread is in a transaction, CORVANE_E_WRONG_STATE when not.
    virtual HRESULT IsInTransaction() = 0;

protected:
    ~IRepository() = default;
};

}  // namespace Corvane::Model::Repository
