/*
 * Maps queue event numbers and stored repository enums onto the one ShotStatus that the view
 * shows, and tests a creation date against the auto-download range. The functions keep no state,
 * so they can be called in any order. Download and combine events go through one shared table;
 * transcode events reuse the mapping of the stored transcode state. The date functions turn
 * calendar fields into a time_t and compare those.
 */
#include "app/core/ShotStatusRules.h"

#include <ctime>

namespace Corvane {
namespace {

using StoredStatus = Model::Repository::ShotStatus;
using StoredTranscode = Model::Repository::TranscodeStatus;

// Download and combine events differ only in the running and done states.
ShotStatus StatusOfQueueEvent(int32_t status, ShotStatus running, ShotStatus done) {
    // Requesting (1) and requested (2) look the same to the view, and a cancelled event (5) shows
    // as Suspended.
    switch (status) {
        case 1:
        case 2:
            return ShotStatus::Requested;
        case 3:
            return running;
        case 4:
            return done;
        case 5:
            return ShotStatus::Suspended;
        case 6:
            return ShotStatus::Error;
        default:
            return ShotStatus::None;
    }
}

// The caller picks the answer for a value without a case of its own, so a new enumerator ends up
// there until it gets one.
ShotStatus StatusOfStoredTranscode(StoredTranscode transcode, ShotStatus otherwise) {
    switch (transcode) {
        case StoredTranscode::Requested:
            return ShotStatus::TranscodeRequested;
        case StoredTranscode::Transcoding:
            return ShotStatus::Transcoding;
        case StoredTranscode::Transcoded:
            return ShotStatus::Transcoded;
        default:
            return otherwise;
    }
}

std::time_t CalendarTime(const Model::DateTimeOffset& value) {
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    fields.tm_year = value.year - 1900;
    fields.tm_mon = value.month - 1;
    fields.tm_mday = value.day;
    fields.tm_hour = value.hour;
    fields.tm_min = value.minute;
    fields.tm_sec = value.second;
    // UTC arithmetic: the same fields without any daylight-saving shift.
    return timegm(&fields);
}

}  // namespace

ShotStatus StatusOfDownloadEvent(int32_t status) {
    return StatusOfQueueEvent(status, ShotStatus::Downloading, ShotStatus::Downloaded);
}

ShotStatus StatusOfCombineEvent(int32_t status) {
    return StatusOfQueueEvent(status, ShotStatus::Combining, ShotStatus::Combined);
}

ShotStatus StatusOfTranscodeEvent(int32_t status) {
    // The event number is used directly as the stored enum's value, so the StoredTranscode
    // enumerators must keep the numbers of the events.
    return StatusOfStoredTranscode(static_cast<StoredTranscode>(status), ShotStatus::None);
}

ShotStatus StatusOfStoredCloudShot(StoredStatus stored, bool suspended, bool downloadManagerRunning,
                                   int64_t downloadedBytes) {
    ShotStatus status = ShotStatus::None;
    switch (stored) {
        case StoredStatus::Requested:
            status = ShotStatus::Requested;
            break;
        case StoredStatus::Downloading:
            status = ShotStatus::Downloading;
            break;
        case StoredStatus::Downloaded:
            status = ShotStatus::Downloaded;
            break;
        case StoredStatus::Error:
            status = ShotStatus::Error;
            break;
        default:
            break;
    }
    // The suspend flag outranks every stored state but Downloaded: a suspended shot with a stored
    // Error shows Suspended, while a finished one stays Downloaded.
    if (status != ShotStatus::Downloaded && suspended) return ShotStatus::Suspended;
    // With the manager stopped, a stored Requested gives None at 0 bytes and Downloading at 500
    // bytes. A stored Error survives only at 0 bytes, because the byte test comes first.
    if (!downloadManagerRunning && status != ShotStatus::Downloaded) {
        // Nothing is under way: bytes on disk mean partly downloaded.
        if (downloadedBytes > 0) return ShotStatus::Downloading;
        if (status != ShotStatus::Error) return ShotStatus::None;
    }
    return status;
}

ShotStatus StatusOfDownloadedShot(StoredStatus combine, StoredTranscode transcode) {
    switch (combine) {
        case StoredStatus::Combined:
            // A combined shot shows Combined once transcoded too; transcodeStatus tells the rest.
            if (transcode == StoredTranscode::Requested) return ShotStatus::TranscodeRequested;
            if (transcode == StoredTranscode::Transcoding) return ShotStatus::Transcoding;
            return ShotStatus::Combined;
        case StoredStatus::Requested:
            return ShotStatus::Requested;
        case StoredStatus::Combining:
            return ShotStatus::Combining;
        default:
            // The transcode state counts only when the combine state has no case above; a combine
            // Error with a finished transcode therefore shows Transcoded.
            return StatusOfStoredTranscode(transcode, ShotStatus::None);
    }
}

ShotStatus StatusOfNewlyDownloadedShot(StoredStatus combine) {
    switch (combine) {
        case StoredStatus::Combining:
            return ShotStatus::Combining;
        case StoredStatus::Combined:
            return ShotStatus::Combined;
        default:
            return ShotStatus::None;
    }
}

bool IsValidDate(const Model::DateTimeOffset& value) {
    return value.year >= 1 && value.month >= 1 && value.month <= 12 && value.day >= 1 && value.day <= 31 &&
           value.hour < 24 && value.minute < 60 && value.second < 60 && value.offsetMinutes >= 0;
}

int CompareDateTimes(const Model::DateTimeOffset& a, const Model::DateTimeOffset& b) {
    const std::time_t first = CalendarTime(a);
    const std::time_t second = CalendarTime(b);
    // Compared rather than subtracted, since a time_t difference may not fit the int result.
    return first < second ? -1 : (first > second ? 1 : 0);
}

bool IsInAutoDownloadRange(const Model::DateTimeOffset& created, const Model::DateTimeOffset& start,
                           const Model::DateTimeOffset& end) {
    if (IsValidDate(start) && CompareDateTimes(created, start) < 0) return false;
    if (IsValidDate(end)) {
        // The end day counts in full, whatever time of day the bound carries: with an end of 10
        // May 08:00, a shot created on 10 May at 22:15 is inside and one created on 11 May at
        // 00:00:00 is outside.
        Model::DateTimeOffset lastSecond = end;
        lastSecond.hour = 23;
        lastSecond.minute = 59;
        lastSecond.second = 59;
        if (CompareDateTimes(created, lastSecond) > 0) return false;
    }
    return true;
}

}  // namespace Corvane
