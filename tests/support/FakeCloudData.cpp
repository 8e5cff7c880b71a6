/*
 * Generates a repeatable set of fake shots, clips and account data and answers look-ups in it. The
 * constructor spreads upload times over days, sorts them, has AddShot make one shot for each and
 * then fills in the fixed account data. Shot values come from one random generator, so the seed,
 * the options and the order of the draws decide them together. The Find methods search the lists
 * from the front and return pointers into them, or null when nothing matches. Nothing here locks,
 * so a user with several threads has to guard the object.
 */
#include "tests/support/FakeCloudData.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace corvane::test {
namespace {

constexpr int32_t ServiceOffsetMinutes = 9 * 60;
constexpr int64_t SecondsPerDay = 24 * 60 * 60;

// The number in decimal, with leading zeros up to width digits.
std::string Digits(int value, size_t width) {
    const std::string text = std::to_string(value);
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

// Shifts the UTC seconds by the offset and splits them with gmtime_r, so the time zone of the
// machine plays no part. Second 0 with offset 540 gives 09:00 on 1 January 1970.
std::tm LocalFields(const FakeTime& time) {
    const time_t local = static_cast<time_t>(time.utcSeconds + int64_t{time.offsetMinutes} * 60);
    std::tm fields{};
    gmtime_r(&local, &fields);
    return fields;
}

}  // namespace

std::string FakeTime::AtomText() const {
    const std::tm fields = LocalFields(*this);
    // The sign is printed on its own, so the hours and minutes come from the magnitude: -90 gives
    // "-01:30", while dividing -90 itself would put a minus into both parts.
    const int32_t offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[128];  // room for any int in every field, so the compiler sees no truncation
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                  offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

// The local day as eight digits, so that comparing two texts compares the days; the shot feed's
// date filters rely on this. 23:30 UTC on 1 May 2024 with offset 540 gives "20240502".
std::string FakeTime::DayText() const {
    const std::tm fields = LocalFields(*this);
    return Digits(fields.tm_year + 1900, 4) + Digits(fields.tm_mon + 1, 2) + Digits(fields.tm_mday, 2);
}

// The inverse of LocalFields: timegm reads the fields as if they were UTC, then the offset is
// taken off. 09:00 with offset 540 becomes 00:00 UTC of the same day.
FakeTime FakeTime::Local(int year, int month, int day, int hour, int minute, int second, int32_t offsetMinutes) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return {static_cast<int64_t>(timegm(&fields)) - int64_t{offsetMinutes} * 60, offsetMinutes};
}

// Sets a size but neither content nor a local path. A "CLIP" file of size 0 made this way gets its
// XML written by the service when it is asked for.
FakeFile GeneratedFile(const std::string& kind, const std::string& mediaType, const std::string& name,
                       const FakeTime& updated, uint64_t size) {
    FakeFile file;
    file.kind = kind;
    file.mediaType = mediaType;
    file.name = name;
    file.updated = updated;
    file.generatedSize = size;
    return file;
}

// The first file of kind "PROXY" or "VIDEO"; AddShot gives a clip exactly one of the two. The
// pointer leads into files, and a clip with neither kind gives null.
const FakeFile* FakeClip::MainMedia() const {
    for (const FakeFile& file : files) {
        if (file.kind == "PROXY" || file.kind == "VIDEO") return &file;
    }
    return nullptr;
}

int64_t FakeShot::DurationFrames() const {
    int64_t frames = 0;
    for (const FakeClip& clip : clips) frames += clip.durationFrames;
    return frames;
}

FakeCloudData::FakeCloudData(const Options& options)
    : random_(options.seed), clipsPerShot_(options.clipsPerShot), mediaSize_(options.mediaSize) {
    const FakeTime lastMorning =
        FakeTime::Local(options.lastYear, options.lastMonth, options.lastDay, 8, 0, 0, ServiceOffsetMinutes);
    // A count of 0 or less is treated as one day, which keeps the day numbers below from going
    // negative.
    const int days = std::max(1, options.days);
    std::vector<FakeTime> uploads;
    for (int i = 0; i < options.shotCount; ++i) {
        // Days back from the last day, oldest first. With 4 days and 12 shots, i = 0 gives 3, i =
        // 5 gives 3 - 20 / 12 = 2 and i = 11 gives 3 - 44 / 12 = 0, so three shots fall on each
        // day.
        const int64_t day = days - 1 - int64_t{i} * days / std::max(1, options.shotCount);
        // Up to ten hours are added to 08:00, so an upload lies between 08:00 and 18:00 service
        // time.
        uploads.push_back(lastMorning.Plus(-day * SecondsPerDay + Pick(0, 10 * 60 * 60)));
    }
    // The hours drawn within one day come in no order. Sorting before AddShot makes the shot
    // numbers rise with the upload time.
    std::sort(uploads.begin(), uploads.end(),
              [](const FakeTime& a, const FakeTime& b) { return a.utcSeconds < b.utcSeconds; });
    for (const FakeTime& uploaded : uploads) AddShot(uploaded);
    AddAccountData();
}

// Draws no random numbers, so this data is the same for any seed. The member chen has mostly empty
// fields, which the member feed leaves out.
void FakeCloudData::AddAccountData() {
    const std::string updated = FakeTime::Local(2024, 5, 1, 9, 0, 0, ServiceOffsetMinutes).AtomText();
    members = {
        {"my_company", "alice", "Archer", "Alice", {"FTP", "ZDL"}, "Camera operator", "alice@example.test",
         {{"team", "blue"}, {"shift", "early"}}, "+09:00", "en", "alice", updated, "s3cret"},
        {"my_company", "bruno", "Berg", "Bruno", {"MCC"}, "Reporter", "bruno@example.test", {}, "+01:00", "de",
         "alice", updated, "b-pass"},
        {"my_company", "chen", "", "", {}, "", "", {}, "", "", "alice", updated, "c-pass"},
    };
    // Each call takes the next metadata number. The content paths name nested elements, which the
    // service's WriteLeaves turns back into a tree; an empty text such as the deadline's becomes
    // an element without text.
    const auto preset = [&](const std::string& title, const std::string& place) {
        FakeMetadata preset;
        preset.number = nextMetadataNumber++;
        preset.title = title;
        preset.author = "alice";
        preset.contributors = {"bruno"};
        preset.categoryScheme = "urn:corvane:fake:metadata";
        preset.categoryTerm = "preset";
        preset.content = {{"Expiration/RecordHours", "48"},
                          {"Expiration/Deadline", ""},
                          {"ClipMetadata/MetaName", title},
                          {"ClipMetadata/Shoot/Location/PlaceName", place},
                          {"ClipMetadata/MemoList/Memo/Text", "ready"}};
        preset.updated = updated;
        return preset;
    };
    // A braced list is evaluated from left to right, so "Harbour morning" gets the lower number.
    metadata = {preset("Harbour morning", "Harbour"), preset("Station evening", "Station square")};
    const auto event = [](const char* program, const char* coverage, const char* media, const char* start) {
        return FakeEvent{{{"program_id", std::string("P-") + program},
                          {"program_name", program},
                          {"coverage_id", std::string("C-") + coverage},
                          {"coverage_name", coverage},
                          {"start_date", start},
                          {"end_date", start},
                          {"media", media}}};
    };
    events = {event("Morning news", "Harbour", "NEWS", "2024-05-01 06:00:00"),
              event("Evening sport", "Stadium", "SPORT", "2024-05-01 18:00:00"),
              event("Late news", "Airport", "NEWS", "2024-05-01 22:00:00")};
    // The number goes into several texts: 2 gives "NET-0002", "S0002", "1.20.2" and the day
    // "2024-05-02". Only 1 to 9 make a valid date. An empty online text marks a camcorder that is
    // offline.
    const auto device = [](const char* id, const char* member, int number, const char* online) {
        const std::string digits = Digits(number, 4);
        return FakeDevice{"my_company", id, member, "NET-" + digits, std::string("Camera ") + id, "FAKE-CAM 1",
                          "S" + digits, "1.20", "1.20." + std::to_string(number), online,
                          "2024-05-0" + std::to_string(number) + "T09:00:00+09:00"};
    };
    devices = {device("cam-01", "alice", 1, "alice"), device("cam-02", "alice", 2, ""),
               device("cam-03", "bruno", 3, "bruno")};
    clientStreams = {GeneratedFile("STREAM", "image/jpeg", "client-7", FakeTime{}, 4096)};
}

// The first field of that name. A missing field and an empty one both give "".
std::string FakeEvent::Field(const std::string& name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return {};
}

// Both ends are included, and low must not exceed high. Each call advances the shared generator,
// so adding, removing or moving a call changes the values drawn after it, even for the same seed.
int FakeCloudData::Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

std::string FakeCloudData::Hex(int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < digits; ++i) text += Digits[Pick(0, 15)];
    return text;
}

