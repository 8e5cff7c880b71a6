#include "framework/db/SqlErrorMapping.h"

#include "framework/object/ResultCodes.h"

namespace quenna::db {

HRESULT ResultFromSqlError(const QSqlError& error) {
    switch (error.type()) {
    case QSqlError::ConnectionError:
        return QUENNA_E_DB_CONNECTION;
    case QSqlError::StatementError:
        return QUENNA_E_DB_STATEMENT;
    case QSqlError::TransactionError:
        return QUENNA_E_DB_TRANSACTION;
    case QSqlError::UnknownError:
        return QUENNA_E_DB_UNKNOWN;
    default:
        // A failure that Qt did not classify still has to read as a failure.
        return QUENNA_E_DATABASE;
    }
}

}  // namespace quenna::db
