#pragma once

// What the tests of the ffmpeg services share: the fake ffmpeg of
// tests/support, the real one with clips made at test time and ffprobe, a
// proxy repository on a real SQLite file with shots to work on, and
// listeners that note what they hear.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/TextFormat.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/IRepositorySetter.h"
#include "model/Service/IThumbnailCreateManager.h"
#include "tests/model/Service/ServiceTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {

// What the fake does on its next calls.
struct FakeRun {
    std::string lines;        // printed after the output is written
    int32_t tenths = 0;       // tenths of a second it waits then
    std::string exit = "0";   // its exit code, or "killed"
    bool writeOutput = true;  // the output file (a concat copies the clip list into it)
    int32_t segmentBytes = 188;
    std::string gate = "";  // a file whose existence it waits for before the tenths
};

// tests/support/fake-ffmpeg.sh, linked into folder as "ffmpeg".
class FakeFfmpeg {
public:
    explicit FakeFfmpeg(const std::string& folder);

    const std::string& Path() const { return path_; }
    void Set(const FakeRun& run) const;
    // The argument list of every call so far, in order.
    std::vector<std::vector<std::string>> Calls() const;

private:
    std::string path_;
};

// The real ffmpeg (as the application finds it) and ffprobe.
std::string RealFfmpeg();
// A clip of seconds (test pattern, and a tone of frequency Hz at 48 kHz)
// in MP4 with H.264 and AAC. False when ffmpeg failed.
bool MakeClip(const std::string& path, double seconds, int32_t frequency);
struct MediaFacts {
    std::string formatName;  // empty when ffprobe cannot read the file
    double duration = 0;
    int32_t width = 0;
    int32_t height = 0;
};
MediaFacts ProbeMedia(const std::string& path);

// Three clips of about a second each (a.MP4, b.MP4, c.MP4), made once per
// test program; the folder that holds them.
const std::string& GeneratedClips();

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// A proxy repository on "ProxyDB.sqlite" in folder, with helpers that store
// what the ffmpeg services read.
class ShotStore {
public:
    explicit ShotStore(const std::string& folder);

    Corvane::Model::Repository::IProxyRepository* Repository() const { return repository_.Get(); }
    quenna::db::IDatabase* Database() const { return database_.Get(); }

    // A shot "https://cloud.test/api/Shots/<number>" with its download
    // record: folder (relative to the download directory), format (the
    // combined file's extension) and the id of its first clip. Its id.
    int64_t AddShot(int32_t number, const std::string& folder, const std::string& format,
                    const std::string& firstClipId);
    // A clip of the shot: its file below the download directory, its chain ids and size.
    void AddClip(int64_t shotId, int32_t index, const std::string& id, const std::string& next,
                 const std::string& file, int64_t contentSize = 1);
    void SetMetadata(int64_t shotId, const std::string& clipName, const std::string& userClipName = "",
                     const std::string& createDate = "");

    // Writes the shot's own Status (AddShot leaves it 0).
    void SetShotStatus(int64_t shotId, Corvane::Model::Repository::ShotStatus status) const;
    quenna::ComPtr<Corvane::Model::Repository::IProxyDownloadShotData> DownloadShot(int64_t shotId) const;
    // change(record), then writes the properties ids of the download record.
    void UpdateDownloadShot(int64_t shotId,
                            const std::function<void(Corvane::Model::Repository::IProxyDownloadShotData&)>& change,
                            const std::vector<int32_t>& ids) const;
    // Writes the Format of the shot's download record.
    void SetFormat(int64_t shotId, const std::string& format) const;
    // The ids of the shots whose due step is the one after `ended`, ascending.
    std::vector<int64_t> ShotsWithDueStep(Corvane::Model::Repository::EndedStep ended) const;

private:
    quenna::ComPtr<quenna::db::IDatabase> database_;
    quenna::ComPtr<Corvane::Model::Repository::IProxyRepository> repository_;
};

// A clip name (which names the combined and transcoded files of a shot) and
// a shot format (their extension, as the service sends it) that together
// are longer than a file name may be.
struct LongFileNameCase {
    const char* what;
    std::string clipName;
    std::string format;
};
// ASCII, three-byte characters, and a format longer than a name by itself.
std::vector<LongFileNameCase> LongFileNameCases();

// A clip of a shot in the order it is stored: its id and the next clip's.
struct ClipSpec {
    std::string id;
    std::string next;
};

