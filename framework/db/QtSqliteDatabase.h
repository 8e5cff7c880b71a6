#pragma once

#include "framework/db/QtDatabase.h"

namespace quenna::db {

// A SQLite file through Qt's "QSQLITE" driver. Open takes the file path as
// the database and creates the file when it does not exist; host, user and
// password are kept but not used.
class QtSqliteDatabase final : public QtDatabase {
public:
    QtSqliteDatabase();

protected:
    HRESULT OpenCore(const char* host, const char* database, const char* user, const char* password) override;
    void ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) override;
};

}  // namespace quenna::db
