/*
 * Builds the CREATE TABLE statements of three databases and creates their empty records by type
 * code. CreateTables passes a repository's statement list to ExecuteInOrder, and CreateRecord maps
 * a code to a record object or null. The lists are assembled from column descriptions on first use
 * and shared from then on. Since the statements say IF NOT EXISTS, a table that is already there
 * keeps its columns: a column added here reaches new tables only.
 */
#include "model/Repository/SecondaryRepositories.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "model/Repository/RepositoryData.h"

namespace Corvane::Model::Repository {
namespace {

using SequenceData = EmptyRecord<ISequenceData, SequenceDataType>;
using SequenceVideoTrackData = EmptyRecord<ISequenceVideoTrackData, SequenceVideoTrackDataType>;
using SequenceVideoItemData = EmptyRecord<ISequenceVideoItemData, SequenceVideoItemDataType>;
using SequenceAudioTrackData = EmptyRecord<ISequenceAudioTrackData, SequenceAudioTrackDataType>;
using SequenceAudioItemData = EmptyRecord<ISequenceAudioItemData, SequenceAudioItemDataType>;
using RequestData = EmptyRecord<IRequestData, RequestDataType>;
using HiResMediaData = EmptyRecord<IHiResMediaData, HiResMediaDataType>;
using HiResShotData = EmptyRecord<IHiResShotData, HiResShotDataType>;
using HiResMetadata = EmptyRecord<IHiResMetadata, HiResMetadataType>;
using HiResClipData = EmptyRecord<IHiResClipData, HiResClipDataType>;
using DownloadData = EmptyRecord<IDownloadData, DownloadDataType>;

// Name, type and constraint of a column; the statements of these tables
// separate the three by tabs.
struct Column {
    const char* name;
    const char* type;
    // Appended without a null check, as are name and type, so a column without a constraint needs
    // an empty string here.
    const char* constraint;
};

// SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, which is why
// the Id columns are INTEGER while the columns that refer to them are BIGINT. It also keeps the
// ids of deleted rows from being used again.
constexpr const char* PrimaryKey = "PRIMARY KEY AUTOINCREMENT NOT NULL";
// SQLite requires the outer parentheses around a default that is an expression. It is evaluated
// for each inserted row that omits the column, and gives the machine's local time, not UTC.
constexpr const char* Now = "DEFAULT (DATETIME('now', 'localtime'))";
// A default fills in for an omitted column; an explicit NULL is still stored as NULL, because
// nothing here says NOT NULL.
constexpr const char* Zero = "DEFAULT 0";
constexpr const char* Empty = "DEFAULT ''";

// Written out by hand because Name is followed by two tabs, where Statement would put one. All
// three lists begin with this table.
const char* const ManagementStatement =
    "CREATE TABLE IF NOT EXISTS Management(Name\t\tNVARCHAR(64)\tDEFAULT '',Version\tNVARCHAR(32)\tDEFAULT '')";

// Joins the parts as they are, without quoting, so names must already be valid SQL. For table T
// with the columns {"Id", "INTEGER", PrimaryKey} and {"N", "BIGINT", Zero} the result is CREATE
// TABLE IF NOT EXISTS T(Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,N BIGINT DEFAULT 0), with
// tabs between name, type and constraint. The column list must not be empty, since SQLite refuses
// a table without columns.
std::string Statement(const char* table, std::initializer_list<Column> columns, const char* constraint = nullptr) {
    std::string statement = std::string("CREATE TABLE IF NOT EXISTS ") + table + "(";
    bool first = true;
    for (const Column& column : columns) {
        // The comma goes before every column but the first, so none trails the last one.
        if (!first) statement += ',';
        first = false;
        statement += std::string(column.name) + '\t' + column.type + '\t' + column.constraint;
    }
    // SQLite's grammar wants table constraints after all the columns.
    if (constraint != nullptr) statement += std::string(",") + constraint;
    return statement + ")";
}

// Video and audio tracks share one layout and differ in the table name alone. Deleting a Sequence
// row also deletes its tracks, provided that foreign key enforcement is on for the connection;
// SQLite leaves it off by default.
std::string TrackStatement(const char* table) {
    return Statement(table, {{"Id", "INTEGER", PrimaryKey}, {"SequenceID", "BIGINT", Zero}, {"cIndex", "SMALLINT", Zero}},
                     "CONSTRAINT fk_SequenceID FOREIGN KEY (SequenceID)REFERENCES Sequence(Id) ON DELETE CASCADE");
}

// Both item tables take these 16 columns, so a change here affects video and audio alike. The
// constraint is a parameter because TrackID refers to VideoTrack in one table and to AudioTrack in
// the other.
std::string ItemStatement(const char* table, const char* constraint) {
    return Statement(table,
                     {{"Id", "INTEGER", PrimaryKey},
                      {"TrackID", "BIGINT", Zero},
                      {"SourceName", "NVARCHAR(260)", Empty},
                      {"cIndex", "SMALLINT", Zero},
                      {"SequenceStartPosition", "BIGINT", Zero},
                      {"SequenceEndPosition", "BIGINT", Zero},
                      {"ClipInPosition", "BIGINT", Zero},
                      {"ClipOutPosition", "BIGINT", Zero},
                      {"TimeBaseVal", "INTEGER", Zero},
                      {"TimeBaseScale", "INTEGER", Zero},
                      {"ProxyType", "TINYINT", Zero},
                      {"ProxyID", "BIGINT", Zero},
                      {"RequestID", "BIGINT", Zero},
                      {"HiResID", "BIGINT", Zero},
                      {"HiResClipInPosition", "BIGINT", Zero},
                      {"HiResClipOutPosition", "BIGINT", Zero}},
                     constraint);
}

// Parents stand before their children: Sequence, then a track table, then its items. With
// enforcement on, deleting a sequence removes its tracks and, through them, their items. Request
// also has a SequenceID but declares no foreign key, so its rows stay.
const std::vector<std::string>& SequenceStatements() {
    // A function-local static is built once, on the first call, and the language makes concurrent
    // first calls wait for it.
    static const std::vector<std::string> statements = {
        ManagementStatement,
        Statement("Sequence", {{"Id", "INTEGER", PrimaryKey},
                               {"Name", "NVARCHAR(260)", "NOT NULL UNIQUE"},
                               {"Title", "NVARCHAR(128)", "NOT NULL"},
                               {"TimeBaseVal", "INTEGER", Zero},
                               {"TimeBaseScale", "INTEGER", Zero},
                               {"Duration", "BIGINT", Zero},
                               {"ModifyDateAndTime", "DATETIME", Now},
                               {"AssetPath", "NVARCHAR(260)", Empty},
                               {"AssetPathType", "TINYINT", Zero}}),
        TrackStatement("VideoTrack"),
        ItemStatement("VideoItem",
                      "CONSTRAINT fk_vTrackID FOREIGN KEY (TrackID)REFERENCES VideoTrack(Id) ON DELETE CASCADE"),
        TrackStatement("AudioTrack"),
        ItemStatement("AudioItem",
                      "CONSTRAINT fk_aTrackID FOREIGN KEY (TrackID)REFERENCES AudioTrack(Id) ON DELETE CASCADE"),
        Statement("Request", {{"Id", "INTEGER", PrimaryKey},
                              {"SequenceID", "BIGINT", Zero},
                              {"PlayListID", "BIGINT", Zero},
                              {"State", "TINYINT", Zero},
                              {"StateMessage", "NVARCHAR(260)", Empty},
                              {"ProgressValue", "BIGINT", Zero},
                              {"ProgressScale", "BIGINT", Zero},
                              {"Error", "NVARCHAR(64)", Empty}}),
    };
    // The reference stays valid after the call because the vector is static.
    return statements;
}

// Media comes first, then Shot, then the two tables that refer to Shot. With enforcement on,
// deleting a Media row takes its shots along, and with them their metadata and clips. ProxyShotID
// carries no foreign key, so SQLite does not check it against any table.
const std::vector<std::string>& HiResStatements() {
    // Metadata and Clip use the same constraint text; a constraint name need not be unique across
    // tables in SQLite.
    constexpr const char* shotForeignKey =
        "CONSTRAINT fk_ShotID FOREIGN KEY (ShotID)REFERENCES Shot(Id) ON DELETE CASCADE";
    static const std::vector<std::string> statements = {
        ManagementStatement,
        Statement("Media", {{"Id", "INTEGER", PrimaryKey},
                            {"Name", "NVARCHAR(260)", Empty},
                            {"DownloadDirectoryPath", "NVARCHAR(260)", Empty},
                            {"CreateDateAndTime", "DATETIME", Now},
                            {"PlayListFilePath", "NVARCHAR(260)", Empty}}),
        Statement("Shot",
                  {{"Id", "INTEGER", PrimaryKey},
                   {"MediaID", "BIGINT", Zero},
                   {"ProxyShotID", "BIGINT", Zero},
                   {"CreateDateAndTime", "DATETIME", Now},
                   {"Duration", "BIGINT", Zero},
                   {"OffsetInProxyShot", "BIGINT", Zero},
                   {"EditUnitVal", "INTEGER", Zero},
                   {"EditUnitScale", "INTEGER", Zero},
                   {"GlobalClipID", "NVARCHAR(260)", Empty},
                   {"GlobalShotID", "NVARCHAR(260)", Empty},
                   {"VideoCodec", "NVARCHAR(32)", Empty},
                   {"VideoBitrate", "INTEGER", Zero},
                   {"FrameRateVal", "INTEGER", Zero},
                   {"FrameRateScale", "INTEGER", Zero},
                   {"DropFrameFlag", "TINYINT", Zero},
                   {"Width", "INTEGER", Zero},
                   {"Height", "INTEGER", Zero},
                   {"AspectRatio", "NVARCHAR(16)", Empty},
                   {"ScanningMethod", "TINYINT", Empty},  // an empty-text default, as existing files have it
                   {"AudioCodec", "NVARCHAR(16)", Empty},
                   {"BitPerSample", "INTEGER", Zero},
                   {"SamplingRate", "INTEGER", Zero},
                   {"Channels", "TINYINT", Zero}},
                  "CONSTRAINT fk_MediaID FOREIGN KEY (MediaID)REFERENCES Media(Id) ON DELETE CASCADE"),
        Statement("Metadata",
                  {{"Id", "INTEGER", PrimaryKey},
                   {"ShotID", "BIGINT", Zero},
                   {"UserClipName", "NVARCHAR(260)", Empty},
                   {"Author", "NVARCHAR(64)", Empty},
                   {"DevManufacturer", "NVARCHAR(32)", Empty},
                   {"DevSerialNo", "NVARCHAR(32)", Empty},
                   {"DevModelName", "NVARCHAR(32)", Empty},
                   {"Memo", "NVARCHAR(260)", Empty},
                   {"Altitude", "NVARCHAR(16)", Empty},
                   {"Longitude", "NVARCHAR(16)", Empty},
                   {"Latitude", "NVARCHAR(16)", Empty},
                   {"LocationSource", "NVARCHAR(16)", Empty},
                   {"PlaceName", "NVARCHAR(160)", Empty}},
                  shotForeignKey),
        Statement("Clip",
                  {{"Id", "INTEGER", PrimaryKey},
                   {"ShotID", "BIGINT", Zero},
                   {"cIndex", "SMALLINT", Zero},
                   {"ClipName", "NVARCHAR(128)", Empty},
                   {"OffsetInShot", "BIGINT", Zero},
                   {"Duration", "BIGINT", Zero},
                   {"AssetPath", "NVARCHAR(260)", Empty},
                   {"AssetPathType", "TINYINT", Zero}},
                  shotForeignKey),
    };
    return statements;
}

// A single data table without foreign keys. ShotID is text here, unlike the BIGINT ShotID of the
// high-resolution tables, so the two columns do not hold the same kind of key.
const std::vector<std::string>& DownloaderStatements() {
    static const std::vector<std::string> statements = {
        ManagementStatement,
        Statement("Downloaddata", {{"Id", "INTEGER", PrimaryKey},
                                   {"ShotID", "NVARCHAR(260)", Empty},
                                   {"Name", "NVARCHAR(260)", Empty},
                                   {"GlobalClipID", "NVARCHAR(260)", Empty},
                                   {"CreateDateAndTime", "DATETIME", Now},
                                   {"Duration", "INTEGER", Zero},
                                   {"InTimeSec", "INTEGER", Zero},
                                   {"StartTime", "NVARCHAR(260)", Empty},
                                   {"EndTime", "NVARCHAR(260)", Empty},
                                   {"DownloadDirectoryPath", "NVARCHAR(260)", Empty},
                                   {"DLStatus", "INTEGER", Zero}}),
    };
    return statements;
}

}  // namespace

// The list order counts: the tables that others refer to come first.
HRESULT SequenceRepository::CreateTables(quenna::db::IDatabase* database) {
    return ExecuteInOrder(database, SequenceStatements());
}

// Answers codes 5 to 10. Any other code, such as 11 from the high-resolution repository, gives
// null rather than an error code, so the caller has to test the result.
quenna::ComPtr<IRepositoryData> SequenceRepository::CreateRecord(int32_t type) {
    switch (type) {
        // The case label and the record alias use the same constant, so GetType on the new record
        // returns the code that was asked for. A new record kind needs its interface, code, alias
        // and case together.
        case SequenceDataType: return quenna::MakeObject<SequenceData>();
        case SequenceVideoTrackDataType: return quenna::MakeObject<SequenceVideoTrackData>();
        case SequenceVideoItemDataType: return quenna::MakeObject<SequenceVideoItemData>();
        case SequenceAudioTrackDataType: return quenna::MakeObject<SequenceAudioTrackData>();
        case SequenceAudioItemDataType: return quenna::MakeObject<SequenceAudioItemData>();
        case RequestDataType: return quenna::MakeObject<RequestData>();
        default: return nullptr;
    }
}

HRESULT HiResRepository::CreateTables(quenna::db::IDatabase* database) {
    return ExecuteInOrder(database, HiResStatements());
}

// Answers codes 11 to 14 and gives null for the rest, including the sequence codes.
quenna::ComPtr<IRepositoryData> HiResRepository::CreateRecord(int32_t type) {
    switch (type) {
        case HiResMediaDataType: return quenna::MakeObject<HiResMediaData>();
        case HiResShotDataType: return quenna::MakeObject<HiResShotData>();
        case HiResMetadataType: return quenna::MakeObject<HiResMetadata>();
        case HiResClipDataType: return quenna::MakeObject<HiResClipData>();
        default: return nullptr;
    }
}

HRESULT DownloaderRepository::CreateTables(quenna::db::IDatabase* database) {
    return ExecuteInOrder(database, DownloaderStatements());
}

quenna::ComPtr<IRepositoryData> DownloaderRepository::CreateRecord(int32_t type) {
    // With one record kind, a comparison does the work of the switch: 15 passes, anything else
    // gives null.
    if (type != DownloadDataType) return nullptr;
    return quenna::MakeObject<DownloadData>();
}

}  // namespace Corvane::Model::Repository
