/*
 * Gives the ffmpeg service tests their surroundings: programs to run, media to work on, a database
 * to read and logs to watch. The fake ffmpeg is steered and observed through files beside its
 * link, while the real one is run to make clips and its ffprobe to measure results. ShotStore
 * fills a repository with linked shot, download and clip records, and ShotWorkplace writes the
 * matching files, so that rows and disk agree. Failures in most helpers are recorded as non-fatal
 * test failures, and the helper still returns. Waiting helpers poll through Eventually, and log
 * records pile up in LogWatch so repeated queries see them all.
 */
#include "tests/model/Service/FfmpegTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "framework/db/QtSqliteDatabase.h"
#include "framework/object/TextFormat.h"
#include "model/CorvaneModel.h"
#include "platform/FfmpegProgram.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ThreadTestSupport.h"

namespace corvane::test {

using namespace Corvane::Model::Repository;
using quenna::ComPtr;

namespace {

// Runs program to its end (a minute at most); its standard output, or
// nothing when it failed.
bool RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* output) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    QProcess process;
    // ffmpeg reads commands from its standard input; the null device gives it end of file at once,
    // so it cannot wait for a key.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(program), list);
    // A program that cannot start also ends up here, because waitForFinished then returns false.
    // One still running after the minute is killed when process is destroyed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    if (output != nullptr) *output = process.readAllStandardOutput().toStdString();
    return true;
}

// Wraps text in single quotes, inside which a shell takes every character literally except the
// quote itself. That one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. Empty text becomes ''.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

FakeFfmpeg::FakeFfmpeg(const std::string& folder) : path_(folder + "/ffmpeg") {
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    std::filesystem::create_directories(folder);
    // This overload throws when the link already exists, so a folder can hold one FakeFfmpeg only.
    std::filesystem::create_symlink(std::string(source != nullptr ? source : ".") + "/tests/support/fake-ffmpeg.sh",
                                    path_);
}

// Rewrites the whole control file as shell assignments, so nothing carries over from an earlier
// Set: a field left at its default in run goes back to that default. Only lines and gate are free
// text, hence the quoting.
void FakeFfmpeg::Set(const FakeRun& run) const {
    std::ostringstream control;
    control << "FAKE_LINES=" << ShellQuoted(run.lines) << "\n"
            << "FAKE_GATE=" << ShellQuoted(run.gate) << "\n"
            << "FAKE_TENTHS=" << run.tenths << "\n"
            << "FAKE_EXIT=" << run.exit << "\n"
            << "FAKE_OUTPUT=" << (run.writeOutput ? "write" : "none") << "\n"
            << "FAKE_SEGMENT=" << run.segmentBytes << "\n";
    WriteFile(path_ + ".control", control.str());
}

// Each line of the call log is one call, its arguments parted by tabs. Before the first call there
// is no log, ReadFile yields an empty string and the result is an empty list. An empty argument
// between two others is kept as an empty string.
std::vector<std::vector<std::string>> FakeFfmpeg::Calls() const {
    std::vector<std::vector<std::string>> calls;
    std::istringstream lines(ReadFile(path_ + ".calls"));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> arguments;
        std::istringstream pieces(line);
        std::string argument;
        while (std::getline(pieces, argument, '\t')) arguments.push_back(argument);
        calls.push_back(arguments);
    }
    return calls;
}

std::string RealFfmpeg() { return platform::FfmpegProgramPath(); }

bool MakeClip(const std::string& path, double seconds, int32_t frequency) {
    // Two decimals, so 1.0 becomes "1.00". The same text ends both source descriptions, which
    // keeps picture and tone equally long; at 25 frames a second that clip has 25 frames.
    const std::string duration = quenna::FormatText("%.2f", seconds);
    // The -y overwrites an existing file without asking, which matters because standard input
    // cannot answer. The test pattern is RGB, so without yuv420p the encoder would pick a 4:4:4
    // profile that many players refuse.
    return RunProgram(RealFfmpeg(),
                      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=" + duration,
                       "-f", "lavfi", "-i",
                       quenna::FormatText("sine=frequency=%d:sample_rate=48000:duration=", frequency) + duration,
                       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                       path},
                      nullptr);
}

