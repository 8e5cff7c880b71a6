/*
 * Builds the statement pieces that differ by database type, decided from type_ alone; running them
 * is left to the caller.
 */
#include "model/Repository/SqlDialect.h"

#include <stdexcept>

namespace Corvane::Model::Repository {

std::string SqlDialect::Quote(std::string_view text) const {
    const bool escapeBackslashes = type_ == quenna::db::DatabaseTypeMySql;
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (const char c : text) {
        // The extra copy goes in front: it's becomes 'it''s' on every type.
        if (c == '\'' || (escapeBackslashes && c == '\\')) quoted += c;
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string SqlDialect::FirstRowOf(const std::string& select) const {
    if (IsSqlite()) return select + " LIMIT 1";
    static constexpr std::string_view selectAll = "SELECT *";
    // TOP(1) has to stand between SELECT and the star, so the text must open with exactly this
    // prefix.
    if (select.compare(0, selectAll.size(), selectAll) != 0) {
        throw std::logic_error("a first-row query begins with SELECT *");
    }
    return "SELECT TOP(1) *" + select.substr(selectAll.size());
}

const char* SqlDialect::LastInsertIdQuery() const {
    return IsSqlite() ? "SELECT last_insert_rowid()" : "SELECT LAST_INSERT_ID()";
}

}  // namespace Corvane::Model::Repository
