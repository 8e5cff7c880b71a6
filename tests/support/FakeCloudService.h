#pragma once

// The fake cloud service: the one place where the tests (and the program
// corvane-fake-cloud) imitate the service. It runs on the loopback test
// server and answers from a FakeCloudData model:
//
//   GET    /rest/services                 the service document (login)
//   GET    /rest/shots/atom               the shot feed: paged, filtered, sorted
//   GET    /rest/shots/{shot}/atom        a shot's clips, paged
//   DELETE /rest/shots/{shot}
//   GET    /rest/clips/{clip}/atom        a clip's files (absolute URLs back to this server)
//   GET    /rest/clips_metadata/{clip}    a clip's user-editable metadata
//   PUT    /rest/clips_metadata/{clip}    stores it
//   POST   /rest/trafficreport
//   POST   /rest/users/{user}/members/{member}/zedranwcon.zip
//                                         a member's camera profile (the XML body is recorded)
//   GET    /files/{clip}/{name}           the files themselves (ranges; authentication only when
//                                         the options ask for it)
//   GET    /ftproot/{name}                files below the FTP root (ranges; name may hold one "/")
//   GET    /rest/users/{company}/members/atom        members with their hCards, paged ("maxrecord")
//   POST   /rest/users/{company}/members             a new member
//   PUT    /rest/users/{company}/members/{member}    its hCard
//   PUT    /rest/users/{company}/members/{member}/password/
//   DELETE /rest/users/{company}/members/{member}
//   GET    /rest/users/{company}/members/{member}/property/assigned_metadata/atom
//                                                    the presets the member assigned, paged
//   POST   /rest/users/{company}/camcorders/{device}/ assigns a preset to the camcorder
//   GET    /rest/metadata/atom                       metadata presets, paged
//   GET    /rest/metadata/{number}/                  one preset
//   POST   /rest/metadata/                           a new preset (the service gives its number)
//   DELETE /rest/metadata/{number}
//   GET    /rest/events/atom                         events ("media", "item", "order")
//   POST   /rest/events                              a new event
//   POST   /rest/upload/proxy                        a file as a multipart form (kept in the data's uploads)
//   GET    /rest/users/{company}/camcorders/atom     camcorders, one page; "network_id" and "type" filter
//   GET    /rest/users/{company}/camcorders/{device} one camcorder's "zedraequipment" ("/" after it too)
//   POST   /rest/users/{company}/camcorders/         a new camcorder (Atom entry; "errmsglang" is ignored)
//   DELETE /rest/users/{company}/camcorders/{device}
//   GET    /rest/users/{company}/members/{member}/property/camcorders/atom
//                                                    the member's camcorders, paged ("page")
//   GET    /rest/clients/stream/{client}             a camera client's picture
//   POST   /rest/clients/command/{client}            a command for it (kept in the data's commands)
//
// What a request creates, changes or deletes is kept in the data, so a later
// read shows it; a body the service cannot read gets 400, an unknown member
// or preset 404, a member created twice 409.
//
// Everything below /rest/ and /ftproot/ asks for Basic authentication with
// the account of the options (SetPassword changes its password). Every
// request is recorded (Requests()), and what it was answered, a fault or
// not, and how far its body went (Server().Answers()). Faults are switched per route and page or
// file (SetFault); an outage (BeginOutage) of everything, of the calls or of
// the files comes before them all. A hook (SetShotFeedHook) may change the
// data before each page of the shot feed is answered. Documents are written
// with tinyxml2.
//
// Extending it: a new request is one line in RegisterRoutes plus its
// answer; new data goes into FakeCloudData (generated from the seed, or
// changed by a test through ChangeData); a new route name in FakeRoute gets
// faults for free.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/FakeCloudData.h"
#include "tests/support/HttpTestServer.h"

