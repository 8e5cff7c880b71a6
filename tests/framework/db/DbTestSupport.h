#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/db/DbInterfaces.h"
#include "framework/db/QtSqliteDatabase.h"
#include "framework/object/ComPtr.h"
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

}  // namespace corvane::test
