#pragma once

// The INSERT and UPDATE statements of the proxy tables, built from the
// column lists and the record's values read by property id.

#include <cstdint>
#include <string>

#include "model/Repository/ProxyColumns.h"
#include "model/Repository/RepositoryInterfaces.h"
#include "model/Repository/SqlDialect.h"

namespace Corvane::Model::Repository {

// How the repository writes one table.
struct ProxyTable {
    const TableDescriptor& descriptor;
    // The column that finds the row to save or update: Id, or ShotID for the
    // tables that hold one row per shot.
    int32_t keyId;
    // The first property an UPDATE may assign; the ones before it are keys.
    int32_t firstWritable;
    // The Clip INSERT has always ended without the semicolon.
    const char* insertEnd;

    const char* Name() const { return descriptor.name; }
    const char* KeyName() const { return descriptor.columns[keyId - 1].name; }
    int32_t LastId() const { return static_cast<int32_t>(descriptor.columnCount); }
};

inline constexpr ProxyTable ShotRows{ShotTable, ShotColumn::Id, ShotColumn::Name, ");"};
inline constexpr ProxyTable MetadataRows{MetadataTable, MetadataColumn::ShotID, MetadataColumn::ShotID, ");"};
inline constexpr ProxyTable ClipRows{ClipTable, ClipColumn::Id, ClipColumn::ShotID, ")"};
inline constexpr ProxyTable DownloadShotRows{DownloadShotTable, DownloadShotColumn::ShotID, DownloadShotColumn::Name,
                                             ");"};

// "INSERT INTO T(<every column but Id>)VALUES(<the record's values>);".
// Throws RepositoryException when a value cannot be read from the record.
std::string InsertStatement(const ProxyTable& table, IRepositoryData* record, const SqlDialect& dialect);

// "UPDATE T SET <column>=<value>,... WHERE <key column>=<key>" for the listed
// properties in the caller's order, or for every writable one when the list
// is null or count is below 1. Throws RepositoryException with E_INVALIDARG
// for an id the table does not let an UPDATE assign.
std::string UpdateStatement(const ProxyTable& table, int64_t key, IRepositoryData* record, const int32_t* propertyIds,
                            int32_t count, const SqlDialect& dialect);

}  // namespace Corvane::Model::Repository