namespace corvane::test {

// The routes faults can be set on.
enum class FakeRoute {
    Services,
    ShotFeed,
    ClipFeed,
    FileFeed,
    DeleteShot,
    ClipMetadata,
    TrafficReport,
    File,
    FtpFile,
    CameraProfile,
    MemberFeed,
    Member,  // a member created, changed, given a password or deleted
    MetadataFeed,
    Metadata,  // one preset read, created or deleted
    AssignedMetadataFeed,
    AssignMetadata,
    EventFeed,
    Event,  // a new event
    Upload,
    DeviceFeed,
    Device,  // a camcorder read, created or deleted
    UserDeviceFeed,
    ClientStream,
    ClientCommand,
    // The shot feed asked for one shot by its global shot id (a fault of the
    // whole shot feed reaches these queries too; this reaches only them).
    ShotLookUp,
};

// What a route does instead of (or before) its normal answer.
struct FakeFault {
    int status = 0;                      // above 0: this status with an HTML error page
    bool unparsable = false;             // 200 with a body that is not XML
    std::chrono::milliseconds delay{0};  // the answer starts this much later
    // Faults of the answer's body as HttpTestServer plays them (files).
    HttpFault transfer = HttpFault::None;
    uint64_t afterBytes = 0;
    size_t throttleChunk = 0;  // above 0: the bytes a throttled answer sends at a time
    // Above 0: only the first `times` requests to the place meet the fault;
    // later ones meet the route's fault for every page and file, if one is
    // set, else its normal answer.
    int times = 0;
    // Above 0: the answer asks to be asked again after this many seconds (Retry-After).
    int retryAfterSeconds = 0;
};

// What an outage (FakeCloudService::BeginOutage) reaches: every request; the
// service's calls (every route but the files: feeds, lists, documents, the
// login); or its files (the clips' files and those below the FTP root), as a
// file store that is down while the calls answer.
enum class FakeOutageScope { Everything, Calls, Files };

// A read of a page of the shot feed, as FakeCloudService::SetShotFeedHook sees it.
struct FakeFeedRead {
    int32_t page = 1;
    std::vector<std::pair<std::string, std::string>> query;  // the request's query items, in order
};

// Where a fault applies: a route, one page of its feed (0: every page) or one
// of its files by name ("": every file). The clip metadata and file list
// routes name their files by clip number ("5003"), the clip feed by its
// shot's number ("1003"); the shot feed names a
// query for one shot by its global shot id, so that a fault on a page of the
// feed leaves such queries alone, and so does the look-up route (ShotLookUp),
// which reaches those queries only.
struct FakeFaultPlace {
    FakeFaultPlace(FakeRoute route, int32_t page = 0, std::string file = {})
        : route(route), page(page), file(std::move(file)) {}

    FakeRoute route;
    int32_t page;
    std::string file;
};

class FakeCloudService {
public:
    struct Options {
        int port = 0;  // 0: an ephemeral port
        std::string user = "alice";
        std::string password = "s3cret";
        FakeCloudData::Options data;
        int shotsPerPage = 10;
        int clipsPerPage = 10;
        int metadataPerPage = 10;  // also of the assigned presets; members go by "maxrecord" (20 without)
        int devicesPerPage = 2;    // of a member's camcorders
        // Not empty: the main media of every clip is a real video clip, made
        // once with ffmpeg into this folder and kept there for later runs.
        std::string mediaCache;
        // The files below /files/ ask for Basic authentication with the account
        // too (as a file server of another origin might).
        bool filesNeedAuthentication = false;
        // Both set: the service speaks HTTPS with this certificate and key.
        std::string certificateFile;
        std::string keyFile;
        // False: the feeds leave their total of entries (opensearch:totalResults)
        // out, as a service may; they still link their next page.
        bool feedTotals = true;
    };

    // Runs before a page of the shot feed is answered (not a query for one
    // shot by its global shot id), with the data the page is answered from,
    // under the service's lock: it may change the data (delete or add shots
    // between two page reads of a read under way), but not call the service.
    using ShotFeedHook = std::function<void(const FakeFeedRead& read, FakeCloudData& data)>;

    FakeCloudService();
    explicit FakeCloudService(const Options& options);
    FakeCloudService(const FakeCloudService&) = delete;
    FakeCloudService& operator=(const FakeCloudService&) = delete;

    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const { return server_.BaseUrl(); }
    // As it was made: SetPassword changes the account's password, not these.
    const Options& GetOptions() const { return options_; }
    HttpTestServer& Server() { return server_; }
    const HttpTestServer& Server() const { return server_; }

    // A copy of the data as it is now.
    FakeCloudData Data() const;
    // Changes the data while no request reads it.
    void ChangeData(const std::function<void(FakeCloudData&)>& change);
    // The account's password from now on (the password changed on the
    // service): requests that carry another one get 401.
    void SetPassword(std::string password);
    // Null: none.
    void SetShotFeedHook(ShotFeedHook hook);

    std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
    void ClearRequests() { server_.ClearRequests(); }

    void SetFault(const FakeFaultPlace& place, const FakeFault& fault);
    // The fault on every route, for every page and file: a service in
    // maintenance answers 503 everywhere.
    void SetFaultOnEveryRoute(const FakeFault& fault);
    // Ends the fault of that place; the faults of other places stay.
    void ClearFault(const FakeFaultPlace& place);
    // The requests that have met the fault of that place since it was set; 0 without one.
    int FaultMet(const FakeFaultPlace& place) const;
    void ClearFaults();
    // An outage: until EndOutage every request that the scope reaches meets
    // the fault (its times ignored), whatever fault its own place has; those
    // faults stay for after it.
    void BeginOutage(const FakeFault& fault, FakeOutageScope scope = FakeOutageScope::Everything);
    void EndOutage();
    // The requests that have met the outage since it began; 0 without one.
    int OutageMet() const;

