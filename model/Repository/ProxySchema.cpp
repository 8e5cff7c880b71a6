#include "model/Repository/ProxySchema.h"

#include "model/Repository/ProxyColumns.h"

namespace Corvane::Model::Repository {
namespace {

// "CREATE TABLE IF NOT EXISTS <table>(<definitions>[,<constraint>])", the
// definitions joined by "," without blanks.
std::string CreateTableStatement(const TableDescriptor& table) {
    std::string statement = "CREATE TABLE IF NOT EXISTS ";
    statement += table.name;
    statement += '(';
    for (size_t i = 0; i < table.columnCount; ++i) {
        if (i > 0) statement += ',';
        statement += table.columns[i].definition;
    }
    if (table.constraint != nullptr) {
        statement += ',';
        statement += table.constraint;
    }
    statement += ')';
    return statement;
}

}  // namespace

const std::vector<std::string>& ProxySchemaStatements() {
    // Management has no record; every repository creates it and nothing reads it.
    static const std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS Management(Name NVARCHAR(64)\tDEFAULT '',Version NVARCHAR(32)\tDEFAULT '')",
        CreateTableStatement(ShotTable),
        CreateTableStatement(MetadataTable),
        CreateTableStatement(ClipTable),
        CreateTableStatement(DownloadShotTable),
        // The columns rows are looked up by. A file made before these existed
        // gains them when it is opened; its tables stay as they are.
        "CREATE INDEX IF NOT EXISTS ClipByShotID ON Clip(ShotID,cIndex)",
        "CREATE INDEX IF NOT EXISTS MetadataByShotID ON Metadata(ShotID)",
        "CREATE INDEX IF NOT EXISTS ClipByAssetPath ON Clip(AssetPath)",
        // The update time of each shot's service entry when the shot was
        // last registered whole, for the Shot row (ShotID) it was registered
        // in; a file made before it gains it the same way.
        "CREATE TABLE IF NOT EXISTS SettledShot(Name NVARCHAR(260) PRIMARY KEY NOT NULL,ShotID BIGINT NOT NULL,"
        "EntryUpdated NVARCHAR(64) NOT NULL)",
        // The step each shot has due since a step of its way ended
        // (EndedStep); a file made before it gains it the same way.
        "CREATE TABLE IF NOT EXISTS DueStep(ShotID BIGINT PRIMARY KEY NOT NULL,EndedStep INTEGER NOT NULL)",
    };
    return statements;
}

}  // namespace Corvane::Model::Repository
