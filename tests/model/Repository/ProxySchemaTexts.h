#pragma once

// The CREATE TABLE texts of the proxy database as files keep them in
// sqlite_master, byte for byte (\t is a tab).

namespace corvane::test {

inline constexpr const char* ProxyManagementText =
    "CREATE TABLE IF NOT EXISTS Management(Name NVARCHAR(64)\tDEFAULT '',Version NVARCHAR(32)\tDEFAULT '')";

inline constexpr const char* ProxyShotText =
    "CREATE TABLE IF NOT EXISTS Shot("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "Name NVARCHAR(260) NOT NULL UNIQUE,"
    "CreateDateAndTime DATETIME DEFAULT (DATETIME('now', 'localtime')),"
    "Duration BIGINT DEFAULT 0,"
    "Published TINYINT DEFAULT 0,"
    "EditUnitVal INTEGER DEFAULT 0,"
    "EditUnitScale INTEGER DEFAULT 0,"
    "GlobalClipID NVARCHAR(260) DEFAULT '',"
    "GlobalShotID NVARCHAR(260) DEFAULT '',"
    "Category NVARCHAR(32) DEFAULT '',"
    "Format NVARCHAR(8) DEFAULT '',"
    "VideoCodec NVARCHAR(32) DEFAULT '',"
    "VideoBitrate INTEGER DEFAULT 0,"
    "FrameRateVal INTEGER DEFAULT 0,"
    "FrameRateScale INTEGER DEFAULT 0,"
    "FrameRatePerFrame INTEGER DEFAULT 0,"
    "DropFrameFlag TINYINT DEFAULT 0,"
    "Width INTEGER DEFAULT 0,"
    "Height INTEGER DEFAULT 0,"
    "AspectRatio NVARCHAR(16) DEFAULT '',"
    "OnScreenTimecode TINYINT DEFAULT 0,"
    "AudioCodec NVARCHAR(16) DEFAULT '',"
    "AudioBitrate INTEGER DEFAULT 0,"
    "SamplingRate INTEGER DEFAULT 0,"
    "Channels TINYINT DEFAULT 0,"
    "Status TINYINT DEFAULT 0,"
    "AssetPath NVARCHAR(260) DEFAULT '',"
    "SuspendFlag TINYINT DEFAULT 0)";

inline constexpr const char* ProxyMetadataText =
    "CREATE TABLE IF NOT EXISTS Metadata("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "ShotID BIGINT DEFAULT 0,"
    "CreateDate NVARCHAR(32) DEFAULT '',"
    "Media NVARCHAR(64) DEFAULT '',"
    "Author NVARCHAR(64) DEFAULT '',"
    "ClipName NVARCHAR(260) DEFAULT '',"
    "UserClipName NVARCHAR(260) DEFAULT '',"
    "Duration NVARCHAR(16) DEFAULT '',"
    "StartTimeCode NVARCHAR(16) DEFAULT '',"
    "VideoCodec NVARCHAR(32) DEFAULT '',"
    "VideoFrameRateVal INTEGER DEFAULT 0,"
    "VideoFrameRateScale INTEGER DEFAULT 0,"
    "VideoScanningMethod TINYINT DEFAULT 0,"
    "VideoDropFrameFlag TINYINT DEFAULT 0,"
    "VideoAspectRatio NVARCHAR(32) DEFAULT '',"
    "AudioSamplingRate INTEGER DEFAULT 0,"
    "AudioBitPerSample INTEGER DEFAULT 0,"
    "AudioChannels TINYINT DEFAULT 0,"
    "DeviceManufacturer NVARCHAR(32) DEFAULT '',"
    "DeviceModelName NVARCHAR(32) DEFAULT '',"
    "DeviceSerialNumber NVARCHAR(64) DEFAULT '',"
    "ShotMark TINYINT DEFAULT 0,"
    "Creator NVARCHAR(64) DEFAULT '',"
    "Shooter NVARCHAR(64) DEFAULT '',"
    "PlaceName NVARCHAR(160) DEFAULT '',"
    "LocationLatitude NVARCHAR(16) DEFAULT '',"
    "LocationLongitude NVARCHAR(16) DEFAULT '',"
    "LocationAltitude NVARCHAR(16) DEFAULT '',"
    "LocationSource NVARCHAR(16) DEFAULT '',"
    "ProgramName NVARCHAR(260) DEFAULT '',"
    "SceneNumber NVARCHAR(16) DEFAULT '',"
    "TakeNumber NVARCHAR(16) DEFAULT '',"
    "StoryID NVARCHAR(260) DEFAULT '',"
    "Reporter NVARCHAR(64) DEFAULT '',"
    "Purpose NVARCHAR(260) DEFAULT '',"
    "Target NVARCHAR(260) DEFAULT '',"
    "ProxyFormat NVARCHAR(32) DEFAULT '',"
    "ProxyBitrate NVARCHAR(32) DEFAULT '',"
    "LinkSource NVARCHAR(260) DEFAULT '',"
    "Memo NVARCHAR(260) DEFAULT '',"
    "CONSTRAINT fk_ShotID FOREIGN KEY (ShotID)REFERENCES Shot(Id) ON DELETE CASCADE)";

inline constexpr const char* ProxyClipText =
    "CREATE TABLE IF NOT EXISTS Clip("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "ShotID BIGINT DEFAULT 0,"
    "Name NVARCHAR(260) NOT NULL UNIQUE,"
    "cIndex SMALLINT DEFAULT 0,"
    "ClipName NVARCHAR(128) DEFAULT '',"
    "GlobalClipID NVARCHAR(260) DEFAULT '',"
    "NextGlobalClipID NVARCHAR(260) DEFAULT '',"
    "OffsetInShot BIGINT DEFAULT 0,"
    "Duration BIGINT DEFAULT 0,"
    "Status TINYINT DEFAULT 0,"
    "ContentSize BIGINT DEFAULT 0,"
    "DownloadSize BIGINT DEFAULT 0,"
    "AssetPath NVARCHAR(260) DEFAULT '',"
    "CONSTRAINT fk_ShotID FOREIGN KEY (ShotID)REFERENCES Shot(Id) ON DELETE CASCADE)";

inline constexpr const char* ProxyDownloadShotText =
    "CREATE TABLE IF NOT EXISTS DownloadShot("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "ShotID BIGINT DEFAULT 0 UNIQUE,"
    "Name NVARCHAR(260) DEFAULT '',"
    "UploadDate NVARCHAR(32) DEFAULT '',"
    "CreateDateAndTime DATETIME DEFAULT (DATETIME('now', 'localtime')),"
    "Duration BIGINT DEFAULT 0,"
    "EditUnitVal INTEGER DEFAULT\t0,"
    "EditUnitScale INTEGER DEFAULT 0,"
    "GlobalClipID NVARCHAR(260) DEFAULT '',"
    "GlobalShotID NVARCHAR(260) DEFAULT '',"
    "Category NVARCHAR(32) DEFAULT '',"
    "Format NVARCHAR(8) DEFAULT '',"
    "VideoCodec NVARCHAR(32) DEFAULT '',"
    "VideoBitrate INTEGER DEFAULT 0,"
    "FrameRateVal INTEGER DEFAULT 0,"
    "FrameRateScale INTEGER DEFAULT 0,"
    "FrameRatePerFrame INTEGER DEFAULT 0,"
    "DropFrameFlag TINYINT DEFAULT 0,"
    "Width INTEGER DEFAULT 0,"
    "Height INTEGER DEFAULT 0,"
    "AspectRatio NVARCHAR(16) DEFAULT '',"
    "OnScreenTimecode TINYINT DEFAULT 0,"
    "AudioCodec NVARCHAR(16) DEFAULT '',"
    "AudioBitrate INTEGER DEFAULT 0,"
    "SamplingRate INTEGER DEFAULT 0,"
    "Channels TINYINT DEFAULT 0,"
    "Status TINYINT DEFAULT 0,"
    "TranscodeStatus TINYINT DEFAULT 0,"
    "AssetPath NVARCHAR(260) DEFAULT '',"
    "FileName NVARCHAR(260) DEFAULT '',"
    "TranscodeFileName NVARCHAR(260) DEFAULT '',"
    "TranscodeType TINYINT DEFAULT 0,"
    "SuspendFlag TINYINT DEFAULT 0)";

// Made after the indexes: files made before it gain it at open.
inline constexpr const char* ProxySettledShotText =
    "CREATE TABLE IF NOT EXISTS SettledShot("
    "Name NVARCHAR(260) PRIMARY KEY NOT NULL,"
    "ShotID BIGINT NOT NULL,"
    "EntryUpdated NVARCHAR(64) NOT NULL)";

// Made after SettledShot, the same way.
inline constexpr const char* ProxyDueStepText =
    "CREATE TABLE IF NOT EXISTS DueStep("
    "ShotID BIGINT PRIMARY KEY NOT NULL,"
    "EndedStep INTEGER NOT NULL)";

}  // namespace corvane::test
