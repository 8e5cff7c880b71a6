#include "model/Repository/ProxyStatements.h"

#include <vector>

#include "model/Repository/FormatString.h"
#include "model/Repository/RepositoryException.h"

namespace Corvane::Model::Repository {
namespace {

void ThrowUnreadable(HRESULT result, int32_t id) {
    throw RepositoryException(FormatString("Failed to get property value. -> ID:%d", id), result);
}

// A non-text property's value as the record hands it out.
template <class T>
T PropertyValue(IRepositoryData* record, int32_t id) {
    T value{};
    const HRESULT result = record->GetValue(id, &value, int32_t{sizeof(T)}, nullptr);
    if (FAILED(result)) ThrowUnreadable(result, id);
    return value;
}

std::string PropertyText(IRepositoryData* record, int32_t id) {
    int32_t needed = 0;
    HRESULT result = record->GetValue(id, nullptr, 0, &needed);
    if (SUCCEEDED(result) && needed < 1) result = E_UNEXPECTED;
    if (FAILED(result)) ThrowUnreadable(result, id);
    std::string text(static_cast<size_t>(needed), '\0');
    result = record->GetValue(id, text.data(), needed, nullptr);
    if (FAILED(result)) ThrowUnreadable(result, id);
    text.resize(static_cast<size_t>(needed) - 1);  // without the terminating zero
    return text;
}

// The column's value in its written form: numbers in decimal, flags as 1 or
// 0, everything else quoted.
void AppendValue(std::string& statement, IRepositoryData* record, const ColumnDescriptor& column,
                 const SqlDialect& dialect) {
    switch (column.kind) {
        case ColumnKind::Int64:
            statement += std::to_string(PropertyValue<int64_t>(record, column.id));
            return;
        case ColumnKind::Int32:
        case ColumnKind::ShotStatus:
        case ColumnKind::ClipStatus:
        case ColumnKind::TranscodeStatus:
            statement += std::to_string(PropertyValue<int32_t>(record, column.id));
            return;
        case ColumnKind::Bool:
            statement += PropertyValue<uint8_t>(record, column.id) != 0 ? '1' : '0';
            return;
        case ColumnKind::UInt32:
            statement += dialect.Quote(std::to_string(PropertyValue<uint32_t>(record, column.id)));
            return;
        case ColumnKind::Text:
            statement += dialect.Quote(PropertyText(record, column.id));
            return;
        case ColumnKind::DateTime:
            // Local date and time; the offset is not stored.
            statement +=
                dialect.Quote(DateTimeOffset::ToString(PropertyValue<DateTimeOffset>(record, column.id), false));
            return;
    }
}

const ColumnDescriptor& Column(const ProxyTable& table, int32_t id) { return table.descriptor.columns[id - 1]; }

}  // namespace

std::string InsertStatement(const ProxyTable& table, IRepositoryData* record, const SqlDialect& dialect) {
    std::string names;
    std::string values;
    // Id, the first column, is the database's to assign.
    for (int32_t id = 2; id <= table.LastId(); ++id) {
        if (id > 2) {
            names += ',';
            values += ',';
        }
        names += Column(table, id).name;
        AppendValue(values, record, Column(table, id), dialect);
    }
    return std::string("INSERT INTO ") + table.Name() + "(" + names + ")VALUES(" + values + table.insertEnd;
}

std::string UpdateStatement(const ProxyTable& table, int64_t key, IRepositoryData* record, const int32_t* propertyIds,
                            int32_t count, const SqlDialect& dialect) {
    std::vector<int32_t> ids;
    if (propertyIds == nullptr || count < 1) {
        for (int32_t id = table.firstWritable; id <= table.LastId(); ++id) ids.push_back(id);
    } else {
        ids.assign(propertyIds, propertyIds + count);
        for (const int32_t id : ids) {
            if (id < table.firstWritable || id > table.LastId()) {
                throw RepositoryException(FormatString("Not an updatable property. -> ID:%d", id), E_INVALIDARG);
            }
        }
    }
    std::string statement = std::string("UPDATE ") + table.Name() + " SET ";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) statement += ',';
        const ColumnDescriptor& column = Column(table, ids[i]);
        statement += column.name;
        statement += '=';
        AppendValue(statement, record, column, dialect);
    }
    return statement + " WHERE " + table.KeyName() + "=" + std::to_string(key);
}

}  // namespace Corvane::Model::Repository