MediaFacts ProbeMedia(const std::string& path) {
    // ffprobe is expected in the same folder as the ffmpeg that was found.
    const std::string ffprobe = std::filesystem::path(RealFfmpeg()).parent_path().string() + "/ffprobe";
    std::string output;
    MediaFacts facts;
    std::vector<std::string> arguments{"-v", "error"};
    if (std::filesystem::path(path).extension() == ".m3u8") {
        // The reader of playlists takes only the segment extensions it knows, and ".m2ts" is none of them.
        arguments.insert(arguments.end(), {"-allowed_extensions", "ALL", "-allowed_segment_extensions", "ALL"});
    }
    arguments.insert(arguments.end(), {"-show_entries", "format=format_name,duration:stream=width,height", "-of",
                                       "default=noprint_wrappers=1", path});
    // Here facts still holds its defaults: an empty format name and zeros.
    if (!RunProgram(ffprobe, arguments, &output)) return facts;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // The output is one key=value pair a line, such as "width=160". Splitting at the first
        // equals sign leaves any later one in the value.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "format_name") facts.formatName = value;
        if (key == "duration") facts.duration = std::atof(value.c_str());
        // Keeps the first size that is not zero, so a further video stream does not replace it.
        if (key == "width" && facts.width == 0) facts.width = std::atoi(value.c_str());
        if (key == "height" && facts.height == 0) facts.height = std::atoi(value.c_str());
    }
    return facts;
}

// Both statics are set up on the first call, folder before made, since the clips go into it. The
// result is checked on every call, so each test that relies on the clips fails when making them
// failed, not just the first one.
const std::string& GeneratedClips() {
    static const TemporaryDirectory folder;
    static const bool made = MakeClip(folder.File("a.MP4"), 1.0, 440) && MakeClip(folder.File("b.MP4"), 1.0, 660) &&
                             MakeClip(folder.File("c.MP4"), 1.0, 880);
    EXPECT_TRUE(made);
    return folder.Path();
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error code forms do not throw: a missing folder gives the end iterator at once.
    // Subfolders are listed by name but not entered.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    // Directory order is unspecified, so tests could not compare the names without sorting.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    // The temporary stream is closed at the end of this statement, so the content can be read back
    // as soon as the function returns. The folder must exist; a failed write is not reported.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Uses EXPECT because a constructor cannot hold the ASSERT macros, which return from the function.
// The repository gets its database before it is opened.
ShotStore::ShotStore(const std::string& folder) : database_(quenna::MakeObject<quenna::db::QtSqliteDatabase>()) {
    EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(Corvane::Model::CLSID_ProxyRepository, IProxyRepository::Iid,
                                                repository_.PutVoid()));
    repository_->SetDatabase(database_.Get());
    EXPECT_EQ(S_OK, repository_->Open(nullptr, (folder + "/ProxyDB.sqlite").c_str(), nullptr, nullptr));
}

// Stores two records under one name. The shot is saved first because its id, read after the save,
// links the download record to it; that id is also what the other helpers take. All shots share
// one creation time, so it cannot tell them apart.
int64_t ShotStore::AddShot(int32_t number, const std::string& folder, const std::string& format,
                           const std::string& firstClipId) {
    const std::string name = "https://cloud.test/api/Shots/" + std::to_string(number);
    const Corvane::Model::DateTimeOffset created{2024, 3, 5, 6, 7, 8, 0};
    ComPtr<IProxyShotData> shot;
    EXPECT_EQ(S_OK, repository_->CreateDataAs(ProxyShotType, IProxyShotData::Iid, shot.PutVoid()));
    shot->SetName(name.c_str());
    shot->SetCreateDateAndTime(&created);
    EXPECT_EQ(S_OK, repository_->SaveShot(shot.Get()));
    ComPtr<IProxyDownloadShotData> download;
    EXPECT_EQ(S_OK, repository_->CreateDataAs(ProxyDownloadShotType, IProxyDownloadShotData::Iid,
                                              download.PutVoid()));
    download->SetShotID(shot->GetId());
    download->SetName(name.c_str());
    download->SetCreateDateAndTime(&created);
    download->SetAssetPath(folder.c_str());
    download->SetFormat(format.c_str());
    download->SetGlobalClipID(firstClipId.c_str());
    EXPECT_EQ(S_OK, repository_->SaveDownloadShot(download.Get()));
    return shot->GetId();
}

