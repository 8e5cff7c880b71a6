/*
 * Both functions loop over a table's column descriptors and pick the buffer type and byte size
 * from the column kind, because SetValue and GetValue take raw memory. FillRecord derives each
 * value from the column's id or name and a variant number, and ReadValues turns a record into a
 * map of texts. Two such maps compare with ==, so filling, saving, loading and reading back checks
 * each column the table lists. A new column kind needs a case in both switches, with the same
 * size.
 */
#pragma once

// Fills and reads proxy records generically, by the column lists, so that
// tests cover every column of a table without naming them.

#include <climits>
#include <cstdint>
#include <map>
#include <string>

#include "model/Repository/DateTimeOffset.h"
#include "model/Repository/ProxyColumns.h"
#include "model/Repository/RepositoryInterfaces.h"

namespace corvane::test {

using Corvane::Model::DateTimeOffset;
using Corvane::Model::Repository::ColumnDescriptor;
using Corvane::Model::Repository::ColumnKind;
using Corvane::Model::Repository::IRepositoryData;
using Corvane::Model::Repository::TableDescriptor;

// Property id -> value as text.
using RecordValues = std::map<int32_t, std::string>;

// Sets every property but Id to a value that is not the column's default
// (variant 0) or that differs from variant 0 in every column (variant 1):
// Japanese text with a quote and a backslash, int64 extremes, unsigned
// numbers above INT32_MAX. Returns false when a setter fails.
inline bool FillRecord(IRepositoryData* record, const TableDescriptor& table, int variant) {
    // Once a setter fails, the short circuit skips the remaining ones, so the record may be left
    // partly filled.
    bool ok = true;
    const auto set = [&](int32_t id, const void* value, int32_t size) {
        ok = ok && SUCCEEDED(record->SetValue(id, value, size));
    };
    // Starting at 1 relies on Id being the first column of the table.
    for (size_t i = 1; i < table.columnCount; ++i) {
        const ColumnDescriptor& column = table.columns[i];
        switch (column.kind) {
            case ColumnKind::Int64: {
                // Column 4 gets INT64_MAX for variant 0 and INT64_MIN + 1 for variant 1; column 5
                // gets INT64_MIN and then INT64_MAX - 1.
                const int64_t value = (column.id + variant) % 2 == 0 ? INT64_MAX - variant : INT64_MIN + variant;
                set(column.id, &value, 8);
                break;
            }
            case ColumnKind::Int32:
            case ColumnKind::ShotStatus:
            case ColumnKind::ClipStatus:
            case ColumnKind::TranscodeStatus: {
                // Column 3 gets 3007 and then 3008. The thousands differ by column, so a value
                // stored in the wrong column shows.
                const int32_t value = column.id * 1000 + 7 + variant;
                set(column.id, &value, 4);
                break;
            }
            case ColumnKind::Bool: {
                const uint8_t value = variant == 0 ? 1 : 0;
                set(column.id, &value, 1);
                break;
            }
            case ColumnKind::UInt32: {
                // Column 5 gets 4000000005, which fits 32 bits only when read as unsigned.
                const uint32_t value = 4000000000u + static_cast<uint32_t>(column.id + variant);
                set(column.id, &value, 4);
                break;
            }
            case ColumnKind::Text: {
                // The column name makes the text differ by column, and the size passed on counts
                // the terminator.
                const std::string value = "撮影'" + std::string(column.name) + "\\" + std::to_string(variant);
                set(column.id, value.c_str(), static_cast<int32_t>(value.size() + 1));
                break;
            }
            case ColumnKind::DateTime: {
                // Variant 0 is 2021-03-04 05:06:07 and variant 1 is 2022-04-04 05:06:08.
                const DateTimeOffset value{2021 + variant, 3 + variant, 4, 5, 6, 7 + variant, 0};
                set(column.id, &value, 28);
                break;
            }
        }
    }
    return ok;
}

// Every property of the record as text; a failed read shows as "<failed>".
inline RecordValues ReadValues(IRepositoryData* record, const TableDescriptor& table) {
    RecordValues values;
    for (size_t i = 0; i < table.columnCount; ++i) {
        const ColumnDescriptor& column = table.columns[i];
        // The entry is created before the read, so a column that cannot be read still appears in
        // the map.
        std::string& text = values[column.id];
        const auto get = [&](void* value, int32_t size) {
            return SUCCEEDED(record->GetValue(column.id, value, size, nullptr));
        };
        text = "<failed>";
        switch (column.kind) {
            case ColumnKind::Int64: {
                int64_t value = 0;
                if (get(&value, 8)) text = std::to_string(value);
                break;
            }
            case ColumnKind::Int32:
            case ColumnKind::ShotStatus:
            case ColumnKind::ClipStatus:
            case ColumnKind::TranscodeStatus: {
                int32_t value = 0;
                if (get(&value, 4)) text = std::to_string(value);
                break;
            }
            case ColumnKind::Bool: {
                uint8_t value = 0;
                if (get(&value, 1)) text = value != 0 ? "true" : "false";
                break;
            }
            case ColumnKind::UInt32: {
                uint32_t value = 0;
                if (get(&value, 4)) text = std::to_string(value);
                break;
            }
            case ColumnKind::Text: {
                int32_t needed = 0;
                // The first call, without a buffer, asks for the size. That size includes the
                // terminator, so "abc" needs 4 bytes and the last one is cut off again below.
                if (SUCCEEDED(record->GetValue(column.id, nullptr, 0, &needed)) && needed > 0) {
                    std::string value(static_cast<size_t>(needed), '\0');
                    if (get(value.data(), needed)) text = value.substr(0, value.size() - 1);
                }
                break;
            }
            case ColumnKind::DateTime: {
                DateTimeOffset value;
                if (get(&value, 28)) text = DateTimeOffset::ToString(value, true);
                break;
            }
        }
    }
    return values;
}

}  // namespace corvane::test
