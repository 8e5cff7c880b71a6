#pragma once

#include <QSqlError>

#include "platform/WinTypes.h"

namespace quenna::db {

// The result code of a Qt SQL error, by its kind. The error's text is not kept.
HRESULT ResultFromSqlError(const QSqlError& error);

}  // namespace quenna::db
