// The factory export of Quenna.Qt: the Qt-free rows first, then the Qt-based classes.

#include "framework/Quenna.h"
#include "framework/QuennaClassTable.h"
#include "framework/db/QtServerDatabase.h"
#include "framework/db/QtSqliteDatabase.h"
#include "framework/io/QtFileOperation.h"
#include "framework/net/QtHttpClient.h"
#include "framework/sys/QtProcessOperation.h"

namespace {

// These rows stay in this source file because naming the creators needs the headers of the
// Qt-based classes, which the Qt-free build does not include. A new class needs its row, a larger
// array size and an id in Quenna.h.
constexpr std::array<quenna::ClassTableEntry, 6> QtClassRows = {{
    {"Qt SQLite Database", &quenna::CLSID_QtSqliteDatabase, &quenna::CreateObject<quenna::db::QtSqliteDatabase>},
    {"Qt PostgreSQL Database", &quenna::CLSID_QtPgSqlDatabase, &quenna::CreateObject<quenna::db::QtPgSqlDatabase>},
    {"Qt MySQL Database", &quenna::CLSID_QtMySqlDatabase, &quenna::CreateObject<quenna::db::QtMySqlDatabase>},
    {"Qt HTTP Client", &quenna::CLSID_QtHttpClient, &quenna::CreateObject<quenna::net::QtHttpClient>},
    {"Qt File Operation", &quenna::CLSID_QtFileOperation, &quenna::CreateObject<quenna::io::QtFileOperation>},
    {"Qt Process Operation", &quenna::CLSID_QtProcessOperation, &quenna::CreateObject<quenna::sys::QtProcessOperation>},
}};

// Joined by the compiler into 8 + 6 rows, so the table needs no set-up at run time. The argument
// order puts the shared rows first.
constexpr auto ClassTable = quenna::JoinClassTables(quenna::QtFreeClassRows, QtClassRows);

}  // namespace

// Has the same name and signature as the export of the Qt-free library, so calling code is written
// the same way for either.
extern "C" HRESULT Quenna_CreateInstance(const GUID& classId, const GUID& iid, void** out) {
    return quenna::CreateFromClassTable(ClassTable, classId, iid, out);
}