void ShotStore::SetShotStatus(int64_t shotId, Corvane::Model::Repository::ShotStatus status) const {
    ComPtr<IProxyShotData> shot;
    // ASSERT leaves only this helper, before a missing shot is dereferenced; the calling test runs
    // on.
    ASSERT_EQ(S_OK, repository_->GetShotById(shotId, shot.Put()));
    shot->SetStatus(status);
    EXPECT_EQ(S_OK, repository_->UpdateShotFields(shotId, shot.Get(), Corvane::Model::Repository::ShotColumn::Status));
}

void ShotStore::AddClip(int64_t shotId, int32_t index, const std::string& id, const std::string& next,
                        const std::string& file, int64_t contentSize) {
    ComPtr<IProxyClipData> clip;
    EXPECT_EQ(S_OK, repository_->CreateDataAs(ProxyClipType, IProxyClipData::Iid, clip.PutVoid()));
    clip->SetShotID(shotId);
    // Shot id and index together keep names distinct: clip 1 of shot 3 ends in "3-1". The index is
    // the stored position, while id and next form the chain, so a test can store clips out of
    // chain order.
    clip->SetName(quenna::FormatText("https://cloud.test/api/Clips/%lld-%d", static_cast<long long>(shotId), index)
                      .c_str());
    clip->SetcIndex(index);
    clip->SetGlobalClipID(id.c_str());
    clip->SetNextGlobalClipID(next.c_str());
    clip->SetAssetPath(file.c_str());
    clip->SetContentSize(contentSize);
    EXPECT_EQ(S_OK, repository_->SaveClip(clip.Get()));
}

void ShotStore::SetMetadata(int64_t shotId, const std::string& clipName, const std::string& userClipName,
                            const std::string& createDate) {
    ComPtr<IProxyMetadata> metadata;
    EXPECT_EQ(S_OK, repository_->CreateDataAs(ProxyMetadataType, IProxyMetadata::Iid, metadata.PutVoid()));
    metadata->SetClipName(clipName.c_str());
    metadata->SetUserClipName(userClipName.c_str());
    metadata->SetCreateDate(createDate.c_str());
    EXPECT_EQ(S_OK, repository_->SaveMetadata(shotId, metadata.Get()));
}

ComPtr<IProxyDownloadShotData> ShotStore::DownloadShot(int64_t shotId) const {
    ComPtr<IProxyDownloadShotData> download;
    EXPECT_EQ(S_OK, repository_->GetDownloadShotByShotId(shotId, download.Put()));
    return download;
}

// Loads the record, lets change edit it in memory and writes back the columns listed in ids, so
// ids must name each property that change sets. The shot needs a download record, because change
// receives it by reference.
void ShotStore::UpdateDownloadShot(int64_t shotId, const std::function<void(IProxyDownloadShotData&)>& change,
                                   const std::vector<int32_t>& ids) const {
    ComPtr<IProxyDownloadShotData> download = DownloadShot(shotId);
    change(*download);
    EXPECT_EQ(S_OK, repository_->UpdateDownloadShot(shotId, download.Get(), ids.data(),
                                                    static_cast<int32_t>(ids.size())));
}

void ShotStore::SetFormat(int64_t shotId, const std::string& format) const {
    UpdateDownloadShot(
        shotId, [&](IProxyDownloadShotData& record) { record.SetFormat(format.c_str()); },
        {Corvane::Model::Repository::DownloadShotColumn::Format});
}

