// The fake cloud service as later work and people rely on it: the same data
// for the same seed, an outage that other tests' sockets cannot end, a
// password changed while it serves, the record of what each request was
// answered (which a test judges by), and the program corvane-fake-cloud
// serving a feed that curl reads, with real video clips when asked for.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "sdk/element/AtomReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeCloudData.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> GlobalShotIds(const FakeCloudData& data) {
    std::vector<std::string> ids;
    for (const FakeShot& shot : data.shots) ids.push_back(shot.globalShotId);
    return ids;
}

TEST(FakeCloudData, TheSameSeedGivesTheSameService) {
    FakeCloudData::Options options;
    const FakeCloudData first(options);
    const FakeCloudData again(options);
    EXPECT_EQ(GlobalShotIds(first), GlobalShotIds(again));
    options.seed = 2;
    EXPECT_NE(GlobalShotIds(first), GlobalShotIds(FakeCloudData(options)));

    ASSERT_EQ(12u, first.shots.size());
    for (size_t i = 1; i < first.shots.size(); ++i) {
        EXPECT_GT(first.shots[i].number, first.shots[i - 1].number);
        EXPECT_GE(first.shots[i].uploaded.utcSeconds, first.shots[i - 1].uploaded.utcSeconds);
    }
    EXPECT_EQ("20240507", first.shots.front().uploaded.DayText());
    EXPECT_EQ("20240510", first.shots.back().uploaded.DayText());
}

// Big clips for memory benchmarks: only the main media grows, the rest of the
// service stays as the seed makes it.
TEST(FakeCloudData, AMediaSizeChangesOnlyTheMainMedia) {
    FakeCloudData::Options options;
    const FakeCloudData plain(options);
    options.mediaSize = uint64_t{256} << 20;
    const FakeCloudData big(options);
    EXPECT_EQ(GlobalShotIds(plain), GlobalShotIds(big));
    ASSERT_EQ(plain.shots.size(), big.shots.size());
    for (size_t shot = 0; shot < big.shots.size(); ++shot) {
        ASSERT_EQ(plain.shots[shot].clips.size(), big.shots[shot].clips.size());
        for (size_t clip = 0; clip < big.shots[shot].clips.size(); ++clip) {
            const FakeClip& before = plain.shots[shot].clips[clip];
            const FakeClip& after = big.shots[shot].clips[clip];
            ASSERT_EQ(before.files.size(), after.files.size());
            for (size_t file = 0; file < after.files.size(); ++file) {
                const bool main = &after.files[file] == after.MainMedia();
                EXPECT_EQ(main ? options.mediaSize : before.files[file].generatedSize, after.files[file].generatedSize)
                    << after.files[file].name;
            }
        }
    }
}

// What another socket gets from the loopback port: 0 when it could connect
// or bind, else the error.
int ConnectTo(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(port);
    const int result = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ? 0 : errno;
    ::close(socket);
    return result;
}

int BindTo(int port, int option) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (option != 0) ::setsockopt(socket, SOL_SOCKET, option, &yes, sizeof(yes));
    const sockaddr_in address = LoopbackAddress(port);
    const int result = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ? 0 : errno;
    ::close(socket);
    return result;
}

// Tests run side by side: while one plays an outage, another's sockets must
// not take its port, or the service could not answer again.
TEST(HttpTestServerOutage, RefusesConnectionsAndKeepsItsPortUntilItAnswersAgain) {
    HttpTestServer server;
    HttpRoute here;
    here.body = "here";
    server.SetRoute("/a", here);
    const int port = server.Port();

    server.StopAnswering();
    EXPECT_EQ(ECONNREFUSED, ConnectTo(port));
    EXPECT_EQ(EADDRINUSE, BindTo(port, 0));
    EXPECT_EQ(EADDRINUSE, BindTo(port, SO_REUSEADDR));

    server.AnswerAgain();
    EXPECT_EQ(port, server.Port());
    httplib::Client client(server.BaseUrl());
    const httplib::Result answer = client.Get("/a");
    ASSERT_TRUE(answer);
    EXPECT_EQ("here", answer->body);
    server.StopAnswering();
    EXPECT_EQ(ECONNREFUSED, ConnectTo(port)) << "a second outage";
}