// Builds the shot completely before it goes into shots; the result refers to the stored element,
// not to a copy. Shot and clip numbers come from counters that only rise, so a deleted number does
// not come back.
FakeShot& FakeCloudData::AddShot(const FakeTime& uploaded) {
    static const char* const Authors[] = {"alice", "bruno", "chen"};
    static const char* const Media[] = {"NEWS", "SPORT"};
    static const char* const Shooters[] = {"Ines", "Kai", "Tomo"};
    static const char* const Places[] = {"Harbour", "Station square", "Riverside"};
    static const char* const Programs[] = {"Morning news", "Evening sport"};

    FakeShot shot;
    shot.number = nextShotNumber_++;
    shot.globalShotId = "SHOT-" + Hex(12);
    shot.author = Authors[Pick(0, 2)];
    shot.media = Media[Pick(0, 1)];
    // Three statements fix the order of the draws; within one expression C++ would leave that
    // order open.
    const int hour = Pick(8, 18);
    const int minute = Pick(0, 59);
    const int second = Pick(0, 59);
    shot.startTimecode = Digits(hour, 2) + ":" + Digits(minute, 2) + ":" + Digits(second, 2) + ":00";
    shot.uploaded = uploaded;
    // Three shots in four are published, 1 to 15 minutes after the upload; the others keep
    // published unset.
    if (Pick(0, 3) != 0) shot.published = uploaded.Plus(Pick(60, 900));
    shot.proxyForm = Pick(0, 1) == 0;

    // A fixed count takes no draw. At least one clip is made either way, and the service depends
    // on that when it reads clips.front().
    const int clipCount = clipsPerShot_ > 0 ? clipsPerShot_ : Pick(1, 4);
    int64_t offset = 0;
    for (int index = 0; index < clipCount; ++index) {
        FakeClip clip;
        clip.number = nextClipNumber_++;
        // Four digits of the number: clip 7 is "C0007" and clip 12345 is "C2345".
        clip.clipName = "C" + Digits(clip.number % 10000, 4);
        clip.globalClipId = "CLIP-" + Hex(24);
        // A few lengths only, so that real media made for them can be shared.
        clip.durationFrames = Pick(2, 5) * 30;
        // The sum of the clips before this one: lengths of 60, 90 and 60 frames give offsets 0, 60
        // and 150.
        clip.offsetInShot = offset;
        offset += clip.durationFrames;

        FakeClipMetadata& metadata = clip.metadata;
        // One clip in five has no user clip name at all, which is not the same as an empty one:
        // its element is missing in the XML.
        if (Pick(0, 4) != 0) {
            metadata.userClipName = "Shot " + std::to_string(shot.number) + " part " + std::to_string(index + 1);
        }
        metadata.creator = shot.author;
        metadata.shooter = Shooters[Pick(0, 2)];
        metadata.placeName = Places[Pick(0, 2)];
        metadata.altitude = std::to_string(Pick(0, 120));
        // Five fraction digits, as the program's metadata dialog asks of a coordinate.
        metadata.longitude = "E139." + Digits(Pick(60000, 80000), 5);
        metadata.latitude = "N35." + Digits(Pick(60000, 70000), 5);
        metadata.programName = Programs[Pick(0, 1)];
        metadata.sceneNo = static_cast<uint32_t>(Pick(1, 20));
        metadata.takeNo = static_cast<uint32_t>(Pick(1, 5));
        if (Pick(0, 1) == 0) metadata.reporter = Shooters[Pick(0, 2)];
        metadata.purpose = "report";
        metadata.object = Places[Pick(0, 2)];

        // Ten seconds later for each clip. The service's clip feed computes its entry times with
        // the same step, so the two must change together.
        const FakeTime fileTime = uploaded.Plus(10 * index);
        // Without a given size a frame counts 2000 bytes, so a clip of 60 frames has 120000.
        const uint64_t mediaSize =
            mediaSize_ > 0 ? mediaSize_ : static_cast<uint64_t>(clip.durationFrames) * 2000;
        // Names must differ within a clip, because the service finds a file by clip number and
        // name.
        clip.files = {
            GeneratedFile("CLIP", "application/xml", clip.clipName + "M01.XML", fileTime, 0),
            GeneratedFile("ICON", "image/jpeg", clip.clipName + "T01.JPG", fileTime, 2048),
            GeneratedFile("BIN", "application/octet-stream", clip.clipName + "S01.BIN", fileTime, 4096),
            shot.proxyForm ? GeneratedFile("PROXY", "video/mp4", clip.clipName + "S01.MP4", fileTime, mediaSize)
                           : GeneratedFile("VIDEO", "video/mp4", clip.clipName + ".MP4", fileTime, mediaSize),
        };
        shot.clips.push_back(std::move(clip));
    }
    shots.push_back(std::move(shot));
    return shots.back();
}