std::vector<int64_t> ShotStore::ShotsWithDueStep(Corvane::Model::Repository::EndedStep ended) const {
    ComPtr<Corvane::Model::Repository::IRepositoryDataList> list;
    EXPECT_EQ(S_OK, repository_->GetDownloadShotsWithDueStep(ended, list.Put()));
    std::vector<int64_t> ids;
    // The list stays null when the query failed, which then gives no ids. What is collected is the
    // shot id of each record, in the order the repository returns them.
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IProxyDownloadShotData> download;
        if (SUCCEEDED(quenna::QueryInterfaceAs(list->GetAt(i), download.Put()))) ids.push_back(download->GetShotID());
    }
    return ids;
}

// Files go under the full folder path, while the records hold paths relative to the download
// directory. For number 7 and clip "A" the file is shot7/A.MP4 below downloads, and the record
// says "shot7/A.MP4". As each file holds its own id, joined output shows which clips went in and
// in what order.
int64_t ShotWorkplace::AddShot(int32_t number, const std::vector<ClipSpec>& clips, const std::string& firstClipId) {
    const std::string folder = ShotFolder(number);
    std::filesystem::create_directories(folder);
    const int64_t shotId = store.AddShot(number, "shot" + std::to_string(number), "MP4", firstClipId);
    int32_t index = 0;
    for (const ClipSpec& clip : clips) {
        WriteFile(folder + "/" + clip.id + ".MP4", clip.id);
        store.AddClip(shotId, index++, clip.id, clip.next, "shot" + std::to_string(number) + "/" + clip.id + ".MP4");
    }
    return shotId;
}

// Common file systems allow 255 bytes in a name. The first case has 300 + 200 = 500. The second
// has only 170 characters but 300 + 210 = 510 bytes, so counting characters would miss it. In the
// third the format alone takes 300, so shortening the clip name is not enough.
std::vector<LongFileNameCase> LongFileNameCases() {
    const std::string kanji = "\xE6\x92\xAE";  // three bytes
    return {
        {"a long name and a long format", std::string(300, 'n'), std::string(200, 'e')},
        {"three-byte characters in both", Repeat(kanji, 100), Repeat(kanji, 70)},
        {"a format longer than a name may be", "S", std::string(300, 'e')},
    };
}

// A final line end adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

// Each poll searches everything logged so far, so a message that came before this call counts too.
bool LogWatch::Logged(const std::string& part) {
    return Eventually([&] {
        for (const std::string& message : Messages()) {
            if (message.find(part) != std::string::npos) return true;
        }
        return false;
    });
}

// Adds what was captured since the last call to records_, so that one query does not hide messages
// from the next. Nothing locks records_, so query a LogWatch from one thread at a time.
void LogWatch::Take() {
    for (RecordCollector::Record& record : capture_.TakeRecords()) records_.push_back(std::move(record));
}

std::vector<std::string> LogWatch::Messages() { return MessagesFrom(quenna::logging::LogLevelTrace); }

std::vector<std::string> LogWatch::MessagesFrom(quenna::logging::LogLevel level) {
    std::vector<std::string> messages;
    // Moving is fine here because RecordsFrom returns copies; records_ keeps its messages.
    for (RecordCollector::Record& record : RecordsFrom(level)) messages.push_back(std::move(record.message));
    return messages;
}

std::vector<RecordCollector::Record> LogWatch::RecordsFrom(quenna::logging::LogLevel level) {
    Take();
    std::vector<RecordCollector::Record> records;
    for (const RecordCollector::Record& record : records_) {
        if (record.level >= level) records.push_back(record);
    }
    return records;
}

// The outcome of the wait is dropped on purpose: after a timeout the caller gets the lines there
// are, and its own comparison shows what is absent. The list is fetched afresh, so it may hold
// more than count lines.
std::vector<std::string> AwaitLines(const std::function<std::vector<std::string>()>& list, size_t count) {
    Eventually([&] { return list().size() >= count; });
    return list();
}

}  // namespace corvane::test
