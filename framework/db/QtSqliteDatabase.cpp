#include "framework/db/QtSqliteDatabase.h"

namespace quenna::db {

QtSqliteDatabase::QtSqliteDatabase() : QtDatabase(DatabaseTypeSqlite, QStringLiteral("QSQLITE")) {}

HRESULT QtSqliteDatabase::OpenCore(const char* host, const char* database, const char* user,
                                   const char* password) {
    if (database == nullptr || *database == '\0') return E_INVALIDARG;
    return StoreAndOpen(host, database, user, password);
}

void QtSqliteDatabase::ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) {
    connection.setDatabaseName(QString::fromStdString(parameters.database));
}

}  // namespace quenna::db