// Works through the shots in list order and overwrites earlier publication times. With 25 percent
// and several clips in each shot, index 0 is left out (0 < 25), indexes 1 to 3 are published (100
// is not below 50, 75 or 100) and index 4 is left out again (100 < 125). A shot of one clip is
// published and the next longer one takes its place.
void FakeCloudData::PublishAllBut(int percent) {
    int64_t unpublished = 0;
    for (size_t i = 0; i < shots.size(); ++i) {
        FakeShot& shot = shots[i];
        // Behind its share: the next shot of several clips is left unpublished.
        if (unpublished * 100 < static_cast<int64_t>(i + 1) * percent && shot.clips.size() >= 2) {
            shot.published.reset();
            ++unpublished;
        } else {
            shot.published = shot.uploaded.Plus(120);
        }
    }
}

const FakeShot* FakeCloudData::FindShot(int32_t number) const {
    for (const FakeShot& shot : shots) {
        if (shot.number == number) return &shot;
    }
    return nullptr;
}

// Newest upload first, with ties in list order. This must stay the order in which the service's
// ShotFeed sorts when no item or order is asked for.
std::vector<int32_t> FakeCloudData::FeedOrder() const {
    std::vector<const FakeShot*> ordered;
    for (const FakeShot& shot : shots) ordered.push_back(&shot);
    std::stable_sort(ordered.begin(), ordered.end(), [](const FakeShot* a, const FakeShot* b) {
        return a->uploaded.utcSeconds > b->uploaded.utcSeconds;
    });
    std::vector<int32_t> numbers;
    for (const FakeShot* shot : ordered) numbers.push_back(shot->number);
    return numbers;
}