// A download tree with its work folder, a repository and the fake ffmpeg.
class ShotWorkplace {
public:
    // Folder "shot<number>" of the download tree.
    std::string ShotFolder(int32_t number) const { return downloads + "/shot" + std::to_string(number); }
    // A shot whose download record names ShotFolder(number) and format
    // "MP4", and whose clips are files "<id>.MP4" there (each holding its id,
    // ContentSize 1), stored in the order given. Its id.
    int64_t AddShot(int32_t number, const std::vector<ClipSpec>& clips, const std::string& firstClipId);
    // The settings of a combine or transcode manager that works here: the
    // fake ffmpeg, file name rule 1, one shot at a time.
    template <class Settings>
    Settings ServiceSettings() const {
        Settings settings;
        settings.ApplicationDirectory = root.Path();
        settings.DownloadDirectory = downloads;
        settings.WorkDirectory = work;
        settings.FfmpegPath = fake.Path();
        settings.FileNameRule = 1;
        settings.ParallelCombineShots = 1;
        return settings;
    }

    TemporaryDirectory root;
    const std::string downloads = root.File("downloads");
    const std::string work = root.File("work");
    ShotStore store{root.Path()};
    FakeFfmpeg fake{root.File("bin")};
};

// The lines of text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// A listener of the combine or transcode manager that notes each call as a
// line of text, from any thread: "status <shot> <status>[ relay]", "input
// error <shot>", "reserved <shot> <value>", "error 0x<code>".
template <class Listener>
class NotedEvents : public Listener {
public:
    void OnStatusError(int64_t shotId) override { Note("input error " + std::to_string(shotId)); }
    void OnReserved(int64_t shotId, int32_t value) override {
        Note("reserved " + std::to_string(shotId) + " " + std::to_string(value));
    }
    void OnError(int32_t code) override { Note(quenna::FormatText("error 0x%08X", static_cast<uint32_t>(code))); }
    std::vector<std::string> List() const { return happenings_.List(); }
    // Waits until there are at least count lines (or a minute has passed) and returns them.
    std::vector<std::string> Await(size_t count) const;

protected:
    void NoteStatus(int64_t shotId, int32_t status, bool relayFlag) {
        Note("status " + std::to_string(shotId) + " " + std::to_string(status) + (relayFlag ? " relay" : ""));
    }

private:
    void Note(const std::string& line) { happenings_.Add(line); }
    Happenings happenings_;
};

class CombineEvents final : public NotedEvents<Corvane::Model::Service::IProxyCombineEventListener> {
public:
    void OnStatusChanged(int64_t shotId, int32_t status, bool relayFlag) override {
        NoteStatus(shotId, status, relayFlag);
    }
};

class TranscodeEvents final : public NotedEvents<Corvane::Model::Service::IProxyTranscodeEventListener> {
public:
    void OnStatusChanged(int64_t shotId, int32_t status) override { NoteStatus(shotId, status, false); }
};

// A log manager whose messages a test waits for.
class LogWatch {
public:
    quenna::logging::ILogManager* Manager() const { return capture_.Manager(); }
    // Waits until a message that contains part has been logged (or a minute has passed).
    bool Logged(const std::string& part);
    // The messages logged so far.
    std::vector<std::string> Messages();
    // The messages logged so far at level or above.
    std::vector<std::string> MessagesFrom(quenna::logging::LogLevel level);
    // The same with when each came.
    std::vector<RecordCollector::Record> RecordsFrom(quenna::logging::LogLevel level);

private:
    void Take();

    LogCapture capture_;
    std::vector<RecordCollector::Record> records_;
};

// Hands a combine or transcode manager the repository, listener, settings
// and log, then starts it. False when any step failed.
template <class Manager, class Listener, class Settings>
bool StartShotService(Manager& manager, Corvane::Model::Repository::IProxyRepository* repository,
                      Listener& listener, const Settings& settings, const LogWatch& log) {
    quenna::ComPtr<Corvane::Model::Repository::IRepositorySetter> setter;
    quenna::ComPtr<quenna::logging::ISetLogManager> logging;
    return SUCCEEDED(quenna::QueryInterfaceAs(&manager, setter.Put())) && setter->SetRepository(repository) == S_OK &&
           manager.SetEventListener(&listener) == S_OK && manager.SetSettings(settings) == S_OK &&
           SUCCEEDED(quenna::QueryInterfaceAs(&manager, logging.Put())) &&
           logging->SetLogManager(log.Manager()) == S_OK && manager.Start() == S_OK;
}

// The same with the store's repository.
template <class Manager, class Listener, class Settings>
bool StartShotService(Manager& manager, const ShotStore& store, Listener& listener, const Settings& settings,
                      const LogWatch& log) {
    return StartShotService(manager, store.Repository(), listener, settings, log);
}

// The names in folder, sorted; none when it does not exist.
std::vector<std::string> FolderNames(const std::string& folder);

// Waits until list() has at least count lines (or a minute has passed) and returns them.
std::vector<std::string> AwaitLines(const std::function<std::vector<std::string>()>& list, size_t count);

template <class Listener>
std::vector<std::string> NotedEvents<Listener>::Await(size_t count) const {
    return AwaitLines([this] { return List(); }, count);
}

}  // namespace corvane::test
