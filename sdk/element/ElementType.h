#pragma once

// The type code of every element and list class, as GetElementType reports
// it: one name per class, the class name without "Element". Codes repeat
// (10, 22 and 55 stand for several classes) and some numbers are unused, so a
// code does not tell a class; callers that need the class ask QueryInterface.

#include <cstdint>

namespace Corvane::SDK {

enum class ElementType : int32_t {
    // Members and camcorders
    UserEntry = 1,
    UserEntryList = 2,
    UserVCard = 3,
    UserRole = 4,
    UserRoleList = 5,
    UserNoteItem = 6,
    UserNoteItemList = 7,
    UserDevice = 8,
    UserDeviceList = 9,
    DeviceEntry = 10,
    DeviceContent = 10,
    DeviceEntryList = 11,
    Equipment = 13,
    EquipStatus = 14,
    EquipmentDetail = 15,
    EquipStatusOnline = 16,
    EquipStatusSummary = 17,
    EquipStatusProperties = 18,
    EquipStatusStreaming = 19,
    EquipStatusStreamDevice = 20,
    EquipStatusFtp = 21,

    // Shots, clips and their Atom parts
    ShotEntry = 22,
    ShotNumber = 22,
    ShotEntryList = 23,
    EntryLink = 24,
    EntryLinkList = 25,
    User = 26,
    UserList = 27,
    EntryCategory = 28,
    ClipContent = 31,
    ClipEntry = 57,
    ClipEntryList = 58,
    ClipFiles = 59,
    FileEntry = 60,

    // The clip element tree
    Clip = 32,
    ClipVersion = 33,
    Relation = 34,
    Connection = 35,
    FrameRate = 37,
    Codec = 38,
    Audio = 39,
    AudioList = 40,
    Index = 41,
    Metadata = 42,
    Access = 43,
    Device = 44,
    Location = 46,
    News = 48,
    Memo = 49,
    MemoList = 50,
    Proxy = 53,
    ProxyVideo = 54,
    ProxyAudio = 55,
    ProxyAudioList = 56,
    Video = 55,
    Shoot = 55,
    Scenario = 55,
    Voice = 55,
    Thumbnail = 55,

    // Metadata presets and events
    MetadataEntry = 22,
    EntrySummary = 29,
    EntrySummaryStatus = 30,
    MetadataEntryList = 61,
    MetadataFeed = 63,
    MetadataFeedEntryList = 64,
    EntryContent = 65,
    EntryContentExpiration = 66,
    EntryContentClipMetadata = 67,
    ClipMetaAccess = 68,
    ClipMetaShoot = 69,
    ClipMetaShootLocation = 70,
    ClipMetaScenario = 71,
    ClipMetaNews = 72,
    ClipMetaMemoList = 73,
    ClipMetaMemo = 74,
    EventEntry = 75,
    EventEntryList = 76,
};

}  // namespace Corvane::SDK