FakeShot* FakeCloudData::FindShot(int32_t number) {
    // The cast is allowed because this object is not const here; the search itself stays in one
    // place.
    return const_cast<FakeShot*>(static_cast<const FakeCloudData*>(this)->FindShot(number));
}

const FakeShot* FakeCloudData::FindShotOfClip(int32_t clipNumber) const {
    for (const FakeShot& shot : shots) {
        for (const FakeClip& clip : shot.clips) {
            if (clip.number == clipNumber) return &shot;
        }
    }
    return nullptr;
}

const FakeClip* FakeCloudData::FindClip(int32_t number) const {
    const FakeShot* shot = FindShotOfClip(number);
    if (shot == nullptr) return nullptr;
    // The search cannot fail, since FindShotOfClip has just found this number in the same shot, so
    // the iterator may be dereferenced.
    return &*std::find_if(shot->clips.begin(), shot->clips.end(),
                          [&](const FakeClip& clip) { return clip.number == number; });
}

// Company and fn together are the key, so the same fn may occur in two companies.
FakeMember* FakeCloudData::FindMember(const std::string& company, const std::string& fn) {
    for (FakeMember& member : members) {
        if (member.company == company && member.fn == fn) return &member;
    }
    return nullptr;
}

const FakeDevice* FakeCloudData::FindDevice(const std::string& company, const std::string& id) const {
    for (const FakeDevice& device : devices) {
        if (device.company == company && device.id == id) return &device;
    }
    return nullptr;
}

const FakeFile* FakeCloudData::FindClientStream(const std::string& client) const {
    for (const FakeFile& stream : clientStreams) {
        if (stream.name == client) return &stream;
    }
    return nullptr;
}

const FakeMetadata* FakeCloudData::FindMetadata(int32_t number) const {
    for (const FakeMetadata& preset : metadata) {
        if (preset.number == number) return &preset;
    }
    return nullptr;
}

FakeMetadata* FakeCloudData::FindMetadata(int32_t number) {
    return const_cast<FakeMetadata*>(static_cast<const FakeCloudData*>(this)->FindMetadata(number));
}

FakeClip* FakeCloudData::FindClip(int32_t number) {
    return const_cast<FakeClip*>(static_cast<const FakeCloudData*>(this)->FindClip(number));
}

// The name is the whole path below the root, such as "folder/name", as the service's route joins
// it.
const FakeFile* FakeCloudData::FindFtpFile(const std::string& name) const {
    for (const FakeFile& file : ftpFiles) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

}  // namespace corvane::test
