#pragma once

// The tables of the sequence, high-resolution and downloader repositories as
// SQLite keeps them: per table, one text per column ("name TYPE", then NOT
// NULL, DEFAULT, PRIMARY KEY [AUTOINCREMENT], UNIQUE as declared) and one per
// foreign key. Their CREATE texts separate names and types by tabs of no
// fixed count, so the layout, not the bytes, is what is checked.

#include <string>
#include <vector>

#include "model/CorvaneModel.h"

namespace corvane::test {

struct SecondaryTable {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> foreignKeys = {};
};

struct SecondaryRepository {
    const char* name;
    const GUID* classId;
    std::vector<SecondaryTable> tables;  // in the order they are created
    int32_t firstRecordType;
    int32_t lastRecordType;
};

inline const std::vector<SecondaryRepository>& SecondaryRepositories() {
    const std::string id = "Id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT";
    const std::string now = " DEFAULT DATETIME('now', 'localtime')";
    const SecondaryTable management{"Management", {"Name NVARCHAR(64) DEFAULT ''", "Version NVARCHAR(32) DEFAULT ''"}};
    const std::vector<std::string> trackColumns = {id, "SequenceID BIGINT DEFAULT 0", "cIndex SMALLINT DEFAULT 0"};
    const std::vector<std::string> itemColumns = {
        id,
        "TrackID BIGINT DEFAULT 0",
        "SourceName NVARCHAR(260) DEFAULT ''",
        "cIndex SMALLINT DEFAULT 0",
        "SequenceStartPosition BIGINT DEFAULT 0",
        "SequenceEndPosition BIGINT DEFAULT 0",
        "ClipInPosition BIGINT DEFAULT 0",
        "ClipOutPosition BIGINT DEFAULT 0",
        "TimeBaseVal INTEGER DEFAULT 0",
        "TimeBaseScale INTEGER DEFAULT 0",
        "ProxyType TINYINT DEFAULT 0",
        "ProxyID BIGINT DEFAULT 0",
        "RequestID BIGINT DEFAULT 0",
        "HiResID BIGINT DEFAULT 0",
        "HiResClipInPosition BIGINT DEFAULT 0",
        "HiResClipOutPosition BIGINT DEFAULT 0",
    };
    static const std::vector<SecondaryRepository> repositories = {
        {"sequence",
         &Corvane::Model::CLSID_SequenceRepository,
         {
             management,
             {"Sequence",
              {id, "Name NVARCHAR(260) NOT NULL UNIQUE", "Title NVARCHAR(128) NOT NULL",
               "TimeBaseVal INTEGER DEFAULT 0", "TimeBaseScale INTEGER DEFAULT 0", "Duration BIGINT DEFAULT 0",
               "ModifyDateAndTime DATETIME" + now, "AssetPath NVARCHAR(260) DEFAULT ''",
               "AssetPathType TINYINT DEFAULT 0"}},
             {"VideoTrack", trackColumns, {"FOREIGN KEY (SequenceID) REFERENCES Sequence(Id) ON DELETE CASCADE"}},
             {"VideoItem", itemColumns, {"FOREIGN KEY (TrackID) REFERENCES VideoTrack(Id) ON DELETE CASCADE"}},
             {"AudioTrack", trackColumns, {"FOREIGN KEY (SequenceID) REFERENCES Sequence(Id) ON DELETE CASCADE"}},
             {"AudioItem", itemColumns, {"FOREIGN KEY (TrackID) REFERENCES AudioTrack(Id) ON DELETE CASCADE"}},
             {"Request",
              {id, "SequenceID BIGINT DEFAULT 0", "PlayListID BIGINT DEFAULT 0", "State TINYINT DEFAULT 0",
               "StateMessage NVARCHAR(260) DEFAULT ''", "ProgressValue BIGINT DEFAULT 0",
               "ProgressScale BIGINT DEFAULT 0", "Error NVARCHAR(64) DEFAULT ''"}},
         },
         5,
         10},
        {"high-resolution",
         &Corvane::Model::CLSID_HiResRepository,
         {
             management,
             {"Media",
              {id, "Name NVARCHAR(260) DEFAULT ''", "DownloadDirectoryPath NVARCHAR(260) DEFAULT ''",
               "CreateDateAndTime DATETIME" + now, "PlayListFilePath NVARCHAR(260) DEFAULT ''"}},
             {"Shot",
              {id,
               "MediaID BIGINT DEFAULT 0",
               "ProxyShotID BIGINT DEFAULT 0",
               "CreateDateAndTime DATETIME" + now,
               "Duration BIGINT DEFAULT 0",
               "OffsetInProxyShot BIGINT DEFAULT 0",
               "EditUnitVal INTEGER DEFAULT 0",
               "EditUnitScale INTEGER DEFAULT 0",
               "GlobalClipID NVARCHAR(260) DEFAULT ''",
               "GlobalShotID NVARCHAR(260) DEFAULT ''",
               "VideoCodec NVARCHAR(32) DEFAULT ''",
               "VideoBitrate INTEGER DEFAULT 0",
               "FrameRateVal INTEGER DEFAULT 0",
               "FrameRateScale INTEGER DEFAULT 0",
               "DropFrameFlag TINYINT DEFAULT 0",
               "Width INTEGER DEFAULT 0",
               "Height INTEGER DEFAULT 0",
               "AspectRatio NVARCHAR(16) DEFAULT ''",
               "ScanningMethod TINYINT DEFAULT ''",  // an empty-text default, as the files have it
               "AudioCodec NVARCHAR(16) DEFAULT ''",
               "BitPerSample INTEGER DEFAULT 0",
               "SamplingRate INTEGER DEFAULT 0",
               "Channels TINYINT DEFAULT 0"},
              {"FOREIGN KEY (MediaID) REFERENCES Media(Id) ON DELETE CASCADE"}},
             {"Metadata",
              {id, "ShotID BIGINT DEFAULT 0", "UserClipName NVARCHAR(260) DEFAULT ''", "Author NVARCHAR(64) DEFAULT ''",
               "DevManufacturer NVARCHAR(32) DEFAULT ''", "DevSerialNo NVARCHAR(32) DEFAULT ''",
               "DevModelName NVARCHAR(32) DEFAULT ''", "Memo NVARCHAR(260) DEFAULT ''",
               "Altitude NVARCHAR(16) DEFAULT ''", "Longitude NVARCHAR(16) DEFAULT ''",
               "Latitude NVARCHAR(16) DEFAULT ''", "LocationSource NVARCHAR(16) DEFAULT ''",
               "PlaceName NVARCHAR(160) DEFAULT ''"},
              {"FOREIGN KEY (ShotID) REFERENCES Shot(Id) ON DELETE CASCADE"}},
             {"Clip",
              {id, "ShotID BIGINT DEFAULT 0", "cIndex SMALLINT DEFAULT 0", "ClipName NVARCHAR(128) DEFAULT ''",
               "OffsetInShot BIGINT DEFAULT 0", "Duration BIGINT DEFAULT 0", "AssetPath NVARCHAR(260) DEFAULT ''",
               "AssetPathType TINYINT DEFAULT 0"},
              {"FOREIGN KEY (ShotID) REFERENCES Shot(Id) ON DELETE CASCADE"}},
         },
         11,
         14},
        {"downloader",
         &Corvane::Model::CLSID_DownloaderRepository,
         {
             management,
             {"Downloaddata",
              {id, "ShotID NVARCHAR(260) DEFAULT ''", "Name NVARCHAR(260) DEFAULT ''",
               "GlobalClipID NVARCHAR(260) DEFAULT ''", "CreateDateAndTime DATETIME" + now,
               "Duration INTEGER DEFAULT 0", "InTimeSec INTEGER DEFAULT 0", "StartTime NVARCHAR(260) DEFAULT ''",
               "EndTime NVARCHAR(260) DEFAULT ''", "DownloadDirectoryPath NVARCHAR(260) DEFAULT ''",
               "DLStatus INTEGER DEFAULT 0"}},
         },
         15,
         15},
    };
    return repositories;
}

inline std::vector<std::string> TableNames(const SecondaryRepository& repository) {
    std::vector<std::string> names;
    for (const SecondaryTable& table : repository.tables) names.push_back(table.name);
    return names;
}

}  // namespace corvane::test
