#pragma once

// The value records that carry shots from the application controller to the
// view. They are copied by value between threads and have no behaviour.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "model/Repository/DateTimeOffset.h"

namespace Corvane {

// The view-side state of a shot. Both tables use it: the status monitor
// (cloud shots) uses 0-3, 9 and 10, the download monitor 0, 1 and 4-10.
// Distinct from the status numbers the repository stores.
enum class ShotStatus : int32_t {
    None = 0,
    Requested = 1,  // download requested or queued; in the download monitor: combine requested
    Downloading = 2,
    Downloaded = 3,
    Combining = 4,
    Combined = 5,
    TranscodeRequested = 6,
    Transcoding = 7,
    Transcoded = 8,
    Suspended = 9,  // download suspended or cancelled; combine cancelled
    Error = 10,
};

// The fields of ShotMetadata, each with the Metadata column that fills it:
// X(field, type, column). The record and its reader are made from this list.
#define CORVANE_SHOT_METADATA_FIELDS(X)                    \
    X(createDate, std::string, CreateDate)                 \
    X(media, std::string, Media)                           \
    X(author, std::string, Author)                         \
    X(clipName, std::string, ClipName)                     \
    X(userClipName, std::string, UserClipName)             \
    X(duration, std::string, Duration)                     \
    X(startTC, std::string, StartTimeCode)                 \
    X(videoCodec, std::string, VideoCodec)                 \
    X(frameRateNumerator, uint32_t, VideoFrameRateVal)     \
    X(frameRateDenominator, int32_t, VideoFrameRateScale)  \
    X(scanningMethod, int32_t, VideoScanningMethod)        \
    X(isDropFrame, bool, VideoDropFrameFlag)               \
    X(aspectRatio, std::string, VideoAspectRatio)          \
    X(audioSamplingRate, int32_t, AudioSamplingRate)       \
    X(audioBitPerSample, int32_t, AudioBitPerSample)       \
    X(audioChannels, int32_t, AudioChannels)               \
    X(deviceManufacturer, std::string, DeviceManufacturer) \
    X(deviceModelName, std::string, DeviceModelName)       \
    X(deviceSerialNumber, std::string, DeviceSerialNumber) \
    X(isShotMark, bool, ShotMark)                          \
    X(creator, std::string, Creator)                       \
    X(shooter, std::string, Shooter)                       \
    X(place, std::string, PlaceName)                       \
    X(latitude, std::string, LocationLatitude)             \
    X(longitude, std::string, LocationLongitude)           \
    X(altitude, std::string, LocationAltitude)             \
    X(locationSource, std::string, LocationSource)         \
    X(programName, std::string, ProgramName)               \
    X(sceneNum, int32_t, SceneNumber)                      \
    X(takeNum, int32_t, TakeNumber)                        \
    X(reporter, std::string, Reporter)                     \
    X(purpose, std::string, Purpose)                       \
    X(target, std::string, Target)                         \
    X(proxyFormat, std::string, ProxyFormat)               \
    X(proxyBitRate, std::string, ProxyBitrate)             \
    X(streamURL, std::string, LinkSource)                  \
    X(memo, std::string, Memo)

// The clip metadata shown for a shot (scanningMethod: 0 progressive, 1 interlaced).
struct ShotMetadata {
#define CORVANE_SHOT_METADATA_MEMBER(field, type, column) type field{};
    CORVANE_SHOT_METADATA_FIELDS(CORVANE_SHOT_METADATA_MEMBER)
#undef CORVANE_SHOT_METADATA_MEMBER
};

// The fields the clip metadata dialog edits, each the ShotMetadata field of
// the same name (target is the service's "Object").
#define CORVANE_SHOT_METADATA_UPDATE_FIELDS(X) \
    X(userClipName, std::string)               \
    X(creator, std::string)                    \
    X(shooter, std::string)                    \
    X(place, std::string)                      \
    X(latitude, std::string)                   \
    X(longitude, std::string)                  \
    X(altitude, std::string)                   \
    X(programName, std::string)                \
    X(sceneNum, int32_t)                       \
    X(takeNum, int32_t)                        \
    X(reporter, std::string)                   \
    X(purpose, std::string)                    \
    X(target, std::string)

struct ShotMetadataUpdateInfo {
#define CORVANE_SHOT_METADATA_UPDATE_MEMBER(field, type) type field{};
    CORVANE_SHOT_METADATA_UPDATE_FIELDS(CORVANE_SHOT_METADATA_UPDATE_MEMBER)
#undef CORVANE_SHOT_METADATA_UPDATE_MEMBER
};

#define CORVANE_SHOT_METADATA_UPDATE_SAME_TYPE(field, type)            \
    static_assert(std::is_same_v<decltype(ShotMetadata::field), type>, \
                  "an edited field has the type of its ShotMetadata field");
CORVANE_SHOT_METADATA_UPDATE_FIELDS(CORVANE_SHOT_METADATA_UPDATE_SAME_TYPE)
#undef CORVANE_SHOT_METADATA_UPDATE_SAME_TYPE

// One row of either shot table.
struct ShotInfo {
    // The repository's id of the shot; -1 for a cloud shot the repository
    // does not hold, -999 for the panels' placeholder row.
    int64_t shotID = 0;
    int32_t shotNum = 0;
    ShotStatus status = ShotStatus::None;
    bool combineStatus = false;    // the combined file exists
    bool transcodeStatus = false;  // the transcoded output exists
    bool isPublished = false;
    int32_t totalClips = 0;
    int32_t downloadedClips = 0;
    float progress = 0.0f;   // 0.0 to 1.0; negative: no progress shown
    int32_t speed = 0;       // as the download service reports it
    int32_t remainTime = 0;  // seconds
    std::string globalClipID;
    std::string combinedFilePath;
    std::string thumbnailPath;
    std::string folderPath;
    ShotMetadata metadata;
    std::string uploadDate;
    std::vector<std::string> clipFilePaths;  // downloaded clip files present on disk, in clip order
};

// What a panel asks the controller to list.
struct ShotListRequest {
    int32_t page = 0;
    bool isStartDateEnabled = false;
    Model::DateTimeOffset startDate;
    bool isEndDateEnabled = false;
    Model::DateTimeOffset endDate;
    std::string user;       // empty: all
    std::string media;      // empty: all
    int32_t sortKey = 0;    // 1 upload date, 2 start timecode, 3 duration, 4 user clip name
    int32_t sortOrder = 0;  // 1 ascending, 2 descending
};

// Copies every edited field into the full metadata.
inline void ApplyMetadataUpdate(const ShotMetadataUpdateInfo& update, ShotMetadata& metadata) {
#define CORVANE_SHOT_METADATA_UPDATE_COPY(field, type) metadata.field = update.field;
    CORVANE_SHOT_METADATA_UPDATE_FIELDS(CORVANE_SHOT_METADATA_UPDATE_COPY)
#undef CORVANE_SHOT_METADATA_UPDATE_COPY
}

}  // namespace Corvane
