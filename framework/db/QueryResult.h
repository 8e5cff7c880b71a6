#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "framework/db/DbInterfaces.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::db {

// Where a getter reads: by name when name is set, else by index.
struct QueryColumn {
    const char* name;
    int32_t index;
};

enum class CursorMove { Next, Previous, First, Last };

// The interface layer of a query result: argument checks, clearing of the
// caller's value, and the text-buffer convention. It keeps the database that
// ran the query alive until the result goes.
class QueryResult : public Implements<IQueryResult, logging::ISetLogManager> {
public:
    HRESULT GetRowCount(int32_t* count) override;
    HRESULT MoveNext() override;
    HRESULT MovePrevious() override;
    HRESULT MoveFirst() override;
    HRESULT MoveLast() override;
    HRESULT GetDateTimeByName(const char* column, QueryDateTime* value) override;
    HRESULT GetDateTimeByIndex(int32_t index, QueryDateTime* value) override;
    HRESULT GetStringByName(const char* column, char* buffer, int32_t size, int32_t* length) override;
    HRESULT GetStringByIndex(int32_t index, char* buffer, int32_t size, int32_t* length) override;
    HRESULT GetBoolByName(const char* column, bool* value) override;
    HRESULT GetBoolByIndex(int32_t index, bool* value) override;
    HRESULT GetDoubleByName(const char* column, double* value) override;
    HRESULT GetDoubleByIndex(int32_t index, double* value) override;
    HRESULT GetFloatByName(const char* column, float* value) override;
    HRESULT GetFloatByIndex(int32_t index, float* value) override;
    HRESULT GetUInt64ByName(const char* column, uint64_t* value) override;
    HRESULT GetUInt64ByIndex(int32_t index, uint64_t* value) override;
    HRESULT GetInt64ByName(const char* column, int64_t* value) override;
    HRESULT GetInt64ByIndex(int32_t index, int64_t* value) override;
    HRESULT GetUInt32ByName(const char* column, uint32_t* value) override;
    HRESULT GetUInt32ByIndex(int32_t index, uint32_t* value) override;
    HRESULT GetInt32ByName(const char* column, int32_t* value) override;
    HRESULT GetInt32ByIndex(int32_t index, int32_t* value) override;

    // Nothing is logged; the manager is only kept.
    HRESULT SetLogManager(logging::ILogManager* manager) override;

protected:
    explicit QueryResult(ComPtr<IDatabase> database) : database_(std::move(database)) {}

    // S_OK and the number of rows; the cursor stays where it was.
    virtual HRESULT CountRows(int32_t& count) = 0;
    // S_OK when the cursor is on a row afterwards, else S_FALSE.
    virtual HRESULT Move(CursorMove move) = 0;
    // One value of the current row into a local of the caller.
    virtual HRESULT ReadDateTime(const QueryColumn& column, QueryDateTime& value) = 0;
    virtual HRESULT ReadString(const QueryColumn& column, std::string& value) = 0;
    virtual HRESULT ReadBool(const QueryColumn& column, bool& value) = 0;
    virtual HRESULT ReadDouble(const QueryColumn& column, double& value) = 0;
    virtual HRESULT ReadFloat(const QueryColumn& column, float& value) = 0;
    virtual HRESULT ReadUInt64(const QueryColumn& column, uint64_t& value) = 0;
    virtual HRESULT ReadInt64(const QueryColumn& column, int64_t& value) = 0;
    virtual HRESULT ReadUInt32(const QueryColumn& column, uint32_t& value) = 0;
    virtual HRESULT ReadInt32(const QueryColumn& column, int32_t& value) = 0;

private:
    template <class T>
    using Reader = HRESULT (QueryResult::*)(const QueryColumn&, T&);

    template <class T>
    HRESULT ReadByName(const char* column, T* value, Reader<T> reader);
    template <class T>
    HRESULT ReadByIndex(int32_t index, T* value, Reader<T> reader);
    template <class T>
    HRESULT ReadChecked(const QueryColumn& column, T* value, Reader<T> reader);
    HRESULT ReadText(const QueryColumn& column, char* buffer, int32_t size, int32_t* length);

    ComPtr<IDatabase> database_;
    ComPtr<logging::ILogManager> logManager_;
};

}  // namespace quenna::db