    // The traffic reports received, as their decoded form fields.
    std::vector<std::vector<std::pair<std::string, std::string>>> TrafficReports() const;

private:
    struct Query;

    void RegisterRoutes();
    // Members, metadata presets and events.
    void RegisterAccountRoutes();
    // Uploads, camcorders and camera clients.
    void RegisterDeviceRoutes();
    // The route of an authenticated request below /rest/.
    void Rest(const std::string& method, const std::string& pattern,
              std::function<HttpRoute(const RecordedRequest&, const std::vector<std::string>&)> answer);
    // Makes the route ask for the account, with its password as it is now.
    void AskForAccount(HttpRoute& route) const;
    // A route's fault for that page or file, if any; counts the request against the fault's times.
    bool FindFault(FakeRoute route, int32_t page, const std::string& file, FakeFault& fault);
    // Applies a fault of the route, or answers normally.
    HttpRoute Answer(FakeRoute route, int32_t page, const std::string& file, const std::function<HttpRoute()>& normal);
    // The answer that plays the fault.
    static HttpRoute Faulted(const FakeFault& fault, const std::function<HttpRoute()>& normal);

    HttpRoute ServiceDocument() const;
    HttpRoute ShotFeed(const Query& query) const;
    HttpRoute ClipFeed(int32_t shotNumber, const Query& query) const;
    HttpRoute FileFeed(int32_t clipNumber) const;
    HttpRoute ClipMetadataDocument(int32_t clipNumber) const;
    HttpRoute StoreClipMetadata(int32_t clipNumber, const std::string& body);
    HttpRoute DeleteShot(int32_t shotNumber);
    HttpRoute TrafficReport(const std::string& body);
    HttpRoute File(int32_t clipNumber, const std::string& name) const;
    HttpRoute FtpFile(const std::string& name) const;
    HttpRoute CameraProfile() const;
    HttpRoute MemberFeed(const std::string& company, const Query& query) const;
    HttpRoute CreateMember(const std::string& company, const std::string& body);
    HttpRoute UpdateMember(const std::string& company, const std::string& fn, const std::string& body);
    HttpRoute SetPassword(const std::string& company, const std::string& fn, const std::string& body);
    HttpRoute DeleteMember(const std::string& company, const std::string& fn);
    HttpRoute MetadataFeed(const Query& query) const;
    HttpRoute MetadataDocument(int32_t number) const;
    HttpRoute CreateMetadata(const std::string& body);
    HttpRoute DeleteMetadata(int32_t number);
    HttpRoute AssignedMetadataFeed(const std::string& company, const std::string& member, const Query& query) const;
    HttpRoute AssignMetadata(const std::string& company, const std::string& device, const std::string& body);
    HttpRoute EventFeed(const Query& query) const;
    HttpRoute CreateEvent(const std::string& body);
    HttpRoute ReceiveUpload(const RecordedRequest& request);
    HttpRoute DeviceFeed(const std::string& company, const Query& query) const;
    HttpRoute DeviceDocument(const std::string& company, const std::string& id) const;
    HttpRoute CreateDevice(const std::string& company, const std::string& body);
    HttpRoute DeleteDevice(const std::string& company, const std::string& id);
    HttpRoute UserDeviceFeed(const std::string& company, const std::string& member, const Query& query) const;
    HttpRoute ClientStream(const std::string& client) const;
    HttpRoute ReceiveCommand(const std::string& client, const std::string& body);
    // The absolute URL of a clip's file, as entries name it.
    std::string FileUrl(int32_t clipNumber, const FakeFile& file) const;

    Options options_;
    mutable std::mutex mutex_;
    FakeCloudData data_;
    struct PlacedFault {
        FakeFault fault;
        int met = 0;  // requests that met it
    };
    std::map<std::tuple<FakeRoute, int32_t, std::string>, PlacedFault> faults_;
    std::string password_;  // the account's, as it is now
    std::optional<FakeFault> outage_;
    FakeOutageScope outageScope_ = FakeOutageScope::Everything;
    int outageMet_ = 0;
    ShotFeedHook shotFeedHook_;
    std::vector<std::vector<std::pair<std::string, std::string>>> trafficReports_;
    // Last: it goes first and stops calling into the members above.
    HttpTestServer server_;
};

}  // namespace corvane::test