// The owner changes the account's password on the service while a program
// is signed in: every route that asks for the account refuses the old one
// from then on, files that need it too, and takes the new one.
TEST(FakeCloudServicePassword, AChangedPasswordIsAskedForOnEveryAuthenticatedRoute) {
    FakeCloudService::Options options;
    options.data.shotCount = 1;
    options.filesNeedAuthentication = true;
    FakeCloudService fake(options);
    const FakeClip clip = fake.Data().shots.front().clips.front();
    const std::string file = "/files/" + std::to_string(clip.number) + "/" + clip.MainMedia()->name;
    const auto statusWith = [&](const std::string& password, const std::string& path) {
        httplib::Client client(fake.BaseUrl());
        client.set_basic_auth(options.user, password);
        const httplib::Result answer = client.Get(path);
        return answer ? answer->status : -1;
    };
    const std::string paths[] = {"/rest/services", "/rest/shots/atom", file};

    fake.SetPassword("changed");
    for (const std::string& path : paths) {
        EXPECT_EQ(401, statusWith(options.password, path)) << path << " with the old password";
        EXPECT_EQ(200, statusWith("changed", path)) << path << " with the new one";
    }
    fake.SetPassword(options.password);
    for (const std::string& path : paths) {
        EXPECT_EQ(200, statusWith(options.password, path)) << path << " with the password restored";
        EXPECT_EQ(401, statusWith("changed", path)) << path;
    }
}

