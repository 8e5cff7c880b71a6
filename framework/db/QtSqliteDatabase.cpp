#include "framework/db/QtSqliteDatabase.h"

#include "framework/db/TextArgument.h"

namespace quenna::db {

QtSqliteDatabase::QtSqliteDatabase() : QtDatabase(DatabaseTypeSqlite, QStringLiteral("QSQLITE")) {}

HRESULT QtSqliteDatabase::OpenCore(const char* host, const char* database, const char* user,
                                   const char* password) {
    if (IsNullOrEmpty(database)) return E_INVALIDARG;
    return StoreAndOpen(host, database, user, password);
}

void QtSqliteDatabase::ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) {
    connection.setDatabaseName(QString::fromStdString(parameters.database));
}

}  // namespace quenna::db
