#include "framework/db/QtServerDatabase.h"

#include "framework/db/TextArgument.h"

namespace quenna::db {
HRESULT QtServerDatabase::OpenCore(const char* host, const char* database, const char* user,
                                   const char* password) {
    if (IsNullOrEmpty(host) || IsNullOrEmpty(database) || IsNullOrEmpty(user)) return E_INVALIDARG;
    return StoreAndOpen(host, database, user, password);
}

void QtServerDatabase::ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) {
    connection.setHostName(QString::fromStdString(parameters.host));
    connection.setDatabaseName(QString::fromStdString(parameters.database));
    connection.setUserName(QString::fromStdString(parameters.user));
    // Empty clears a password that an earlier Open left on a reused connection.
    connection.setPassword(QString::fromStdString(parameters.password));
}

}  // namespace quenna::db
