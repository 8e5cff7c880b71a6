#pragma once

#include "framework/db/QtDatabase.h"

namespace quenna::db {

// A database server reached through a Qt driver: Open needs host, database
// and user; the password is optional. The driver's default port is used.
class QtServerDatabase : public QtDatabase {
protected:
    using QtDatabase::QtDatabase;

    HRESULT OpenCore(const char* host, const char* database, const char* user, const char* password) override;
    void ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) override;
};

// PostgreSQL through Qt's "QPSQL" driver.
class QtPgSqlDatabase final : public QtServerDatabase {
public:
    QtPgSqlDatabase() : QtServerDatabase(DatabaseTypePostgreSql, QStringLiteral("QPSQL")) {}
};

// MySQL through Qt's "QMYSQL" driver.
class QtMySqlDatabase final : public QtServerDatabase {
public:
    QtMySqlDatabase() : QtServerDatabase(DatabaseTypeMySql, QStringLiteral("QMYSQL")) {}
};

}  // namespace quenna::db
