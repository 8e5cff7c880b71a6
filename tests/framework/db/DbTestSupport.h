#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/db/DbInterfaces.h"
#include "framework/db/QtSqliteDatabase.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "framework/object/TextFormat.h"

namespace corvane::test {

inline std::string Code(HRESULT result) { return quenna::FormatText("0x%08X", static_cast<unsigned>(result)); }

// A SQLite database object opened on the file at path, or null after a
// failed assertion.
inline quenna::ComPtr<quenna::db::IDatabase> OpenSqlite(const std::string& path) {
    quenna::ComPtr<quenna::db::IDatabase> database = quenna::MakeObject<quenna::db::QtSqliteDatabase>();
    const HRESULT result = database->Open("", path.c_str(), "", "");
    EXPECT_EQ(S_OK, result) << Code(result) << " opening " << path;
    return SUCCEEDED(result) ? database : nullptr;
}

// The first column of the first row of a query as an integer, or -1 when the
// query or the read failed.
inline int64_t QueryNumber(quenna::db::IDatabase* database, const char* sql) {
    quenna::ComPtr<quenna::db::IQueryResult> result;
    int64_t value = -1;
    if (FAILED(database->Query(sql, result.Put())) || result->MoveNext() != S_OK ||
        FAILED(result->GetInt64ByIndex(0, &value))) {
        return -1;
    }
    return value;
}

// A log manager that is only held, never asked for anything: the database
// classes write no log lines.
class HeldLogManager final : public quenna::Implements<quenna::logging::ILogManager> {
public:
    HRESULT GetEnabled(bool*) override { return E_NOTIMPL; }
    HRESULT SetEnabled(bool) override { return E_NOTIMPL; }
    HRESULT GetLevel(int32_t*) override { return E_NOTIMPL; }
    HRESULT SetLevel(uint32_t) override { return E_NOTIMPL; }
    HRESULT CreateLogger(const char*, quenna::logging::ILogger**, int32_t) override { return E_NOTIMPL; }
    HRESULT AddSink(quenna::logging::ILogSink*, int32_t) override { return E_NOTIMPL; }
    HRESULT RemoveSink(quenna::logging::ILogSink*, int32_t) override { return E_NOTIMPL; }
    HRESULT RemoveAllSinks(int32_t) override { return E_NOTIMPL; }
};

inline uint32_t References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// Shows that the object behind setter (given its only reference) keeps one
// reference of the last log manager it was given, and lets it go when it is
// replaced or cleared and when the object goes.
inline void ExpectToHoldItsLogManager(quenna::ComPtr<quenna::logging::ISetLogManager> setter) {
    quenna::ComPtr<HeldLogManager> first = quenna::MakeObject<HeldLogManager>();
    quenna::ComPtr<HeldLogManager> second = quenna::MakeObject<HeldLogManager>();
    EXPECT_EQ(S_OK, setter->SetLogManager(first.Get()));
    EXPECT_EQ(2u, References(first.Get())) << "the manager is held";
    EXPECT_EQ(S_OK, setter->SetLogManager(first.Get()));
    EXPECT_EQ(2u, References(first.Get())) << "the same manager again is held once";
    EXPECT_EQ(S_OK, setter->SetLogManager(second.Get()));
    EXPECT_EQ(1u, References(first.Get())) << "a replaced manager is let go";
    EXPECT_EQ(2u, References(second.Get())) << "the new manager is held";
    EXPECT_EQ(S_OK, setter->SetLogManager(nullptr));
    EXPECT_EQ(1u, References(second.Get())) << "null lets the manager go";
    EXPECT_EQ(S_OK, setter->SetLogManager(second.Get()));
    setter.Reset();
    EXPECT_EQ(1u, References(second.Get())) << "the object's end lets the manager go";
}

}  // namespace corvane::test
