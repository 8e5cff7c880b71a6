#pragma once

#include <string>

#include "framework/db/QtDatabase.h"

namespace quenna::db {

// A database server reached through a Qt driver: Open needs host, database
// and user; the password is optional. The host may name a port after a colon
// ("127.0.0.1:5433", "[::1]:5433"); without one the driver's default port is
// used.
class QtServerDatabase : public QtDatabase {
public:
    // The host text split into the host and its port (-1: none given). False
    // when the text names a port that is not a number from 1 to 65535.
    static bool SplitHost(const std::string& text, std::string& host, int& port);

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
