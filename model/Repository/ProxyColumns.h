/*
 * Turns four macro lists into compile-time descriptions of the database tables. Each list is
 * expanded twice here: into an enum of property ids and into an array of ColumnDescriptor. A
 * static_assert then checks the ids against the array positions, and one TableDescriptor per table
 * ties its array to the table name, record type and optional constraint. The list macros stay
 * defined past the end of the header, because the record interfaces expand them with an X of their
 * own, while the two helper macros are undefined right after use. Everything is constant, so there
 * is no initialisation order to respect.
 */
#pragma once

// The columns of the four data tables of the proxy database, each described
// once. A list entry X(id, Name, kind, read, "definition") gives:
//  - id: the column's position in the CREATE TABLE text, counted from 1; it
//    is the record's property id;
//  - Name: the column's name and the name of the record's GetName/SetName;
//  - kind: the property's value kind (ColumnKind);
//  - read: how a row reader takes the column from a query result (ColumnRead);
//  - definition: the column definition after the name, as it stands in the
//    CREATE TABLE text.
// The record interfaces, the record classes, their properties and the
// CREATE TABLE statements are all made from these lists.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "model/Repository/ColumnTypes.h"

// Adding a column in the middle renumbers all later ids and moves the later accessors of the
// record interface, so a new one disturbs least at the end. Id must be spelled INTEGER: in SQLite
// that exact type makes the primary key the row id and permits AUTOINCREMENT, which does not hand
// out the Id of a deleted row again. The default of CreateDateAndTime is in brackets because
// SQLite requires them around an expression, and 'localtime' makes it local time rather than UTC.
#define CORVANE_PROXY_SHOT_COLUMNS(X)                                                                   \
    X(1, Id, Int64, Int64, "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL")                                \
    X(2, Name, Text, Text, "NVARCHAR(260) NOT NULL UNIQUE")                                             \
    X(3, CreateDateAndTime, DateTime, DateTime, "DATETIME DEFAULT (DATETIME('now', 'localtime'))")      \
    X(4, Duration, Int64, Int64, "BIGINT DEFAULT 0")                                                    \
    X(5, Published, Bool, Int32, "TINYINT DEFAULT 0")                                                   \
    X(6, EditUnitVal, Int32, Int32, "INTEGER DEFAULT 0")                                                \
    X(7, EditUnitScale, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(8, GlobalClipID, Text, Text, "NVARCHAR(260) DEFAULT ''")                                          \
    X(9, GlobalShotID, Text, Text, "NVARCHAR(260) DEFAULT ''")                                          \
    X(10, Category, Text, Text, "NVARCHAR(32) DEFAULT ''")                                              \
    X(11, Format, Text, Text, "NVARCHAR(8) DEFAULT ''")                                                 \
    X(12, VideoCodec, Text, Text, "NVARCHAR(32) DEFAULT ''")                                            \
    X(13, VideoBitrate, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(14, FrameRateVal, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(15, FrameRateScale, Int32, Int32, "INTEGER DEFAULT 0")                                            \
    X(16, FrameRatePerFrame, Int32, Int32, "INTEGER DEFAULT 0")                                         \
    X(17, DropFrameFlag, Bool, Int32, "TINYINT DEFAULT 0")                                              \
    X(18, Width, Int32, Int32, "INTEGER DEFAULT 0")                                                     \
    X(19, Height, Int32, Int32, "INTEGER DEFAULT 0")                                                    \
    X(20, AspectRatio, Text, Text, "NVARCHAR(16) DEFAULT ''")                                           \
    X(21, OnScreenTimecode, Bool, Int32, "TINYINT DEFAULT 0")                                           \
    X(22, AudioCodec, Text, Text, "NVARCHAR(16) DEFAULT ''")                                            \
    X(23, AudioBitrate, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(24, SamplingRate, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(25, Channels, Int32, Int32, "TINYINT DEFAULT 0")                                                  \
    X(26, Status, ShotStatus, Int32, "TINYINT DEFAULT 0")                                               \
    X(27, AssetPath, Text, Text, "NVARCHAR(260) DEFAULT ''")                                            \
    X(28, SuspendFlag, Bool, Int32, "TINYINT DEFAULT 0")

// ShotID has no UNIQUE here, so the schema itself would accept several rows for one shot. Duration
// is text, unlike the 64-bit Duration of the other three tables. ShotMark is the one flag read as
// a bool; the others in these lists are read as integers. SceneNumber and TakeNumber are unsigned
// in the record but sit in text columns, which is why they are read as UnsignedText.
#define CORVANE_PROXY_METADATA_COLUMNS(X)                                                               \
    X(1, Id, Int64, Int64, "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL")                                \
    X(2, ShotID, Int64, Int64, "BIGINT DEFAULT 0")                                                      \
    X(3, CreateDate, Text, Text, "NVARCHAR(32) DEFAULT ''")                                             \
    X(4, Media, Text, Text, "NVARCHAR(64) DEFAULT ''")                                                  \
    X(5, Author, Text, Text, "NVARCHAR(64) DEFAULT ''")                                                 \
    X(6, ClipName, Text, Text, "NVARCHAR(260) DEFAULT ''")                                              \
    X(7, UserClipName, Text, Text, "NVARCHAR(260) DEFAULT ''")                                          \
    X(8, Duration, Text, Text, "NVARCHAR(16) DEFAULT ''")                                               \
    X(9, StartTimeCode, Text, Text, "NVARCHAR(16) DEFAULT ''")                                          \
    X(10, VideoCodec, Text, Text, "NVARCHAR(32) DEFAULT ''")                                            \
    X(11, VideoFrameRateVal, Int32, Int32, "INTEGER DEFAULT 0")                                         \
    X(12, VideoFrameRateScale, Int32, Int32, "INTEGER DEFAULT 0")                                       \
    X(13, VideoScanningMethod, Int32, Int32, "TINYINT DEFAULT 0")                                       \
    X(14, VideoDropFrameFlag, Bool, Int32, "TINYINT DEFAULT 0")                                         \
    X(15, VideoAspectRatio, Text, Text, "NVARCHAR(32) DEFAULT ''")                                      \
    X(16, AudioSamplingRate, Int32, Int32, "INTEGER DEFAULT 0")                                         \
    X(17, AudioBitPerSample, Int32, Int32, "INTEGER DEFAULT 0")                                         \
    X(18, AudioChannels, Int32, Int32, "TINYINT DEFAULT 0")                                             \
    X(19, DeviceManufacturer, Text, Text, "NVARCHAR(32) DEFAULT ''")                                    \
    X(20, DeviceModelName, Text, Text, "NVARCHAR(32) DEFAULT ''")                                       \
    X(21, DeviceSerialNumber, Text, Text, "NVARCHAR(64) DEFAULT ''")                                    \
    X(22, ShotMark, Bool, Bool, "TINYINT DEFAULT 0")                                                    \
    X(23, Creator, Text, Text, "NVARCHAR(64) DEFAULT ''")                                               \
    X(24, Shooter, Text, Text, "NVARCHAR(64) DEFAULT ''")                                               \
    X(25, PlaceName, Text, Text, "NVARCHAR(160) DEFAULT ''")                                            \
    X(26, LocationLatitude, Text, Text, "NVARCHAR(16) DEFAULT ''")                                      \
    X(27, LocationLongitude, Text, Text, "NVARCHAR(16) DEFAULT ''")                                     \
    X(28, LocationAltitude, Text, Text, "NVARCHAR(16) DEFAULT ''")                                      \
    X(29, LocationSource, Text, Text, "NVARCHAR(16) DEFAULT ''")                                        \
    X(30, ProgramName, Text, Text, "NVARCHAR(260) DEFAULT ''")                                          \
    X(31, SceneNumber, UInt32, UnsignedText, "NVARCHAR(16) DEFAULT ''")                                 \
    X(32, TakeNumber, UInt32, UnsignedText, "NVARCHAR(16) DEFAULT ''")                                  \
    X(33, StoryID, Text, Text, "NVARCHAR(260) DEFAULT ''")                                              \
    X(34, Reporter, Text, Text, "NVARCHAR(64) DEFAULT ''")                                              \
    X(35, Purpose, Text, Text, "NVARCHAR(260) DEFAULT ''")                                              \
    X(36, Target, Text, Text, "NVARCHAR(260) DEFAULT ''")                                               \
    X(37, ProxyFormat, Text, Text, "NVARCHAR(32) DEFAULT ''")                                           \
    X(38, ProxyBitrate, Text, Text, "NVARCHAR(32) DEFAULT ''")                                          \
    X(39, LinkSource, Text, Text, "NVARCHAR(260) DEFAULT ''")                                           \
    X(40, Memo, Text, Text, "NVARCHAR(260) DEFAULT ''")

// Name is unique over the whole table, not per shot, so two shots cannot each have a clip row of
// the same Name. cIndex, by which a shot's clips are sorted, has no such constraint: the schema
// does not stop two clips of one shot from sharing a position. OffsetInShot, Duration and the two
// sizes are 64-bit in the record as well as in the table.
#define CORVANE_PROXY_CLIP_COLUMNS(X)                                                                   \
    X(1, Id, Int64, Int64, "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL")                                \
    X(2, ShotID, Int64, Int64, "BIGINT DEFAULT 0")                                                      \
    X(3, Name, Text, Text, "NVARCHAR(260) NOT NULL UNIQUE")                                             \
    X(4, cIndex, Int32, Int32, "SMALLINT DEFAULT 0")                                                    \
    X(5, ClipName, Text, Text, "NVARCHAR(128) DEFAULT ''")                                              \
    X(6, GlobalClipID, Text, Text, "NVARCHAR(260) DEFAULT ''")                                          \
    X(7, NextGlobalClipID, Text, Text, "NVARCHAR(260) DEFAULT ''")                                      \
    X(8, OffsetInShot, Int64, Int64, "BIGINT DEFAULT 0")                                                \
    X(9, Duration, Int64, Int64, "BIGINT DEFAULT 0")                                                    \
    X(10, Status, ClipStatus, Int32, "TINYINT DEFAULT 0")                                               \
    X(11, ContentSize, Int64, Int64, "BIGINT DEFAULT 0")                                                \
    X(12, DownloadSize, Int64, Int64, "BIGINT DEFAULT 0")                                               \
    X(13, AssetPath, Text, Text, "NVARCHAR(260) DEFAULT ''")

// EditUnitVal has a tab before its default value: existing files carry the
// statement that way.
#define CORVANE_PROXY_DOWNLOAD_SHOT_COLUMNS(X)                                                          \
    X(1, Id, Int64, Int64, "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL")                                \
    X(2, ShotID, Int64, Int64, "BIGINT DEFAULT 0 UNIQUE")                                               \
    X(3, Name, Text, Text, "NVARCHAR(260) DEFAULT ''")                                                  \
    X(4, UploadDate, Text, Text, "NVARCHAR(32) DEFAULT ''")                                             \
    X(5, CreateDateAndTime, DateTime, DateTime, "DATETIME DEFAULT (DATETIME('now', 'localtime'))")      \
    X(6, Duration, Int64, Int64, "BIGINT DEFAULT 0")                                                    \
    X(7, EditUnitVal, Int32, Int32, "INTEGER DEFAULT\t0")                                               \
    X(8, EditUnitScale, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(9, GlobalClipID, Text, Text, "NVARCHAR(260) DEFAULT ''")                                          \
    X(10, GlobalShotID, Text, Text, "NVARCHAR(260) DEFAULT ''")                                         \
    X(11, Category, Text, Text, "NVARCHAR(32) DEFAULT ''")                                              \
    X(12, Format, Text, Text, "NVARCHAR(8) DEFAULT ''")                                                 \
    X(13, VideoCodec, Text, Text, "NVARCHAR(32) DEFAULT ''")                                            \
    X(14, VideoBitrate, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(15, FrameRateVal, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(16, FrameRateScale, Int32, Int32, "INTEGER DEFAULT 0")                                            \
    X(17, FrameRatePerFrame, Int32, Int32, "INTEGER DEFAULT 0")                                         \
    X(18, DropFrameFlag, Bool, Int32, "TINYINT DEFAULT 0")                                              \
    X(19, Width, Int32, Int32, "INTEGER DEFAULT 0")                                                     \
    X(20, Height, Int32, Int32, "INTEGER DEFAULT 0")                                                    \
    X(21, AspectRatio, Text, Text, "NVARCHAR(16) DEFAULT ''")                                           \
    X(22, OnScreenTimecode, Bool, Int32, "TINYINT DEFAULT 0")                                           \
    X(23, AudioCodec, Text, Text, "NVARCHAR(16) DEFAULT ''")                                            \
    X(24, AudioBitrate, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(25, SamplingRate, Int32, Int32, "INTEGER DEFAULT 0")                                              \
    X(26, Channels, Int32, Int32, "TINYINT DEFAULT 0")                                                  \
    X(27, Status, ShotStatus, Int32, "TINYINT DEFAULT 0")                                               \
    X(28, TranscodeStatus, TranscodeStatus, Int32, "TINYINT DEFAULT 0")                                 \
    X(29, AssetPath, Text, Text, "NVARCHAR(260) DEFAULT ''")                                            \
    X(30, FileName, Text, Text, "NVARCHAR(260) DEFAULT ''")                                             \
    X(31, TranscodeFileName, Text, Text, "NVARCHAR(260) DEFAULT ''")                                    \
    X(32, TranscodeType, Int32, Int32, "TINYINT DEFAULT 0")                                             \
    X(33, SuspendFlag, Bool, Int32, "TINYINT DEFAULT 0")

namespace Corvane::Model::Repository {

// Record type codes of the proxy repository.
constexpr int32_t ProxyShotType = 1;
// DeleteShot selects its table by these same four numbers, so a code cannot be renumbered here
// alone.
constexpr int32_t ProxyMetadataType = 2;
constexpr int32_t ProxyClipType = 3;
// With this type DeleteShot expects the row's own Id, whereas the getters and updates of download
// shots take a ShotID. The two numbers are independent of each other.
constexpr int32_t ProxyDownloadShotType = 4;

// Property ids by column name: ShotColumn::Status is 26.
#define CORVANE_COLUMN_ID(id, name, kind, read, definition) name = id,
// An unscoped enum inside a struct converts to int32_t without a cast, so its names can go
// straight into a property id list, while the struct keeps equal names apart: Status is 26 here,
// 10 in ClipColumn and 27 in DownloadShotColumn.
struct ShotColumn {
    enum : int32_t { CORVANE_PROXY_SHOT_COLUMNS(CORVANE_COLUMN_ID) };
};
// The compiler does not notice an id used with the wrong table, since all of them convert to
// int32_t: Duration is 8 here, but 8 in the Shot table is GlobalClipID.
struct MetadataColumn {
    enum : int32_t { CORVANE_PROXY_METADATA_COLUMNS(CORVANE_COLUMN_ID) };
};
// The enumerator, the SQL column and the accessors come from one token, so the lower-case cIndex
// appears here as ClipColumn::cIndex and in the record as GetcIndex and SetcIndex.
struct ClipColumn {
    enum : int32_t { CORVANE_PROXY_CLIP_COLUMNS(CORVANE_COLUMN_ID) };
};
// Many names recur from ShotColumn with other ids, because ShotID and further columns come in
// between: Name is 3 instead of 2, AssetPath 29 instead of 27. An id list made for a shot
// therefore cannot be reused for its download record.
struct DownloadShotColumn {
    enum : int32_t { CORVANE_PROXY_DOWNLOAD_SHOT_COLUMNS(CORVANE_COLUMN_ID) };
};
#undef CORVANE_COLUMN_ID

// Both strings point to literals, which last as long as the program, so a descriptor can be copied
// freely and owns nothing.
struct ColumnDescriptor {
    // One more than the array index: property id 4 is found at columns[3]. An id below 1 or above
    // the table's columnCount has no descriptor and must be turned away before indexing.
    int32_t id;
    const char* name;
    // Decides the C++ type of the property through ColumnValue, independently of how the database
    // delivers the value.
    ColumnKind kind;
    // May differ from kind: DropFrameFlag has kind Bool but read Int32, so a row reader receives a
    // number and has to convert it before setting the property.
    ColumnRead read;
    // The whole column definition, name included, as the CREATE TABLE text has it.
    const char* definition;
};

// Lets one piece of code serve all the tables by walking a description. It borrows the column
// array, which must outlive it; the arrays below have static storage.
struct TableDescriptor {
    const char* name;
    int32_t recordType;
    // A bare pointer without a length, so it and columnCount must come from the same array.
    const ColumnDescriptor* columns;
    size_t columnCount;
    // Written after the last column definition; null when there is none.
    const char* constraint;
};

namespace detail {

// The # operator makes text of the name and adjacent literals are joined: entry 4 of the shot list
// becomes {4, "Duration", ColumnKind::Int64, ColumnRead::Int64, "Duration BIGINT DEFAULT 0"}. The
// comma at the end separates the elements, as the lists put nothing between their entries.
#define CORVANE_COLUMN_DESCRIPTOR(id, name, kind, read, definition) \
    {id, #name, ColumnKind::kind, ColumnRead::read, #name " " definition},
// Being inline, each of these arrays is one object in the whole program, so the table descriptors
// hold the same address in every source file that includes this header.
inline constexpr ColumnDescriptor ShotColumns[] = {CORVANE_PROXY_SHOT_COLUMNS(CORVANE_COLUMN_DESCRIPTOR)};
inline constexpr ColumnDescriptor MetadataColumns[] = {CORVANE_PROXY_METADATA_COLUMNS(CORVANE_COLUMN_DESCRIPTOR)};
inline constexpr ColumnDescriptor ClipColumns[] = {CORVANE_PROXY_CLIP_COLUMNS(CORVANE_COLUMN_DESCRIPTOR)};
inline constexpr ColumnDescriptor DownloadShotColumns[] = {
    CORVANE_PROXY_DOWNLOAD_SHOT_COLUMNS(CORVANE_COLUMN_DESCRIPTOR)};
#undef CORVANE_COLUMN_DESCRIPTOR

// Property ids are positions: the lists must number their columns 1, 2, 3, ...
template <size_t Count>
constexpr bool NumberedInOrder(const ColumnDescriptor (&columns)[Count]) {
    // Count is deduced from the array reference, so the loop covers the whole list and no separate
    // length has to be kept in step.
    for (size_t i = 0; i < Count; ++i) {
        // The first mismatch settles it: with ids 1, 2, 4 the pass for i = 2 expects 3, finds 4
        // and returns false.
        if (columns[i].id != static_cast<int32_t>(i + 1)) return false;
    }
    return true;
}
// Stops the build on a skipped, repeated or swapped id, which would otherwise make a property id
// reach a neighbouring column at run time. It looks at the numbers alone: two entries that trade
// names while the numbers stay in order still pass, yet the meaning of both ids has changed.
static_assert(NumberedInOrder(ShotColumns) && NumberedInOrder(MetadataColumns) && NumberedInOrder(ClipColumns) &&
                  NumberedInOrder(DownloadShotColumns),
              "column ids must count from 1 in list order");

constexpr const char* ShotForeignKey = "CONSTRAINT fk_ShotID FOREIGN KEY (ShotID)REFERENCES Shot(Id) ON DELETE CASCADE";

}  // namespace detail

// The table the foreign keys refer to; it depends on no other table and so has no constraint.
inline constexpr TableDescriptor ShotTable = {"Shot", ProxyShotType, detail::ShotColumns,
                                              std::size(detail::ShotColumns), nullptr};
// Several metadata columns share names with Shot columns but differ in type, so a descriptor has
// to be looked up in the table it belongs to.
inline constexpr TableDescriptor MetadataTable = {"Metadata", ProxyMetadataType, detail::MetadataColumns,
                                                  std::size(detail::MetadataColumns), detail::ShotForeignKey};
inline constexpr TableDescriptor ClipTable = {"Clip", ProxyClipType, detail::ClipColumns,
                                              std::size(detail::ClipColumns), detail::ShotForeignKey};
// Without the foreign key, deleting a Shot row leaves its download record in place, and that row
// has to be deleted by itself. ShotID is UNIQUE instead, which limits a shot to one download
// record and lets ShotID serve as the key for finding it.
inline constexpr TableDescriptor DownloadShotTable = {"DownloadShot", ProxyDownloadShotType,
                                                      detail::DownloadShotColumns,
                                                      std::size(detail::DownloadShotColumns), nullptr};

}  // namespace Corvane::Model::Repository
