#include "model/Repository/ProxyRowReader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>

#include "framework/db/QueryResultHelper.h"
#include "framework/object/ResultCodes.h"
#include "model/Repository/ColumnReaders.h"
#include "model/Repository/FormatString.h"
#include "model/Repository/RepositoryException.h"

namespace Corvane::Model::Repository {
namespace {

template <class T>
HRESULT SetProperty(IRepositoryData* record, int32_t id, const T& value) {
    return record->SetValue(id, &value, int32_t{sizeof(T)});
}

HRESULT SetText(IRepositoryData* record, int32_t id, const std::string& text) {
    // The record copies up to the terminating zero; the size only has to cover it.
    const size_t size = std::min<size_t>(text.size() + 1, INT32_MAX);
    return record->SetValue(id, text.c_str(), static_cast<int32_t>(size));
}

uint32_t ParseUnsigned(const std::string& text, const char* column) {
    if (text.empty()) return 0;
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (error != std::errc() || stop != end) {
        throw RepositoryException(FormatString("Not a number column. (ColumnName=%s)", column),
                                  quenna::QUENNA_E_DB_CONVERSION);
    }
    return value;
}

HRESULT ReadColumn(quenna::db::IQueryResult* result, const quenna::db::QueryResultHelper& row,
                   const ColumnDescriptor& column, IRepositoryData* record) {
    switch (column.read) {
        case ColumnRead::Int64:
            return SetProperty(record, column.id, ReadInt64Column(result, column.name));
        case ColumnRead::Int32: {
            const int32_t value = ReadInt32Column(result, column.name);
            // Flags are stored as integers; the record keeps them as bool.
            if (column.kind == ColumnKind::Bool) return SetProperty<uint8_t>(record, column.id, value != 0 ? 1 : 0);
            return SetProperty(record, column.id, value);
        }
        case ColumnRead::Bool:
            return SetProperty<uint8_t>(record, column.id, ReadBoolColumn(result, column.name) ? 1 : 0);
        case ColumnRead::Text:
            return SetText(record, column.id, row.GetString(column.name));
        case ColumnRead::UnsignedText:
            return SetProperty(record, column.id, ParseUnsigned(row.GetString(column.name), column.name));
        case ColumnRead::DateTime: {
            DateTimeOffset value;
            try {
                value = ReadDateTimeColumn(result, column.name);
            } catch (const quenna::QuennaException&) {
                // A row written with a date the database cannot read still has to be readable.
                return S_OK;
            }
            return SetProperty(record, column.id, value);
        }
    }
    return E_UNEXPECTED;
}

}  // namespace

HRESULT ReadRow(quenna::db::IQueryResult* result, const TableDescriptor& table, IRepositoryData* record) {
    const quenna::db::QueryResultHelper row(result);
    for (size_t i = 0; i < table.columnCount; ++i) {
        const HRESULT set = ReadColumn(result, row, table.columns[i], record);
        if (FAILED(set)) return set;
    }
    return S_OK;
}

}  // namespace Corvane::Model::Repository
