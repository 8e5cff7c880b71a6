#pragma once

#include <string>
#include <string_view>

#include "framework/db/DbInterfaces.h"

namespace Corvane::Model::Repository {

// The parts of a statement that depend on the database type: SQLite (type 1)
// and the TOP(1) / LAST_INSERT_ID() form of every other type.
class SqlDialect {
public:
    explicit SqlDialect(quenna::db::DatabaseType type) : type_(type) {}

    bool IsSqlite() const { return type_ == quenna::db::DatabaseTypeSqlite; }

    // The one way a text value enters a statement: between single quotes,
    // each single quote doubled, and on MySQL, whose literals read backslash
    // escapes, each backslash doubled too. The stored text is the text given.
    std::string Quote(std::string_view text) const;

    // A "SELECT * FROM ..." text limited to its first row.
    std::string FirstRowOf(const std::string& select) const;

    // The query whose one value is the id of the row this connection inserted last.
    const char* LastInsertIdQuery() const;

private:
    quenna::db::DatabaseType type_;
};

}  // namespace Corvane::Model::Repository
