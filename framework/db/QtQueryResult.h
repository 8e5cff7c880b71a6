#pragma once

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <memory>

#include "framework/db/QueryResult.h"

namespace quenna::db {

// The rows of one executed QSqlQuery. It lives on the connection of the
// thread that ran the query and is used and released on that thread.
class QtQueryResult final : public QueryResult {
public:
    QtQueryResult(std::unique_ptr<QSqlQuery> query, ComPtr<IDatabase> database);

protected:
    HRESULT CountRows(int32_t& count) override;
    HRESULT Move(CursorMove move) override;
    HRESULT ReadDateTime(const QueryColumn& column, QueryDateTime& value) override;
    HRESULT ReadString(const QueryColumn& column, std::string& value) override;
    HRESULT ReadBool(const QueryColumn& column, bool& value) override;
    HRESULT ReadDouble(const QueryColumn& column, double& value) override;
    HRESULT ReadFloat(const QueryColumn& column, float& value) override;
    HRESULT ReadUInt64(const QueryColumn& column, uint64_t& value) override;
    HRESULT ReadInt64(const QueryColumn& column, int64_t& value) override;
    HRESULT ReadUInt32(const QueryColumn& column, uint32_t& value) override;
    HRESULT ReadInt32(const QueryColumn& column, int32_t& value) override;

private:
    // The column's value in the current row; a missing column or no current
    // row gives the query's last error.
    HRESULT Fetch(const QueryColumn& column, QVariant& value);
    template <class T>
    HRESULT Read(const QueryColumn& column, T& value);

    // Deleted before the base releases the database.
    std::unique_ptr<QSqlQuery> query_;
    // The columns, without values: QSqlQuery::record copies the current row each time.
    const QSqlRecord columns_;
};

}  // namespace quenna::db
