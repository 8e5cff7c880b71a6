/*
 * Walks the rows of a QSqlQuery and hands out typed values. The getters go through Fetch, which
 * finds the column and reads the raw QVariant of the current row, and then through a conversion
 * for the wanted type. The only cursor is the query's own, so counting the rows has to move it and
 * put it back.
 */
#include "framework/db/QtQueryResult.h"

#include <utility>

#include "framework/db/QueryValueConversion.h"
#include "framework/db/SqlErrorMapping.h"

namespace quenna::db {

// The columns are read through query_, not the emptied parameter, so query_ must stay declared
// before columns_.
QtQueryResult::QtQueryResult(std::unique_ptr<QSqlQuery> query, ComPtr<IDatabase> database)
    : QueryResult(std::move(database)), query_(std::move(query)), columns_(query_->record()) {}

HRESULT QtQueryResult::CountRows(int32_t& count) {
    const int position = query_->at();
    // Positions start at 0: a last row at 4 means 5 rows. Without rows last() fails and the count
    // is 0.
    count = query_->last() ? query_->at() + 1 : 0;
    if (position >= 0) {
        query_->seek(position);
    } else if (position == QSql::AfterLastRow && query_->last()) {
        query_->next();
    } else {
        query_->seek(QSql::BeforeFirstRow);
    }
    return S_OK;
}

HRESULT QtQueryResult::Move(CursorMove move) {
    bool moved = false;
    switch (move) {
    case CursorMove::Next:
        moved = query_->next();
        break;
    case CursorMove::Previous:
        moved = query_->previous();
        break;
    case CursorMove::First:
        moved = query_->first();
        break;
    case CursorMove::Last:
        moved = query_->last();
        break;
    }
    // S_FALSE passes SUCCEEDED, so a loop over the rows must compare with S_OK.
    return moved ? S_OK : S_FALSE;
}

// A name takes precedence over the index. The value must come in invalid, as that is how a missing
// column or row is noticed; an SQL NULL is a valid, null QVariant and goes on to the conversion.
HRESULT QtQueryResult::Fetch(const QueryColumn& column, QVariant& value) {
    // Checked here rather than left to QSqlQuery::value, which warns on stderr.
    const int index = column.name != nullptr ? columns_.indexOf(QString::fromUtf8(column.name)) : column.index;
    if (query_->isValid() && index >= 0 && index < columns_.count()) value = query_->value(index);
    if (!value.isValid()) return ResultFromSqlError(query_->lastError());
    return S_OK;
}

template <class T>
HRESULT QtQueryResult::Read(const QueryColumn& column, T& value) {
    QVariant read;
    const HRESULT result = Fetch(column, read);
    if (FAILED(result)) return result;
    return ConvertValue(read, value);
}

HRESULT QtQueryResult::ReadDateTime(const QueryColumn& column, QueryDateTime& value) {
    QVariant read;
    const HRESULT result = Fetch(column, read);
    if (FAILED(result)) return result;
    // The two ways of naming a column use different conversions here, so this getter cannot share
    // Read.
    return column.name != nullptr ? ConvertDateTimeByName(read, value) : ConvertDateTimeByIndex(read, value);
}

HRESULT QtQueryResult::ReadString(const QueryColumn& column, std::string& value) { return Read(column, value); }
HRESULT QtQueryResult::ReadBool(const QueryColumn& column, bool& value) { return Read(column, value); }
HRESULT QtQueryResult::ReadDouble(const QueryColumn& column, double& value) { return Read(column, value); }
HRESULT QtQueryResult::ReadFloat(const QueryColumn& column, float& value) { return Read(column, value); }
HRESULT QtQueryResult::ReadUInt64(const QueryColumn& column, uint64_t& value) { return Read(column, value); }
HRESULT QtQueryResult::ReadInt64(const QueryColumn& column, int64_t& value) { return Read(column, value); }
HRESULT QtQueryResult::ReadUInt32(const QueryColumn& column, uint32_t& value) { return Read(column, value); }
HRESULT QtQueryResult::ReadInt32(const QueryColumn& column, int32_t& value) { return Read(column, value); }

}  // namespace quenna::db