// A test judges the program by what the fake answered: each request's
// status, Retry-After, whether a fault was played and how far its body went.
TEST(FakeCloudServiceRecord, KeepsWhatEachRequestWasAnswered) {
    FakeCloudService::Options options;
    options.data.shotCount = 1;
    options.data.mediaSize = 5000;
    FakeCloudService fake(options);
    const FakeShot shot = fake.Data().shots.front();
    const FakeClip clip = shot.clips.front();
    const std::string file = "/files/" + std::to_string(clip.number) + "/" + clip.MainMedia()->name;
    httplib::Client client(fake.BaseUrl());
    client.set_basic_auth(options.user, options.password);
    client.set_read_timeout(std::chrono::seconds(5));

    FakeFault busy;
    busy.status = 503;
    busy.retryAfterSeconds = 7;
    busy.times = 1;
    fake.SetFault({FakeRoute::ShotFeed, 1}, busy);
    FakeFault broken;
    broken.transfer = HttpFault::DropConnection;
    broken.afterBytes = 1000;
    broken.times = 1;
    fake.SetFault({FakeRoute::File, 0, clip.MainMedia()->name}, broken);
    // Every look-up by global shot id fails; the pages of the feed answer.
    FakeFault lookUps;
    lookUps.status = 500;
    fake.SetFault({FakeRoute::ShotLookUp}, lookUps);
    FakeFault notXml;
    notXml.unparsable = true;
    fake.SetFault({FakeRoute::FileFeed, 0, std::to_string(clip.number)}, notXml);

    client.Get("/rest/shots/atom");
    client.Get("/rest/shots/atom");
    client.Get(file.c_str());
    client.Get(file.c_str());
    client.Get(("/rest/shots/atom?global_shot_id=" + shot.globalShotId).c_str());
    client.Get(("/rest/clips/" + std::to_string(clip.number) + "/atom").c_str());
    // The server notes the end of an answer after its last byte went out.
    const auto over = [&] {
        const std::vector<RecordedAnswer> noted = fake.Server().Answers();
        return std::all_of(noted.begin(), noted.end(), [](const RecordedAnswer& answer) { return answer.finished; });
    };
    for (int wait = 0; wait < 1000 && !over(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<RecordedAnswer> answers = fake.Server().Answers();
    ASSERT_EQ(6u, answers.size());
    for (const RecordedAnswer& answer : answers) EXPECT_TRUE(answer.finished);
    EXPECT_EQ(503, answers[0].status);
    EXPECT_EQ(7, answers[0].retryAfterSeconds);
    EXPECT_TRUE(answers[0].faulted);
    EXPECT_EQ(200, answers[1].status);
    EXPECT_FALSE(answers[1].faulted);
    EXPECT_TRUE(answers[1].complete);
    EXPECT_TRUE(answers[2].faulted);
    EXPECT_TRUE(answers[2].brokenOff);
    EXPECT_EQ(1000u, answers[2].bytesSent);
    EXPECT_EQ(5000u, answers[2].wholeSize);
    EXPECT_FALSE(answers[2].complete);
    EXPECT_EQ(5000u, answers[3].bytesSent);
    EXPECT_TRUE(answers[3].complete);
    EXPECT_FALSE(answers[3].brokenOff);
    EXPECT_EQ(500, answers[4].status);
    EXPECT_TRUE(answers[4].faulted);
    EXPECT_EQ(200, answers[5].status);
    EXPECT_TRUE(answers[5].unusable);
    EXPECT_FALSE(answers[1].unusable);
    for (size_t i = 1; i < answers.size(); ++i) EXPECT_LE(answers[i - 1].received, answers[i].received);

    fake.Server().StopAnswering();
    fake.Server().AnswerAgain();
    client.Get("/rest/shots/atom");
    const std::vector<RecordedSilence> silences = fake.Server().Silences();
    ASSERT_EQ(1u, silences.size());
    EXPECT_EQ(6u, silences[0].fromRequest);
    EXPECT_EQ(6u, silences[0].toRequest);
}

// corvane-fake-cloud started as a person would start it, stopped with the test.
class FakeCloudProgram {
public:
    explicit FakeCloudProgram(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), CORVANE_FAKE_CLOUD_PROGRAM);
        process_ = std::make_unique<ChildProcess>(arguments, output_.File("output"));
        // It prints its URL once it serves; making real media first can take a while.
        for (int wait = 0; wait < 3000 && url_.empty() && process_->Running(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string printed = ReadFile(output_.File("output"));
            if (printed.find('\n') != std::string::npos) url_ = printed.substr(0, printed.find('\n'));
        }
    }

    const std::string& Url() const { return url_; }
    std::string Output() const { return ReadFile(output_.File("output")); }

    // curl's exit code; what it fetched is in the file.
    int Fetch(const std::string& path, const std::string& file, bool withCredential = true) const {
        std::vector<std::string> arguments = {"curl", "--silent", "--fail", "--output", file};
        if (withCredential) arguments.insert(arguments.end(), {"--user", "alice:s3cret"});
        arguments.push_back(url_ + path);
        return ChildProcess::Run(arguments);
    }

private:
    TemporaryDirectory output_;
    std::unique_ptr<ChildProcess> process_;
    std::string url_;
};

TEST(FakeCloudProgramTest, ServesAShotFeedThatCurlReads) {
    TemporaryDirectory folder;
    const FakeCloudProgram program({"--shots", "3", "--seed", "7"});
    ASSERT_EQ(0u, program.Url().find("http://127.0.0.1:")) << program.Output();

    ASSERT_EQ(0, program.Fetch("/rest/shots/atom", folder.File("feed.xml")));
    Corvane::SDK::AtomFeedDocument feed;
    const std::string text = ReadFile(folder.File("feed.xml"));
    ASSERT_EQ(tinyxml2::XML_SUCCESS, feed.Parse(text.data(), text.size()));
    ASSERT_TRUE(Corvane::SDK::ReadAtomFeed(feed, feed.FirstChildElement()));
    EXPECT_EQ(3u, feed.entries.size());
    EXPECT_EQ(3, feed.totalResults);

    // The account is asked for.
    EXPECT_NE(0, program.Fetch("/rest/shots/atom", folder.File("refused.xml"), false));
}

TEST(FakeCloudProgramTest, ServesRealVideoClipsWhenAskedTo) {
    TemporaryDirectory folder;
    const std::string cache = folder.File("media");
    const FakeCloudProgram program({"--shots", "1", "--media-cache", cache});
    ASSERT_FALSE(program.Url().empty()) << program.Output();

    FakeCloudData::Options options;
    options.shotCount = 1;
    const FakeCloudData data(options);
    const FakeClip& clip = data.shots.front().clips.front();
    const FakeFile* media = clip.MainMedia();
    ASSERT_NE(nullptr, media);
    ASSERT_EQ(0, program.Fetch("/files/" + std::to_string(clip.number) + "/" + media->name, folder.File("clip.mp4")));
    const std::string bytes = ReadFile(folder.File("clip.mp4"));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ("ftyp", bytes.substr(4, 4));
    // Made once: the cache holds it for the next start.
    EXPECT_EQ(bytes, ReadFile(cache + "/clip_" + std::to_string(clip.durationFrames) + "f.mp4"));
}

}  // namespace
}  // namespace corvane::test
