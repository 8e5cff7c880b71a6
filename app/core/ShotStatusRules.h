#pragma once

// How the controller turns service events and stored repository state into
// the view's ShotStatus, and which cloud shots the auto download covers.

#include <cstdint>

#include "app/core/ShotRecords.h"
#include "model/Repository/ColumnTypes.h"
#include "model/Repository/DateTimeOffset.h"

namespace Corvane {

// Status events of the services. Download and combine events share their
// numbers (0 unknown, 1 requesting, 2 requested, 3 downloading or combining,
// 4 downloaded or combined, 5 cancelled, 6 error); transcode events are
// 1 requested, 2 transcoding, 3 transcoded. Unknown numbers give None.
// A Combined or Transcoded status also means that the output exists.
ShotStatus StatusOfDownloadEvent(int32_t status);
ShotStatus StatusOfCombineEvent(int32_t status);
ShotStatus StatusOfTranscodeEvent(int32_t status);

// A cloud shot that the repository holds and whose downloaded clip files are
// all present, from its stored download status, its suspend flag, whether
// the download manager runs and how many bytes its clips have. When the
// answer is None and the manager runs, the controller asks the manager's
// queue whether the shot is requested.
ShotStatus StatusOfStoredCloudShot(Model::Repository::ShotStatus stored, bool suspended, bool downloadManagerRunning,
                                   int64_t downloadedBytes);

// A row of the downloaded-shot list whose clip files are all present, from
// the stored combine and transcode state.
ShotStatus StatusOfDownloadedShot(Model::Repository::ShotStatus combine, Model::Repository::TranscodeStatus transcode);

// The row added when a download completes, from the stored combine state
// (a combined file that has gone missing is the caller's Error).
ShotStatus StatusOfNewlyDownloadedShot(Model::Repository::ShotStatus combine);

// Year at least 1, month 1-12, day 1-31, hour, minute and second within the
// day, offset not negative. All zero (no date) is not valid.
bool IsValidDate(const Model::DateTimeOffset& value);

// -1, 0 or 1 as a is before, at or after b, comparing the calendar fields
// as one time line; the offsets are not looked at.
int CompareDateTimes(const Model::DateTimeOffset& a, const Model::DateTimeOffset& b);

// Whether a shot created at `created` falls into the auto-download range:
// from the start day (when valid) to the end day up to 23:59:59 (when
// valid); without a valid bound that side is open.
bool IsInAutoDownloadRange(const Model::DateTimeOffset& created, const Model::DateTimeOffset& start,
                           const Model::DateTimeOffset& end);

}  // namespace Corvane
