/*
 * Checks the rules that choose which status a shot shows and which shots auto-download takes. The
 * functions under test get their input as plain values, so the tests are tables with one situation
 * per row and need no services or storage. The first three tests turn service events and stored
 * download, combine and transcode states into a view status. The last two cover which dates count
 * as valid and how a creation time is held against a start and an end day.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "app/core/ShotStatusRules.h"

namespace Corvane {
// Failures name the status by its number.
inline void PrintTo(ShotStatus status, std::ostream* out) { *out << "ShotStatus " << static_cast<int>(status); }
}  // namespace Corvane

namespace {

using Corvane::ShotStatus;
using Corvane::Model::DateTimeOffset;
using Stored = Corvane::Model::Repository::ShotStatus;
using Transcode = Corvane::Model::Repository::TranscodeStatus;

TEST(ShotStatusRules, ServiceEventsMapToViewStatuses) {
    // The same number means different things to the three services: 3 is Downloading, Combining or
    // already Transcoded. Numbers outside the known range, here 7 and -1, give None in all three.
    const struct {
        int32_t event;
        ShotStatus download;
        ShotStatus combine;
        ShotStatus transcode;
    } cases[] = {
        {0, ShotStatus::None, ShotStatus::None, ShotStatus::None},
        {1, ShotStatus::Requested, ShotStatus::Requested, ShotStatus::TranscodeRequested},
        {2, ShotStatus::Requested, ShotStatus::Requested, ShotStatus::Transcoding},
        {3, ShotStatus::Downloading, ShotStatus::Combining, ShotStatus::Transcoded},
        {4, ShotStatus::Downloaded, ShotStatus::Combined, ShotStatus::None},
        {5, ShotStatus::Suspended, ShotStatus::Suspended, ShotStatus::None},
        {6, ShotStatus::Error, ShotStatus::Error, ShotStatus::None},
        {7, ShotStatus::None, ShotStatus::None, ShotStatus::None},
        {-1, ShotStatus::None, ShotStatus::None, ShotStatus::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("event " + std::to_string(c.event));
        EXPECT_EQ(c.download, Corvane::StatusOfDownloadEvent(c.event));
        EXPECT_EQ(c.combine, Corvane::StatusOfCombineEvent(c.event));
        EXPECT_EQ(c.transcode, Corvane::StatusOfTranscodeEvent(c.event));
    }
}

TEST(ShotStatusRules, AStoredCloudShotShowsItsDownloadState) {
    // The rows fix an order of precedence. Downloaded wins over suspended, and suspended over
    // unfinished states. While the manager runs, the stored download state is shown; once it is
    // stopped, the byte count decides: Error with 5 bytes shows Downloading, Error with none stays
    // Error, and Requested or Downloading with none shows None.
    const struct {
        const char* name;
        Stored stored;
        bool suspended;
        bool running;
        int64_t bytes;
        ShotStatus expected;
    } cases[] = {
        {"requested, manager running", Stored::Requested, false, true, 0, ShotStatus::Requested},
        {"downloading, manager running", Stored::Downloading, false, true, 0, ShotStatus::Downloading},
        {"downloaded", Stored::Downloaded, false, true, 100, ShotStatus::Downloaded},
        {"error, manager running", Stored::Error, false, true, 100, ShotStatus::Error},
        {"nothing stored, manager running", Stored::None, false, true, 0, ShotStatus::None},
        {"combine states are no download states", Stored::Combining, false, true, 0, ShotStatus::None},
        {"suspended while running", Stored::Downloading, true, true, 100, ShotStatus::Suspended},
        {"suspended while stopped", Stored::Requested, true, false, 0, ShotStatus::Suspended},
        {"suspended but downloaded", Stored::Downloaded, true, false, 100, ShotStatus::Downloaded},
        {"partly downloaded, manager stopped", Stored::Downloading, false, false, 1, ShotStatus::Downloading},
        {"no bytes, manager stopped", Stored::Downloading, false, false, 0, ShotStatus::None},
        {"requested, manager stopped", Stored::Requested, false, false, 0, ShotStatus::None},
        {"error with bytes, manager stopped", Stored::Error, false, false, 5, ShotStatus::Downloading},
        {"error without bytes, manager stopped", Stored::Error, false, false, 0, ShotStatus::Error},
        {"downloaded, manager stopped", Stored::Downloaded, false, false, 100, ShotStatus::Downloaded},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Corvane::StatusOfStoredCloudShot(c.stored, c.suspended, c.running, c.bytes)) << c.name;
    }
}

TEST(ShotStatusRules, ADownloadedShotShowsItsCombineAndTranscodeState) {
    // The last entry is cast from a plain number, so the rule is also tried beyond the four named
    // states.
    const Transcode anyTranscode[] = {Transcode::None, Transcode::Requested, Transcode::Transcoding,
                                      Transcode::Transcoded, static_cast<Transcode>(9)};
    // A transcode that is requested or running is shown even for a combined shot, but a finished
    // one is not: Combined with Transcoded stays Combined. Without a combine the transcode state
    // shows as it is. Downloaded and Error are no combine states here and count like None.
    const struct {
        Stored combine;
        Transcode transcode;
        ShotStatus expected;
    } cases[] = {
        {Stored::Combined, Transcode::Transcoded, ShotStatus::Combined},
        {Stored::Combined, Transcode::Requested, ShotStatus::TranscodeRequested},
        {Stored::Combined, Transcode::Transcoding, ShotStatus::Transcoding},
        {Stored::Combined, Transcode::None, ShotStatus::Combined},
        {Stored::None, Transcode::Transcoded, ShotStatus::Transcoded},
        {Stored::None, Transcode::Requested, ShotStatus::TranscodeRequested},
        {Stored::None, Transcode::Transcoding, ShotStatus::Transcoding},
        {Stored::None, Transcode::None, ShotStatus::None},
        {Stored::Downloaded, Transcode::Transcoded, ShotStatus::Transcoded},
        {Stored::Error, Transcode::None, ShotStatus::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Corvane::StatusOfDownloadedShot(c.combine, c.transcode))
            << "combine " << static_cast<int>(c.combine) << ", transcode " << static_cast<int>(c.transcode);
    }
    // A requested or running combine wins over any transcode state.
    for (const Transcode transcode : anyTranscode) {
        EXPECT_EQ(ShotStatus::Requested, Corvane::StatusOfDownloadedShot(Stored::Requested, transcode));
        EXPECT_EQ(ShotStatus::Combining, Corvane::StatusOfDownloadedShot(Stored::Combining, transcode));
    }

    // For a shot that has just been downloaded, Combining and Combined are shown as they are.
    // Requested gives None, unlike in StatusOfDownloadedShot above, where it gives Requested.
    EXPECT_EQ(ShotStatus::Combining, Corvane::StatusOfNewlyDownloadedShot(Stored::Combining));
    EXPECT_EQ(ShotStatus::Combined, Corvane::StatusOfNewlyDownloadedShot(Stored::Combined));
    EXPECT_EQ(ShotStatus::None, Corvane::StatusOfNewlyDownloadedShot(Stored::Requested));
    EXPECT_EQ(ShotStatus::None, Corvane::StatusOfNewlyDownloadedShot(Stored::None));
}

// Midnight at offset 0, the form in which the range test states its bounds.
DateTimeOffset Day(int32_t year, int32_t month, int32_t day) { return {year, month, day, 0, 0, 0, 0}; }
DateTimeOffset At(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                  int32_t offset = 0) {
    return {year, month, day, hour, minute, second, offset};
}

TEST(ShotStatusRules, DateValidity) {
    // Each rejected row but "no date" breaks a single field, so one missing check fails one row.
    // February 29 is a real day because 2024 is a leap year, and an offset below zero is not
    // accepted.
    const struct {
        const char* name;
        DateTimeOffset value;
        bool valid;
    } cases[] = {
        {"a day", Day(2024, 2, 29), true},
        {"last second of a day", At(2024, 12, 31, 23, 59, 59), true},
        {"no date", DateTimeOffset{}, false},
        {"year 0", Day(0, 1, 1), false},
        {"month 13", Day(2024, 13, 1), false},
        {"day 32", Day(2024, 1, 32), false},
        {"hour 24", At(2024, 1, 1, 24, 0, 0), false},
        {"minute 60", At(2024, 1, 1, 0, 60, 0), false},
        {"negative offset", At(2024, 1, 1, 0, 0, 0, -60), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.valid, Corvane::IsValidDate(c.value)) << c.name;
}

TEST(ShotStatusRules, TheAutoDownloadRangeTakesTheWholeLastDay) {
    // An empty date is not valid, and a bound that is not valid leaves its side open.
    const DateTimeOffset none{};
    const DateTimeOffset start = Day(2024, 3, 10);
    // Midnight at the start of the 12th, yet the range runs to 23:59:59 of that day; the first
    // second outside is 00:00:00 on the 13th.
    const DateTimeOffset end = Day(2024, 3, 12);
    const struct {
        const char* name;
        DateTimeOffset created;
        DateTimeOffset start;
        DateTimeOffset end;
        bool covered;
    } cases[] = {
        {"inside", At(2024, 3, 11, 12, 0, 0), start, end, true},
        {"first second of the start day", At(2024, 3, 10, 0, 0, 0), start, end, true},
        {"the day before", At(2024, 3, 9, 23, 59, 59), start, end, false},
        {"last second of the end day", At(2024, 3, 12, 23, 59, 59), start, end, true},
        {"the day after", At(2024, 3, 13, 0, 0, 0), start, end, false},
        {"only a start, long after", At(2030, 1, 1, 0, 0, 0), start, none, true},
        {"only a start, before", At(2024, 3, 9, 0, 0, 0), start, none, false},
        {"only an end, long before", At(2000, 1, 1, 0, 0, 0), none, end, true},
        {"only an end, after", At(2024, 3, 13, 0, 0, 1), none, end, false},
        {"no bounds", At(1999, 1, 1, 0, 0, 0), none, none, true},
        {"an invalid start is open", At(2000, 1, 1, 0, 0, 0), Day(2024, 13, 1), end, true},
        {"offsets are not looked at", At(2024, 3, 12, 23, 0, 0, 540), start, end, true},
    };
    // Times are compared as the clock shows them: 23:00 on the 12th with offset 540 is inside,
    // just as it would be with offset 0.
    for (const auto& c : cases)
        EXPECT_EQ(c.covered, Corvane::IsInAutoDownloadRange(c.created, c.start, c.end)) << c.name;

    // The result is -1, 0 or 1 by clock fields alone, offsets left out. One second is enough for a
    // difference, and a later day outweighs an earlier time: midnight on the 2nd is after 23:59:59
    // on the 1st.
    EXPECT_EQ(0, Corvane::CompareDateTimes(At(2024, 3, 1, 10, 0, 0, 0), At(2024, 3, 1, 10, 0, 0, 540)));
    EXPECT_EQ(-1, Corvane::CompareDateTimes(At(2024, 3, 1, 10, 0, 0), At(2024, 3, 1, 10, 0, 1)));
    EXPECT_EQ(1, Corvane::CompareDateTimes(Day(2024, 3, 2), At(2024, 3, 1, 23, 59, 59)));
}

}  // namespace
