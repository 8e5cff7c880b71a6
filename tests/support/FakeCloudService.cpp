/*
 * Plays a cloud service over HTTP from one FakeCloudData in memory. The constructor prepares the
 * data and registers handlers on the server. A REST request passes the account check in Rest, then
 * the fault look-up in Answer, and then a method that reads or changes the data and builds the
 * HttpRoute to send. Tests steer it meanwhile by changing data, placing faults or starting an
 * outage. One mutex guards the data, password, hook, faults and reports. It is not recursive, so
 * code that holds it must not call a method that takes it.
 */
#include "tests/support/FakeCloudService.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <system_error>

#include "tests/support/FakeMedia.h"

namespace corvane::test {
namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

constexpr const char* AtomNamespace = "http://www.w3.org/2005/Atom";
constexpr const char* OpenSearchNamespace = "urn:corvane:fake:opensearch";
constexpr const char* AtomType = "application/atom+xml; charset=utf-8";
// WriteClipMain picks one by the shot number modulo 3, so three shots in a row show all of them.
// The divisor there has to match the count here.
constexpr const char* ClipSchemas[] = {
    "urn:schemas-Ostrevan:Zedra:ClipMetadata:v3.1",
    "urn:schemas-Ostrevan:Zedra:ClipMetadata:Fenwa:v1.0",
    "urn:schemas-Ostrevan:Zedra:ClipMetadata:Oriel:v2.0",
};

// Appends an element; with a text when one is given.
XMLElement* Add(XMLElement* parent, const char* name, const std::optional<std::string>& text = std::nullopt) {
    XMLElement* element = parent->InsertNewChildElement(name);
    // An empty string still makes a text node; only a missing text leaves the element without one.
    if (text) element->SetText(text->c_str());
    return element;
}

// The child of that name, made when missing.
XMLElement* Child(XMLElement* parent, const char* name) {
    // Takes the first child of that name before making one, so that several fields can share a
    // container such as "Shoot" without a second element of that name.
    XMLElement* child = parent->FirstChildElement(name);
    return child != nullptr ? child : parent->InsertNewChildElement(name);
}

// The declaration has to come before the root in XML. The returned element belongs to the document
// and lives only as long as it does.
XMLElement* NewDocument(XMLDocument& document, const char* root) {
    document.InsertEndChild(document.NewDeclaration());
    return document.InsertEndChild(document.NewElement(root))->ToElement();
}

std::string Print(const XMLDocument& document) {
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // CStrSize counts the closing null character, which must not become part of the body.
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

// The XML is copied into the route as text, so the caller's document may end afterwards.
HttpRoute XmlAnswer(const XMLDocument& document, const char* contentType = AtomType) {
    HttpRoute route;
    route.contentType = contentType;
    route.body = Print(document);
    return route;
}

// The body is HTML, not XML, so a client that parses before it looks at the status does not find a
// feed.
HttpRoute ErrorAnswer(int status) {
    HttpRoute route;
    route.status = status;
    route.contentType = "text/html";
    route.body = "<html><body><h1>Error " + std::to_string(status) + "</h1></body></html>";
    return route;
}

// The answer that serves a file's bytes.
HttpRoute FileContent(const FakeFile& file) {
    HttpRoute route;
    route.contentType = file.mediaType;
    // The first source that is set wins: a file on disk, then generated bytes, then the content.
    // This is how media from the cache replaces the generated size that AddShot gave the same
    // file.
    if (!file.localPath.empty()) {
        route.file = file.localPath;
    } else if (file.generatedSize > 0) {
        route.generatedSize = file.generatedSize;
    } else {
        route.body = file.content;
    }
    return route;
}

// A whole path segment as a number; none for anything else.
std::optional<int32_t> Number(const std::string& text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12" gives 12, while "12a", " 12" and "+12" give none, and
    // so does a number too large for 32 bits. A leading minus is accepted.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The user-editable fields and where they stand below "ClipMetadata".
struct EditableField {
    std::vector<const char*> path;
    // Each row sets either text or number and leaves the other null; reading and writing both test
    // text first and then use number unchecked.
    std::optional<std::string> FakeClipMetadata::*text;
    uint32_t FakeClipMetadata::*number;
};
// One table serves both reading and writing, so a new row here is enough for both. The order of
// the rows is the order in which the elements are written.
const EditableField EditableFields[] = {
    {{"UserClipName"}, &FakeClipMetadata::userClipName, nullptr},
    {{"Access", "Creator"}, &FakeClipMetadata::creator, nullptr},
    {{"Shoot", "Shooter"}, &FakeClipMetadata::shooter, nullptr},
    {{"Shoot", "Location", "PlaceName"}, &FakeClipMetadata::placeName, nullptr},
    {{"Shoot", "Location", "Altitude"}, &FakeClipMetadata::altitude, nullptr},
    {{"Shoot", "Location", "Longitude"}, &FakeClipMetadata::longitude, nullptr},
    {{"Shoot", "Location", "Latitude"}, &FakeClipMetadata::latitude, nullptr},
    {{"Scenario", "ProgramName"}, &FakeClipMetadata::programName, nullptr},
    {{"Scenario", "SceneNo."}, nullptr, &FakeClipMetadata::sceneNo},
    {{"Scenario", "TakeNo."}, nullptr, &FakeClipMetadata::takeNo},
    {{"News", "Reporter"}, &FakeClipMetadata::reporter, nullptr},
    {{"News", "Purpose"}, &FakeClipMetadata::purpose, nullptr},
    {{"News", "Object"}, &FakeClipMetadata::object, nullptr},
};

// Writes what ReadEditableMetadata reads back, so an unset text, an empty text and a number 0 each
// need their own form.
void WriteEditableMetadata(XMLElement* clipMetadata, const FakeClipMetadata& metadata) {
    for (const EditableField& field : EditableFields) {
        std::optional<std::string> text;
        if (field.text != nullptr) {
            text = metadata.*field.text;
            // An unset text leaves its element out entirely, while an empty one is written.
            if (!text) continue;
        } else if (metadata.*field.number != 0) {
            // A number 0 keeps text unset, so its element is written without text, which reads
            // back as 0.
            text = std::to_string(metadata.*field.number);
        }
        XMLElement* parent = clipMetadata;
        // Walks all names but the last. For "Shoot", "Location", "Altitude" it finds or makes the
        // first two, and Altitude is then added below Location.
        for (size_t i = 0; i + 1 < field.path.size(); ++i) parent = Child(parent, field.path[i]);
        Add(parent, field.path.back(), text);
    }
}

// Starts from an empty FakeClipMetadata, so a field whose element is missing keeps its starting
// value.
FakeClipMetadata ReadEditableMetadata(const XMLElement* clipMetadata) {
    FakeClipMetadata metadata;
    for (const EditableField& field : EditableFields) {
        const XMLElement* element = clipMetadata;
        // Once a name on the path is missing, element stays null for the rest of the path.
        for (const char* name : field.path) element = element != nullptr ? element->FirstChildElement(name) : nullptr;
        if (element == nullptr) continue;
        const char* text = element->GetText();
        if (field.text != nullptr) {
            // An element without text gives an empty text that is set, unlike a missing element,
            // which leaves the field unset.
            metadata.*field.text = text != nullptr ? text : "";
        } else {
            // strtoul gives 0 for a text that does not begin with a number, so such a body is
            // accepted and not refused.
            metadata.*field.number = text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0;
        }
    }
    return metadata;
}

void AddConnection(XMLElement* connection, const char* name, const FakeClip& clip) {
    XMLElement* element = Add(connection, name);
    Add(element, "ClipName", clip.clipName);
    Add(element, "GlobalClipID", clip.globalClipId);
}

// The clip main element of the clip at index; with wholeShot, of the whole
// shot (its duration, no Previous or Next) as its top clip.
void WriteClipMain(tinyxml2::XMLNode* parent, const FakeShot& shot, size_t index, bool wholeShot) {
    // The index must be within the shot's clips; the shot must have at least one, as the first is
    // named below as "Top".
    const FakeClip& clip = shot.clips[index];
    // The parent may be an element, as in the feeds, or the document itself, as when File serves
    // the clip's XML; hence the plain node type and the way by GetDocument.
    XMLElement* main = parent->InsertEndChild(parent->GetDocument()->NewElement("ClipMain"))->ToElement();
    main->SetAttribute("xmlns", ClipSchemas[shot.number % 3]);
    XMLElement* content = Add(main, "ClipContent");
    Add(content, "ClipName", clip.clipName);
    Add(content, "GlobalClipID", clip.globalClipId);
    // With clips of 60 and 90 frames the whole shot has duration 150, while its second clip has 90
    // and, below, offset 60.
    Add(content, "Duration", std::to_string(wholeShot ? shot.DurationFrames() : clip.durationFrames))
        ->SetAttribute("timecode", shot.startTimecode.c_str());
    Add(content, "EditUnit", "1001/30000");
    Add(content, "Format", "MP4");

    XMLElement* relation = Add(content, "Relation");
    Add(relation, "OffsetInShot", std::to_string(wholeShot ? 0 : clip.offsetInShot));
    Add(relation, "GlobalShotID", shot.globalShotId);
    XMLElement* connection = Add(relation, "Connection");
    // The links chain the clips: the first has no Previous and the last no Next. In a shot of
    // three, the clip at index 1 gets both.
    AddConnection(connection, "Top", shot.clips.front());
    if (!wholeShot && index > 0) AddConnection(connection, "Previous", shot.clips[index - 1]);
    if (!wholeShot && index + 1 < shot.clips.size()) AddConnection(connection, "Next", shot.clips[index + 1]);

    XMLElement* essence = Add(content, "EssenceList");
    XMLElement* video = Add(essence, "Video");
    XMLElement* codec = Add(video, "Codec", "AVC");
    codec->SetAttribute("Class", "High");
    codec->SetAttribute("BitRate", "50");
    Add(video, "ActivePixel", "1920");
    Add(video, "ActiveLine", "1080");
    Add(video, "FrameRate", "29.97i")->SetAttribute("DropFrameFlag", "true");
    Add(video, "TimecodeType", "Drop");
    Add(video, "StartTimecode", shot.startTimecode);
    Add(video, "AspectRatio", "16:9");
    XMLElement* audio = Add(essence, "Audio");
    Add(audio, "Codec", "LPCM")->SetAttribute("BitRate", "1.536");
    Add(audio, "Channel", "2");
    Add(audio, "SamplingRate", "48000");
    Add(audio, "BitsPerSample", "24");

    XMLElement* metadata = Add(content, "ClipMetadata");
    WriteEditableMetadata(metadata, clip.metadata);
    // The editable fields may already have made "Access". Child reuses it, or makes it when no
    // creator was written.
    Add(Child(metadata, "Access"), "CreationDate", shot.uploaded.AtomText());
    XMLElement* device = Add(metadata, "Device");
    Add(device, "Manufacturer", "Corvane Test");
    Add(device, "SerialNo.", "SN-" + std::to_string(shot.number));
    Add(device, "ModelName", "FAKE-CAM 1");
    // As with "Access", the position joins the place fields in one "Location".
    Add(Child(Child(metadata, "Shoot"), "Location"), "Source", "GPS");
    XMLElement* memos = Add(metadata, "MemoList");
    // The first memo carries the shot's media and number; the shot's own memos follow in their
    // order.
    Add(Add(memos, "Memo"), "Text", "media: " + shot.media + " id: " + std::to_string(shot.number));
    for (const std::string& memo : shot.memos) Add(Add(memos, "Memo"), "Text", memo);
    // The same flag made AddShot choose the "PROXY" file, so a shot with the "VIDEO" file ends
    // here without a "Proxy" block.
    if (!shot.proxyForm) return;
    XMLElement* proxy = Add(metadata, "Proxy");
    Add(proxy, "ProxyFormat", "MP4");
    XMLElement* elements = Add(proxy, "ProxyElementList");
    XMLElement* proxyVideo = Add(elements, "ProxyVideo");
    Add(proxyVideo, "ProxyVideoCodec", "AVC");
    Add(proxyVideo, "ProxyVideoBitRate", "1500");
    Add(proxyVideo, "ProxyFrameRate", "29.97/1");
    Add(proxyVideo, "ProxyResolution", "320x180");
    Add(proxyVideo, "AspectRatio", "16:9");
    Add(proxyVideo, "OnScreenTimecode", "OFF");
    XMLElement* proxyAudio = Add(elements, "ProxyAudio");
    Add(proxyAudio, "ProxyAudioCodec", "AAC");
    Add(proxyAudio, "ProxyAudioBitRate", "128");
    Add(proxyAudio, "ProxySamplingRate", "48000");
}

// A feed with its counters and links; the entries follow. Without
// tellTotal the feed does not say how many entries it has.
XMLElement* NewFeed(XMLDocument& document, const std::string& title, const std::string& selfUrl, int32_t page,
                    int32_t perPage, size_t total, bool tellTotal) {
    XMLElement* feed = NewDocument(document, "feed");
    feed->SetAttribute("xmlns", AtomNamespace);
    feed->SetAttribute("xmlns:opensearch", OpenSearchNamespace);
    Add(feed, "title", title);
    XMLElement* self = Add(feed, "link");
    self->SetAttribute("rel", "self");
    self->SetAttribute("href", (selfUrl + "?page=" + std::to_string(page)).c_str());
    // A next link is given while entries remain. With 12 entries and 5 a page, pages 1 and 2 have
    // one (5 and 10 are below 12) and page 3 does not. The 64-bit product stands up to any page
    // number a request names.
    if (static_cast<int64_t>(page) * perPage < static_cast<int64_t>(total)) {
        XMLElement* next = Add(feed, "link");
        next->SetAttribute("rel", "next");
        next->SetAttribute("href", (selfUrl + "?page=" + std::to_string(int64_t{page} + 1)).c_str());
    }
    Add(feed, "id", "urn:corvane:fake:feed:" + title);
    if (tellTotal) Add(feed, "opensearch:totalResults", std::to_string(total));
    // Counted from 1: page 3 with 5 entries a page starts at 11.
    Add(feed, "opensearch:startIndex", std::to_string(static_cast<int64_t>(page - 1) * perPage + 1));
    Add(feed, "opensearch:itemsPerPage", std::to_string(perPage));
    return feed;
}

// The items of one page, counted from 1.
template <class T>
std::vector<T> PageOf(const std::vector<T>& items, int32_t page, int32_t perPage) {
    // Both ends are cut to the size. Of 12 items with 5 a page, page 3 holds items 10 and 11,
    // counted from 0, and page 4 starts and ends at 12, so it is empty. The page must be at least
    // 1, which Query::Page sees to. Items are copied, so callers with large ones pass pointers or
    // indexes.
    const auto first = std::min<int64_t>(static_cast<int64_t>(page - 1) * perPage, items.size());
    const auto last = std::min<int64_t>(first + perPage, items.size());
    return std::vector<T>(items.begin() + first, items.begin() + last);
}

// The href is written in any case; an empty src or type leaves its attribute out.
void AddLink(XMLElement* entry, const char* name, const char* rel, const std::string& href, const std::string& src,
             const std::string& type) {
    XMLElement* link = Add(entry, name);
    link->SetAttribute("rel", rel);
    link->SetAttribute("href", href.c_str());
    if (!src.empty()) link->SetAttribute("src", src.c_str());
    if (!type.empty()) link->SetAttribute("type", type.c_str());
}

}  // namespace

// The query items of a request.
struct FakeCloudService::Query {
    std::vector<std::pair<std::string, std::string>> items;

    // The first item of that name counts. A missing item gives "" like an empty one, so an empty
    // filter filters nothing.
    std::string Get(const std::string& name) const {
        for (const auto& [key, value] : items) {
            if (key == name) return value;
        }
        return {};
    }
    // Pages below 1 and pages that are no number are page 1.
    int32_t Page() const {
        const std::optional<int32_t> page = Number(Get("page"));
        return page && *page > 1 ? *page : 1;
    }
};

FakeCloudService::FakeCloudService() : FakeCloudService(Options{}) {}

// Puts real media in place before RegisterRoutes. Until then no handler can reach the data, which
// is why the loop works without the lock.
FakeCloudService::FakeCloudService(const Options& options)
    : options_(options),
      data_(options.data),
      password_(options.password),
      server_(HttpTestServer::Options{options.port, options.certificateFile, options.keyFile}) {
    if (!options_.mediaCache.empty()) {
        for (FakeShot& shot : data_.shots) {
            for (FakeClip& clip : shot.clips) {
                if (FakeFile* media = clip.MainMedia()) {
                    // The clip's path replaces its generated bytes, since FileContent looks at the
                    // local path first. Generated clips have four lengths only, 60 to 150 frames,
                    // so the calls repeat the same few arguments.
                    media->localPath = MakeTestClip(options_.mediaCache, clip.durationFrames);
                }
            }
        }
    }
    RegisterRoutes();
}

// Ties each method and path to a method of this class. A star stands for one path segment and
// arrives in matched. Answer gets the route, page and name under which a test can place a fault;
// page 0 and "" mean the route has none. The lambdas may capture locals by reference because
// Answer calls them before it returns.
void FakeCloudService::RegisterRoutes() {
    using Matched = std::vector<std::string>;
    Rest("GET", "/rest/services", [this](const RecordedRequest&, const Matched&) {
        return Answer(FakeRoute::Services, 0, "", [this] { return ServiceDocument(); });
    });
    Rest("GET", "/rest/shots/atom", [this](const RecordedRequest& request, const Matched&) {
        const Query query{HttpTestServer::QueryItems(request.target)};
        // A query for one shot names it by its global shot id.
        const std::string globalShotId = query.Get("global_shot_id");
        // Only a read of the feed runs the hook, not a look-up of one shot. It runs before the
        // page is built, so a test can change the data between two pages.
        if (globalShotId.empty()) {
            // The hook gets the data while the lock is held, so it must work on its argument and
            // not call the service. The block ends the lock before Answer takes it again.
            std::lock_guard<std::mutex> lock(mutex_);
            if (shotFeedHook_) shotFeedHook_(FakeFeedRead{query.Page(), query.items}, data_);
        }
        return Answer(FakeRoute::ShotFeed, query.Page(), globalShotId, [&] { return ShotFeed(query); });
    });
    // The shot number as written in the path is also the name for faults, so a fault can hit the
    // feed of one shot. A segment that is no number gives 404, but only after the fault look-up.
    Rest("GET", "/rest/shots/*/atom", [this](const RecordedRequest& request, const Matched& matched) {
        const Query query{HttpTestServer::QueryItems(request.target)};
        const std::optional<int32_t> shot = Number(matched[0]);
        return Answer(FakeRoute::ClipFeed, query.Page(), matched[0],
                      [&] { return shot ? ClipFeed(*shot, query) : ErrorAnswer(404); });
    });
    Rest("DELETE", "/rest/shots/*", [this](const RecordedRequest&, const Matched& matched) {
        const std::optional<int32_t> shot = Number(matched[0]);
        return Answer(FakeRoute::DeleteShot, 0, "", [&] { return shot ? DeleteShot(*shot) : ErrorAnswer(404); });
    });
    Rest("GET", "/rest/clips/*/atom", [this](const RecordedRequest& request, const Matched& matched) {
        const Query query{HttpTestServer::QueryItems(request.target)};
        const std::optional<int32_t> clip = Number(matched[0]);
        return Answer(FakeRoute::FileFeed, query.Page(), matched[0],
                      [&] { return clip ? FileFeed(*clip) : ErrorAnswer(404); });
    });
    Rest("GET", "/rest/clips_metadata/*", [this](const RecordedRequest&, const Matched& matched) {
        const std::optional<int32_t> clip = Number(matched[0]);
        return Answer(FakeRoute::ClipMetadata, 0, matched[0],
                      [&] { return clip ? ClipMetadataDocument(*clip) : ErrorAnswer(404); });
    });
    // Shares its route value with the GET above, so a fault placed on ClipMetadata meets reads and
    // writes and counts them together.
    Rest("PUT", "/rest/clips_metadata/*", [this](const RecordedRequest& request, const Matched& matched) {
        const std::optional<int32_t> clip = Number(matched[0]);
        return Answer(FakeRoute::ClipMetadata, 0, matched[0],
                      [&] { return clip ? StoreClipMetadata(*clip, request.body) : ErrorAnswer(404); });
    });
    Rest("POST", "/rest/trafficreport", [this](const RecordedRequest& request, const Matched&) {
        return Answer(FakeRoute::TrafficReport, 0, "", [&] { return TrafficReport(request.body); });
    });
    // Registered without Rest, so files need no account unless the option asks for it. The account
    // is then put on the finished route, after the fault look-up has taken place and been counted.
    server_.SetHandler("GET", "/files/*/*", [this](const RecordedRequest&, const Matched& matched) {
        const std::optional<int32_t> clip = Number(matched[0]);
        HttpRoute route = Answer(FakeRoute::File, 0, matched[1],
                                 [&] { return clip ? File(*clip, matched[1]) : ErrorAnswer(404); });
        if (options_.filesNeedAuthentication) AskForAccount(route);
        return route;
    });
    // A star covers one segment only, so files directly in the root and files one folder down need
    // a pattern each. The two segments are joined into "folder/name" for the look-up.
    for (const char* pattern : {"/ftproot/*", "/ftproot/*/*"}) {
        Rest("GET", pattern, [this](const RecordedRequest&, const Matched& matched) {
            const std::string name = matched.size() == 1 ? matched[0] : matched[0] + "/" + matched[1];
            return Answer(FakeRoute::FtpFile, 0, name, [&] { return FtpFile(name); });
        });
    }
    // The same profile is served for any user and member; the two matched segments are not looked
    // at.
    Rest("POST", "/rest/users/*/members/*/zedranwcon.zip", [this](const RecordedRequest&, const Matched&) {
        return Answer(FakeRoute::CameraProfile, 0, "", [this] { return CameraProfile(); });
    });
    RegisterAccountRoutes();
    RegisterDeviceRoutes();
}

// These routes give Answer no name, so a fault here is placed by route and page alone. The
// requests that create, change or delete a member share one route value, as do those for a single
// metadata preset.
void FakeCloudService::RegisterAccountRoutes() {
    using Matched = std::vector<std::string>;
    Rest("GET", "/rest/users/*/members/atom", [this](const RecordedRequest& request, const Matched& matched) {
        const Query query{HttpTestServer::QueryItems(request.target)};
        return Answer(FakeRoute::MemberFeed, query.Page(), "", [&] { return MemberFeed(matched[0], query); });
    });
    Rest("POST", "/rest/users/*/members", [this](const RecordedRequest& request, const Matched& matched) {
        return Answer(FakeRoute::Member, 0, "", [&] { return CreateMember(matched[0], request.body); });
    });
    Rest("PUT", "/rest/users/*/members/*", [this](const RecordedRequest& request, const Matched& matched) {
        return Answer(FakeRoute::Member, 0, "", [&] { return UpdateMember(matched[0], matched[1], request.body); });
    });
    Rest("PUT", "/rest/users/*/members/*/password/", [this](const RecordedRequest& request, const Matched& matched) {
        return Answer(FakeRoute::Member, 0, "", [&] { return SetPassword(matched[0], matched[1], request.body); });
    });
    Rest("DELETE", "/rest/users/*/members/*", [this](const RecordedRequest&, const Matched& matched) {
        return Answer(FakeRoute::Member, 0, "", [&] { return DeleteMember(matched[0], matched[1]); });
    });
    Rest("GET", "/rest/users/*/members/*/property/assigned_metadata/atom",
         [this](const RecordedRequest& request, const Matched& matched) {
             const Query query{HttpTestServer::QueryItems(request.target)};
             return Answer(FakeRoute::AssignedMetadataFeed, query.Page(), "",
                           [&] { return AssignedMetadataFeed(matched[0], matched[1], query); });
         });
    Rest("POST", "/rest/users/*/camcorders/*/", [this](const RecordedRequest& request, const Matched& matched) {
        return Answer(FakeRoute::AssignMetadata, 0, "",
                      [&] { return AssignMetadata(matched[0], matched[1], request.body); });
    });
    Rest("GET", "/rest/metadata/atom", [this](const RecordedRequest& request, const Matched&) {
        const Query query{HttpTestServer::QueryItems(request.target)};
        return Answer(FakeRoute::MetadataFeed, query.Page(), "", [&] { return MetadataFeed(query); });
    });
    // The slash at the end matches the address MetadataUrl writes, so a link taken from a feed
    // leads here.
    Rest("GET", "/rest/metadata/*/", [this](const RecordedRequest&, const Matched& matched) {
        const std::optional<int32_t> number = Number(matched[0]);
        return Answer(FakeRoute::Metadata, 0, "",
                      [&] { return number ? MetadataDocument(*number) : ErrorAnswer(404); });
    });
    Rest("POST", "/rest/metadata/", [this](const RecordedRequest& request, const Matched&) {
        return Answer(FakeRoute::Metadata, 0, "", [&] { return CreateMetadata(request.body); });
    });
    Rest("DELETE", "/rest/metadata/*", [this](const RecordedRequest&, const Matched& matched) {
        const std::optional<int32_t> number = Number(matched[0]);
        return Answer(FakeRoute::Metadata, 0, "", [&] { return number ? DeleteMetadata(*number) : ErrorAnswer(404); });
    });
    // The event feed has no pages, hence page 0 for faults.
    Rest("GET", "/rest/events/atom", [this](const RecordedRequest& request, const Matched&) {
        const Query query{HttpTestServer::QueryItems(request.target)};
        return Answer(FakeRoute::EventFeed, 0, "", [&] { return EventFeed(query); });
    });
    Rest("POST", "/rest/events", [this](const RecordedRequest& request, const Matched&) {
        return Answer(FakeRoute::Event, 0, "", [&] { return CreateEvent(request.body); });
    });
}

void FakeCloudService::Rest(const std::string& method, const std::string& pattern,
                            std::function<HttpRoute(const RecordedRequest&, const std::vector<std::string>&)> answer) {
    // The account is checked here, with its password as it is now: a request
    // that the service refuses neither changes nor counts anything (faults met).
    server_.SetHandler(method, pattern,
                       [this, answer = std::move(answer)](const RecordedRequest& request,
                                                          const std::vector<std::string>& matched) {
                           // An otherwise empty route that carries the account. It serves for the
                           // comparison and, when the header differs, as the refusal itself.
                           HttpRoute refused;
                           AskForAccount(refused);
                           if (request.Header("Authorization") !=
                               HttpTestServer::BasicAuthorization(refused.user, refused.password)) {
                               return refused;  // the server answers 401
                           }
                           HttpRoute route = answer(request, matched);
                           // The server checks the account a route carries, so the real answer
                           // needs it too; it is read again because the password may have changed
                           // while the answer was made.
                           AskForAccount(route);
                           return route;
                       });
}

// Takes the lock, so it must be called without it. The user name is fixed by the options; only the
// password can change.
void FakeCloudService::AskForAccount(HttpRoute& route) const {
    std::lock_guard<std::mutex> lock(mutex_);
    route.user = options_.user;
    route.password = password_;
}

// Changes the password that REST requests are checked against. The overload with a company and fn
// changes only what is recorded for a member.
void FakeCloudService::SetPassword(std::string password) {
    std::lock_guard<std::mutex> lock(mutex_);
    password_ = std::move(password);
}

void FakeCloudService::SetShotFeedHook(ShotFeedHook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    shotFeedHook_ = std::move(hook);
}

// A copy made under the lock: later requests do not change it, and a test can read it without
// locking.
FakeCloudData FakeCloudService::Data() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
}

// Runs the change while the lock is held, so no request sees it half done. The function must not
// call the service's locking methods, which would wait for ever, nor keep the reference.
void FakeCloudService::ChangeData(const std::function<void(FakeCloudData&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(data_);
}

// Replaces a fault at the same place and starts its count at 0 again, even when the new fault
// equals the old one.
void FakeCloudService::SetFault(const FakeFaultPlace& place, const FakeFault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[{place.route, place.page, place.file}] = PlacedFault{fault, 0};
}

void FakeCloudService::SetFaultOnEveryRoute(const FakeFault& fault) {
    // To ClientCommand: the look-ups by global shot id meet the shot feed's fault.
    for (int route = static_cast<int>(FakeRoute::Services); route <= static_cast<int>(FakeRoute::ClientCommand);
         ++route) {
        // Page and file keep their defaults, so the fault covers the whole route. Each call takes
        // the lock by itself; a request in between may still find a route without its fault.
        SetFault({static_cast<FakeRoute>(route)}, fault);
    }
}

void FakeCloudService::ClearFault(const FakeFaultPlace& place) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.erase({place.route, place.page, place.file});
}

// Looks for exactly this place, without the wider places FindFault falls back to. After ClearFault
// the count is gone and 0 is returned.
int FakeCloudService::FaultMet(const FakeFaultPlace& place) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = faults_.find({place.route, place.page, place.file});
    return found != faults_.end() ? found->second.met : 0;
}

void FakeCloudService::ClearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

// Replaces an outage that is under way and counts from 0 again. Placed faults stay, but where the
// outage applies they are neither used nor counted.
void FakeCloudService::BeginOutage(const FakeFault& fault, FakeOutageScope scope) {
    std::lock_guard<std::mutex> lock(mutex_);
    outage_ = fault;
    outageScope_ = scope;
    outageMet_ = 0;
}

// Resets the count as well, so OutageMet has to be read before this call.
void FakeCloudService::EndOutage() {
    std::lock_guard<std::mutex> lock(mutex_);
    outage_.reset();
    outageMet_ = 0;
}

int FakeCloudService::OutageMet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outageMet_;
}

std::vector<std::vector<std::pair<std::string, std::string>>> FakeCloudService::TrafficReports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return trafficReports_;
}

// Decides whether a request meets a fault, and counts it. An outage in scope comes first; after it
// the places are tried from the narrowest to the widest, and the first that still has a turn is
// used.
bool FakeCloudService::FindFault(FakeRoute route, int32_t page, const std::string& file, FakeFault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    // For the scope Files this must be true; for a scope that is neither Files nor Everything it
    // must be false, so the two halves do not overlap.
    const bool ofFiles = route == FakeRoute::File || route == FakeRoute::FtpFile;
    if (outage_ &&
        (outageScope_ == FakeOutageScope::Everything || ofFiles == (outageScope_ == FakeOutageScope::Files))) {
        ++outageMet_;
        fault = *outage_;
        return true;
    }
    // The place itself, then the file on every page, then the whole route;
    // a look-up by global shot id meets the look-ups' faults first.
    std::vector<std::tuple<FakeRoute, int32_t, std::string>> keys;
    // For the shot feed a name that is not empty is a global shot id, so the request is a look-up
    // of one shot.
    if (route == FakeRoute::ShotFeed && !file.empty()) {
        keys = {std::make_tuple(FakeRoute::ShotLookUp, int32_t{0}, file),
                std::make_tuple(FakeRoute::ShotLookUp, int32_t{0}, std::string())};
    }
    // Page 2 of the clips of shot 7 tries (ClipFeed, 2, "7"), (ClipFeed, 0, "7") and (ClipFeed, 0,
    // ""). A fault with page 2 but no name is therefore not met on a route that gives a name.
    for (const auto& key : {std::make_tuple(route, page, file), std::make_tuple(route, int32_t{0}, file),
                            std::make_tuple(route, int32_t{0}, std::string())}) {
        keys.push_back(key);
    }
    for (const auto& key : keys) {
        const auto found = faults_.find(key);
        if (found == faults_.end()) continue;
        PlacedFault& placed = found->second;
        // With times 0 there is no limit. With times 2 the first two requests meet the fault and
        // the third goes on to the next key. The used-up entry stays in the map, so FaultMet can
        // still tell its count.
        if (placed.fault.times > 0 && placed.met >= placed.fault.times) continue;
        ++placed.met;
        fault = placed.fault;
        return true;
    }
    return false;
}

// The lock is free again when FindFault returns, as it must be, because normal usually takes it.
// An answer that is merely delayed is marked as faulted too.
HttpRoute FakeCloudService::Answer(FakeRoute route, int32_t page, const std::string& file,
                                   const std::function<HttpRoute()>& normal) {
    FakeFault fault;
    if (!FindFault(route, page, file, fault)) return normal();
    HttpRoute answer = Faulted(fault, normal);
    answer.faulted = true;
    return answer;
}

// Chooses the answer first and then lays the transfer fault or delay over it. With an error status
// or unparsable text, normal is not called, so the request changes no data. With a transfer fault
// alone it is called: a DELETE takes effect even when its answer does not arrive whole.
HttpRoute FakeCloudService::Faulted(const FakeFault& fault, const std::function<HttpRoute()>& normal) {
    HttpRoute answer;
    if (fault.status > 0) {
        answer = ErrorAnswer(fault.status);
        // Only sent together with an error status; 0 leaves the header out.
        if (fault.retryAfterSeconds > 0) answer.headers.emplace_back("Retry-After", std::to_string(fault.retryAfterSeconds));
    } else if (fault.unparsable) {
        answer.contentType = AtomType;
        answer.body = "this is no <XML";
        answer.unusable = true;
    } else {
        answer = normal();
    }
    if (fault.transfer != HttpFault::None) {
        answer.fault = fault.transfer;
        answer.faultAfterBytes = fault.afterBytes;
        answer.delay = fault.delay;
        // Without a positive value the route keeps its own chunk size.
        if (fault.throttleChunk > 0) answer.throttleChunk = fault.throttleChunk;
    } else if (fault.delay.count() > 0) {
        // A delay without a transfer fault holds back the headers, so the answer comes late but
        // complete.
        answer.fault = HttpFault::SlowHeaders;
        answer.delay = fault.delay;
    }
    return answer;
}

// Reads none of the guarded members, so it needs no lock.
HttpRoute FakeCloudService::ServiceDocument() const {
    XMLDocument document;
    XMLElement* service = NewDocument(document, "service");
    service->SetAttribute("xmlns", "http://www.w3.org/2007/app");
    service->SetAttribute("xmlns:atom", AtomNamespace);
    XMLElement* workspace = Add(service, "workspace");
    Add(workspace, "atom:title", "Corvane fake cloud");
    XMLElement* shots = Add(workspace, "collection");
    shots->SetAttribute("href", (BaseUrl() + "/rest/shots/atom").c_str());
    Add(shots, "atom:title", "Shots");
    return XmlAnswer(document, "application/atomsvc+xml");
}

// Filters the shots, sorts them by one key, cuts out the page asked for and writes one entry a
// shot, described by its top clip.
HttpRoute FakeCloudService::ShotFeed(const Query& query) const {
    const std::string globalShotId = query.Get("global_shot_id");
    const std::string fromDay = query.Get("fromdate");
    const std::string toDay = query.Get("todate");
    const std::string user = query.Get("user");
    const std::string media = query.Get("media");
    const std::string item = query.Get("item");
    // Newest first unless asked otherwise; an item alone sorts ascending.
    const bool descending = query.Get("order") == "desc" || (item.empty() && query.Get("order") != "asc");

    // Held to the end, because the sorted list and the page hold pointers into the data.
    std::lock_guard<std::mutex> lock(mutex_);
    // Each shot's key is made once, not in every comparison: a feed of ten
    // thousand shots is sorted for every page asked for.
    struct Keyed {
        // Either number or text is filled in and the other keeps its start value; byText says
        // which one is compared.
        int64_t number;
        std::string text;
        const FakeShot* shot;
    };
    // Must name the same items as the branches below that fill in text, or the sort would compare
    // keys that are all equal.
    const bool byText = item == "starttimecode" || item == "userclipname";
    std::vector<Keyed> keyed;
    keyed.reserve(data_.shots.size());
    for (const FakeShot& shot : data_.shots) {
        if ((!globalShotId.empty() && shot.globalShotId != globalShotId) ||
            (!user.empty() && shot.author != user) || (!media.empty() && shot.media != media)) {
            continue;
        }
        // The day is worked out only when a limit is given. Both limits are included, so
        // "20240501" for both selects that one day, in the offset of each shot.
        if (!fromDay.empty() || !toDay.empty()) {
            const std::string day = shot.uploaded.DayText();
            if ((!fromDay.empty() && day < fromDay) || (!toDay.empty() && day > toDay)) continue;
        }
        Keyed entry{0, "", &shot};
        if (item == "starttimecode") {
            entry.text = shot.startTimecode;
        } else if (item == "userclipname") {
            // A shot whose top clip has no user clip name counts as "" and so comes first in
            // ascending order.
            entry.text = shot.clips.front().metadata.userClipName.value_or("");
        } else {
            // Duration sorts by frames; no item, and an item not known here, sorts by upload time.
            entry.number = item == "duration" ? shot.DurationFrames() : shot.uploaded.utcSeconds;
        }
        keyed.push_back(std::move(entry));
    }
    const auto less = [byText](const Keyed& a, const Keyed& b) { return byText ? a.text < b.text : a.number < b.number; };
    // Descending swaps the two sides instead of reversing the result, so shots with equal keys
    // keep their data order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const Keyed& a, const Keyed& b) { return descending ? less(b, a) : less(a, b); });
    std::vector<const FakeShot*> shots;
    shots.reserve(keyed.size());
    for (const Keyed& entry : keyed) shots.push_back(entry.shot);

    const int32_t page = query.Page();
    XMLDocument document;
    // The count is the one after filtering, so the total and the next link fit the shots that were
    // asked for.
    XMLElement* feed =
        NewFeed(document, "shots", BaseUrl() + "/rest/shots/atom", page, options_.shotsPerPage, shots.size(),
                options_.feedTotals);
    for (const FakeShot* shot : PageOf(shots, page, options_.shotsPerPage)) {
        const FakeClip& top = shot->clips.front();
        XMLElement* entry = Add(feed, "entry");
        // The shot's number stands in for a title that is not set; a title set to "" is sent as it
        // is.
        Add(entry, "title", shot->title.value_or(std::to_string(shot->number)));
        for (const FakeFile& file : top.files) {
            if (file.kind == "PROXY" || file.kind == "VIDEO") {
                AddLink(entry, "link", "enclosure", FileUrl(top.number, file), file.name, file.mediaType);
            } else if (file.kind == "ICON") {
                // The thumbnail's readers take its address from "src".
                AddLink(entry, "icon", "icon", FileUrl(top.number, file), FileUrl(top.number, file), file.mediaType);
            }
        }
        Add(entry, "id", "urn:corvane:fake:shot:" + std::to_string(shot->number));
        Add(entry, "updated", shot->EntryUpdated().AtomText());
        // An unpublished shot has no "published" element at all, which is how a client can tell it
        // apart.
        if (shot->published) Add(entry, "published", shot->published->AtomText());
        XMLElement* author = Add(entry, "author");
        Add(author, "name", shot->author);
        Add(author, "uri", BaseUrl() + "/rest/users/my_company/members/" + shot->author);
        XMLElement* category = Add(entry, "category");
        category->SetAttribute("scheme", "urn:corvane:fake:media");
        category->SetAttribute("term", shot->media.c_str());
        XMLElement* content = Add(entry, "content");
        content->SetAttribute("type", "application/xml");
        // The top clip with the length of the whole shot; the single clips are found in ClipFeed.
        WriteClipMain(content, *shot, 0, true);
    }
    return XmlAnswer(document);
}

HttpRoute FakeCloudService::ClipFeed(int32_t shotNumber, const Query& query) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeShot* shot = data_.FindShot(shotNumber);
    // An unknown shot is 404, while a page past the end of a known one is a feed without entries.
    if (shot == nullptr) return ErrorAnswer(404);
    const std::string feedUrl = BaseUrl() + "/rest/shots/" + std::to_string(shotNumber) + "/atom";
    const int32_t page = query.Page();
    XMLDocument document;
    XMLElement* feed = NewFeed(document, "clips of shot " + std::to_string(shotNumber), feedUrl, page,
                               options_.clipsPerPage, shot->clips.size(), options_.feedTotals);
    // Pages the positions rather than the clips, since WriteClipMain needs the place in the shot
    // to name the clips before and after. With 2 clips a page, page 2 gives indexes 2 and 3.
    std::vector<size_t> indexes(shot->clips.size());
    for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    for (const size_t index : PageOf(indexes, page, options_.clipsPerPage)) {
        const FakeClip& clip = shot->clips[index];
        const std::string clipUrl = BaseUrl() + "/rest/clips/" + std::to_string(clip.number);
        XMLElement* entry = Add(feed, "entry");
        Add(entry, "title", std::to_string(clip.number));
        AddLink(entry, "link", "alternate", clipUrl, "", AtomType);
        if (const FakeFile* media = clip.MainMedia()) {
            AddLink(entry, "link", "enclosure", FileUrl(clip.number, *media), media->name, media->mediaType);
        }
        AddLink(entry, "link", "related", clipUrl + "/atom", "", AtomType);
        Add(entry, "id", "urn:corvane:fake:clip:" + std::to_string(clip.number));
        // The same ten-second step that AddShot uses for the files of the clip, so entry and files
        // agree.
        Add(entry, "updated", shot->uploaded.Plus(10 * static_cast<int64_t>(index)).AtomText());
        if (shot->published) Add(entry, "published", shot->published->AtomText());
        Add(Add(entry, "author"), "name", shot->author);
        XMLElement* category = Add(entry, "category");
        category->SetAttribute("scheme", "urn:corvane:fake:media");
        category->SetAttribute("term", shot->media.c_str());
        XMLElement* content = Add(entry, "content");
        content->SetAttribute("type", "application/xml");
        WriteClipMain(content, *shot, index, false);
    }
    return XmlAnswer(document);
}

// All files in one page: the page size is the number of files, so no next link appears. A page in
// the query serves only to place faults.
HttpRoute FakeCloudService::FileFeed(int32_t clipNumber) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeClip* clip = data_.FindClip(clipNumber);
    if (clip == nullptr) return ErrorAnswer(404);
    const std::string number = std::to_string(clipNumber);
    XMLDocument document;
    XMLElement* feed = NewFeed(document, "files of clip " + number, BaseUrl() + "/rest/clips/" + number + "/atom", 1,
                               static_cast<int32_t>(clip->files.size()), clip->files.size(), options_.feedTotals);
    for (const FakeFile& file : clip->files) {
        XMLElement* entry = Add(feed, "entry");
        Add(entry, "title", file.kind);
        Add(entry, "id", "urn:corvane:fake:file:" + number + ":" + file.kind);
        Add(entry, "updated", file.updated.AtomText());
        XMLElement* content = Add(entry, "content");
        content->SetAttribute("type", file.mediaType.c_str());
        content->SetAttribute("src", FileUrl(clipNumber, file).c_str());
    }
    return XmlAnswer(document);
}

// Holds the editable fields alone, as the root element and without the device, memo and proxy
// parts that WriteClipMain adds.
HttpRoute FakeCloudService::ClipMetadataDocument(int32_t clipNumber) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeClip* clip = data_.FindClip(clipNumber);
    if (clip == nullptr) return ErrorAnswer(404);
    XMLDocument document;
    WriteEditableMetadata(NewDocument(document, "ClipMetadata"), clip->metadata);
    return XmlAnswer(document, "application/xml");
}

// Parses before it takes the lock, so a malformed body is 400 even for a clip that does not exist.
HttpRoute FakeCloudService::StoreClipMetadata(int32_t clipNumber, const std::string& body) {
    XMLDocument document;
    const XMLElement* entry = document.Parse(body.data(), body.size()) == tinyxml2::XML_SUCCESS
                                  ? document.FirstChildElement("entry")
                                  : nullptr;
    // The metadata is looked for directly below "entry", with no "content" between them.
    const XMLElement* clipMetadata = entry != nullptr ? entry->FirstChildElement("ClipMetadata") : nullptr;
    if (clipMetadata == nullptr) return ErrorAnswer(400);
    std::lock_guard<std::mutex> lock(mutex_);
    FakeClip* clip = data_.FindClip(clipNumber);
    if (clip == nullptr) return ErrorAnswer(404);
    // Replaces all the fields: one that the body leaves out becomes unset, or 0 for a number. A
    // client has to send back everything it wants to keep.
    clip->metadata = ReadEditableMetadata(clipMetadata);
    HttpRoute stored;
    stored.status = 204;
    return stored;
}

// The clips go with their shot, so later requests for their feeds, metadata or files answer 404.
HttpRoute FakeCloudService::DeleteShot(int32_t shotNumber) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& shots = data_.shots;
    const auto found =
        std::find_if(shots.begin(), shots.end(), [&](const FakeShot& shot) { return shot.number == shotNumber; });
    if (found == shots.end()) return ErrorAnswer(404);
    shots.erase(found);
    return HttpRoute{};
}

HttpRoute FakeCloudService::TrafficReport(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The body has the form of a query string. The "?" in front lets QueryItems, which otherwise
    // gets a request target, split it. Reports are kept in the order they came.
    trafficReports_.push_back(HttpTestServer::QueryItems("?" + body));
    return HttpRoute{};
}

// A file with its own urlBase points to another host; the others point to this service. The last
// part is the name, which File compares, and not the kind.
std::string FakeCloudService::FileUrl(int32_t clipNumber, const FakeFile& file) const {
    return (file.urlBase.empty() ? BaseUrl() : file.urlBase) + "/files/" + std::to_string(clipNumber) + "/" + file.name;
}

HttpRoute FakeCloudService::File(int32_t clipNumber, const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Looks for the shot and not just the clip, because the XML written below needs the shot and
    // the clip's place in it.
    const FakeShot* shot = data_.FindShotOfClip(clipNumber);
    if (shot == nullptr) return ErrorAnswer(404);
    for (size_t index = 0; index < shot->clips.size(); ++index) {
        if (shot->clips[index].number != clipNumber) continue;
        for (const FakeFile& file : shot->clips[index].files) {
            if (file.name != name) continue;
            // A "CLIP" file with no bytes of its own is written at this moment, so it shows
            // metadata stored by an earlier PUT. Content, a size or a path set by a test takes the
            // place of this XML.
            if (file.kind == "CLIP" && file.localPath.empty() && file.generatedSize == 0 && file.content.empty()) {
                XMLDocument document;
                document.InsertEndChild(document.NewDeclaration());
                WriteClipMain(&document, *shot, index, false);
                // Only the content type comes from here; the body is empty until the next line
                // sets it.
                HttpRoute route = FileContent(file);
                route.body = Print(document);
                return route;
            }
            return FileContent(file);
        }
    }
    return ErrorAnswer(404);
}

HttpRoute FakeCloudService::FtpFile(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeFile* file = data_.FindFtpFile(name);
    return file != nullptr ? FileContent(*file) : ErrorAnswer(404);
}

HttpRoute FakeCloudService::CameraProfile() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return FileContent(data_.cameraProfile);
}

namespace {

constexpr const char* XhtmlNamespace = "http://www.w3.org/1999/xhtml";
constexpr const char* CamcorderScheme = "urn:corvane:fake:camcorder";

// The text of an element; "" for a null element or one without text.
std::string TextOf(const XMLElement* element) {
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? text : "";
}

// Passes null on, so a chain such as entry, "content", "div" needs only one check at its end.
const XMLElement* ChildOf(const XMLElement* parent, const char* name) {
    return parent != nullptr ? parent->FirstChildElement(name) : nullptr;
}

// The root of a request body when it parses and has that name, else null.
const XMLElement* BodyRoot(XMLDocument& document, const std::string& body, const char* name) {
    if (document.Parse(body.data(), body.size()) != tinyxml2::XML_SUCCESS) return nullptr;
    // The result belongs to the caller's document and must not outlive it.
    const XMLElement* root = document.RootElement();
    return root != nullptr && std::string(root->Name()) == name ? root : nullptr;
}

// The pieces between separators; an empty last one is dropped.
std::vector<std::string> Pieces(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    // "a,,b" gives three pieces with an empty one in the middle, "a," gives one, and an empty text
    // gives none.
    for (std::string piece; std::getline(stream, piece, separator);) pieces.push_back(piece);
    return pieces;
}

// The counterpart of Pieces: "FTP" and "ZDL" with a comma become "FTP,ZDL". An empty list gives
// "", which AddDiv then leaves out.
std::string Joined(const std::vector<std::string>& pieces, char separator) {
    std::string joined;
    for (const std::string& piece : pieces) joined += (joined.empty() ? "" : std::string(1, separator)) + piece;
    return joined;
}

HttpRoute StatusAnswer(int status) {
    HttpRoute route;
    route.status = status;
    return route;
}

// Flattens a tree, in document order, into pairs of path and text. "Harbour" in PlaceName below
// Shoot and Location becomes "Shoot/Location/PlaceName" with "Harbour". Attributes are not kept,
// nor is text that stands beside child elements. Repeated elements give repeated paths.
void CollectLeaves(const XMLElement& parent, const std::string& prefix, FakeLeaves& leaves) {
    for (const XMLElement* child = parent.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const std::string path = prefix + child->Name();
        if (child->FirstChildElement() != nullptr) {
            CollectLeaves(*child, path + "/", leaves);
        } else {
            // An element without text is kept with an empty text, so that WriteLeaves can write it
            // again.
            leaves.emplace_back(path, TextOf(child));
        }
    }
}

// Writes leaves back; a leaf goes into the last container of its path's names.
void WriteLeaves(XMLElement* parent, const FakeLeaves& leaves) {
    for (const auto& [path, text] : leaves) {
        // A path needs at least one name, since the last one becomes the element itself.
        const std::vector<std::string> names = Pieces(path, '/');
        XMLElement* container = parent;
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            // Leaves that follow each other share their containers: "ClipMetadata/MetaName" and
            // "ClipMetadata/Shoot/Location/PlaceName" end up below one "ClipMetadata".
            XMLElement* last = container->LastChildElement(names[i].c_str());
            container = last != nullptr ? last : Add(container, names[i].c_str());
        }
        Add(container, names.back().c_str(), text.empty() ? std::nullopt : std::optional<std::string>(text));
    }
}

// The member an entry of a create or change request describes: its hCard
// in "content"; none without one or without a formatted name.
std::optional<FakeMember> ReadMemberEntry(const std::string& body) {
    XMLDocument document;
    const XMLElement* entry = BodyRoot(document, body, "entry");
    const XMLElement* card = ChildOf(ChildOf(entry, "content"), "div");
    // With a second argument Attribute gives a value only when it equals that text. A card that is
    // found also proves that entry is not null, so the lines below can use it.
    if (card == nullptr || !card->Attribute("class", "vcard")) return std::nullopt;
    FakeMember member;
    member.author = TextOf(ChildOf(ChildOf(entry, "author"), "name"));
    member.updated = TextOf(ChildOf(entry, "updated"));
    // Reads the direct children only; the parts of the name lie one level deeper and have their
    // own loop. A class not listed here, such as "org", is ignored: the company comes from the
    // request's path.
    for (const XMLElement* div = card->FirstChildElement("div"); div != nullptr; div = div->NextSiblingElement("div")) {
        const std::string divClass = div->Attribute("class") != nullptr ? div->Attribute("class") : "";
        const std::string text = TextOf(div);
        if (divClass == "fn") {
            member.fn = text;
        } else if (divClass == "n") {
            for (const XMLElement* part = div->FirstChildElement("div"); part != nullptr;
                 part = part->NextSiblingElement("div")) {
                if (part->Attribute("class", "family-name")) member.familyName = TextOf(part);
                if (part->Attribute("class", "given-name")) member.givenName = TextOf(part);
            }
        } else if (divClass == "role") {
            // Empty pieces are skipped, so "FTP,,ZDL" gives two roles.
            for (const std::string& role : Pieces(text, ',')) {
                if (!role.empty()) member.roles.push_back(role);
            }
        } else if (divClass == "title") {
            member.title = text;
        } else if (divClass == "email") {
            member.email = text;
        } else if (divClass == "note") {
            for (const std::string& note : Pieces(text, ';')) {
                // Splits at the first "=", so a value may contain more of them; a piece without
                // one is dropped. "team=blue;shift=early" gives two notes.
                const size_t equals = note.find('=');
                if (equals == std::string::npos) continue;
                member.notes.emplace_back(note.substr(0, equals), note.substr(equals + 1));
            }
        } else if (divClass == "tz") {
            member.tz = text;
        } else if (divClass == "lang") {
            member.lang = text;
        }
    }
    // The fn is what the Find methods and the paths know a member by, so an entry without it is
    // refused.
    if (member.fn.empty()) return std::nullopt;
    return member;
}

// An empty value gets no element, so a reader cannot tell it from one that was never set.
void AddDiv(XMLElement* parent, const char* divClass, const std::string& text) {
    if (!text.empty()) Add(parent, "div", text)->SetAttribute("class", divClass);
}

// Writes the form that ReadMemberEntry reads, so a change to classes or separators belongs in
// both. The password is not written.
void WriteMemberEntry(XMLElement* feed, const FakeMember& member, const std::string& baseUrl) {
    XMLElement* entry = Add(feed, "entry");
    Add(entry, "title", member.fn);
    AddLink(entry, "link", "self", baseUrl + "/rest/users/" + member.company + "/members/" + member.fn, "", "");
    Add(entry, "id", "urn:corvane:fake:member:" + member.company + ":" + member.fn);
    Add(Add(entry, "author"), "name", member.author);
    Add(entry, "updated", member.updated);
    XMLElement* content = Add(entry, "content");
    content->SetAttribute("type", "xhtml");
    XMLElement* card = Add(content, "div");
    card->SetAttribute("xmlns", XhtmlNamespace);
    card->SetAttribute("class", "vcard");
    AddDiv(card, "fn", member.fn);
    // The name's container is written even when both of its parts are empty.
    XMLElement* name = Add(card, "div");
    name->SetAttribute("class", "n");
    AddDiv(name, "family-name", member.familyName);
    AddDiv(name, "given-name", member.givenName);
    AddDiv(card, "org", member.company);
    AddDiv(card, "role", Joined(member.roles, ','));
    AddDiv(card, "title", member.title);
    AddDiv(card, "email", member.email);
    std::vector<std::string> notes;
    for (const auto& [key, value] : member.notes) notes.push_back(key + "=" + value);
    AddDiv(card, "note", Joined(notes, ';'));
    AddDiv(card, "tz", member.tz);
    AddDiv(card, "lang", member.lang);
}

// The slash at the end is part of the route that serves a preset.
std::string MetadataUrl(const std::string& baseUrl, int32_t number) {
    return baseUrl + "/rest/metadata/" + std::to_string(number) + "/";
}

// Fills an entry that the caller has made, so the feed and the single document share it. A preset
// keeps one time only, which is written as both updated and published.
void WriteMetadataEntry(XMLElement* entry, const FakeMetadata& preset, const std::string& baseUrl) {
    Add(entry, "title", preset.title);
    AddLink(entry, "link", "self", MetadataUrl(baseUrl, preset.number), "", AtomType);
    Add(entry, "id", "urn:corvane:fake:metadata:" + std::to_string(preset.number));
    Add(entry, "updated", preset.updated);
    Add(entry, "published", preset.updated);
    Add(Add(entry, "author"), "name", preset.author);
    for (const std::string& contributor : preset.contributors) Add(Add(entry, "contributor"), "name", contributor);
    XMLElement* category = Add(entry, "category");
    const auto attribute = [category](const char* name, const std::string& value) {
        // An empty value leaves its attribute out, as CreateMetadata reads a missing attribute as
        // "".
        if (!value.empty()) category->SetAttribute(name, value.c_str());
    };
    attribute("scheme", preset.categoryScheme);
    attribute("options", preset.categoryOptions);
    attribute("term", preset.categoryTerm);
    XMLElement* content = Add(entry, "content");
    content->SetAttribute("type", "application/xml");
    WriteLeaves(content, preset.content);
}

// The feed's author and, when it has entries, the update of its last one.
void AddFeedAuthorAndUpdate(XMLElement* feed, const std::string& author, const std::string& updated) {
    Add(Add(feed, "author"), "name", author);
    if (!updated.empty()) Add(feed, "updated", updated);
}

}  // namespace

HttpRoute FakeCloudService::MemberFeed(const std::string& company, const Query& query) const {
    const std::optional<int32_t> maxRecord = Number(query.Get("maxrecord"));
    // A maxrecord that is missing, no number or below 1 gives 20 members a page.
    const int32_t perPage = maxRecord && *maxRecord > 0 ? *maxRecord : 20;
    const int32_t page = query.Page();
    std::lock_guard<std::mutex> lock(mutex_);
    // Pointers into the data, good for as long as the lock below this method's query handling is
    // held.
    std::vector<const FakeMember*> members;
    for (const FakeMember& member : data_.members) {
        if (member.company == company) members.push_back(&member);
    }
    XMLDocument document;
    const std::string feedUrl = BaseUrl() + "/rest/users/" + company + "/members/atom";
    XMLElement* feed = NewFeed(document, "members of " + company, feedUrl, page, perPage, members.size(), options_.feedTotals);
    for (const FakeMember* member : PageOf(members, page, perPage)) WriteMemberEntry(feed, *member, BaseUrl());
    return XmlAnswer(document);
}

// The company comes from the path, whatever the body says. The look-up and the insertion happen
// under one lock, so two requests at once cannot both add the same member.
HttpRoute FakeCloudService::CreateMember(const std::string& company, const std::string& body) {
    std::optional<FakeMember> member = ReadMemberEntry(body);
    if (!member) return ErrorAnswer(400);
    member->company = company;
    std::lock_guard<std::mutex> lock(mutex_);
    if (data_.FindMember(company, member->fn) != nullptr) return ErrorAnswer(409);
    data_.members.push_back(std::move(*member));
    return StatusAnswer(201);
}

// The body describes the whole member, so a field it leaves out becomes empty. Its fn is the one
// stored, even when the path names the member by another.
HttpRoute FakeCloudService::UpdateMember(const std::string& company, const std::string& fn, const std::string& body) {
    std::optional<FakeMember> changed = ReadMemberEntry(body);
    if (!changed) return ErrorAnswer(400);
    std::lock_guard<std::mutex> lock(mutex_);
    FakeMember* member = data_.FindMember(company, fn);
    if (member == nullptr) return ErrorAnswer(404);
    changed->company = company;
    // The entry carries no password, so the old one is taken over before the member is replaced.
    changed->password = member->password;
    *member = std::move(*changed);
    return StatusAnswer(200);
}

HttpRoute FakeCloudService::SetPassword(const std::string& company, const std::string& fn, const std::string& body) {
    XMLDocument document;
    const XMLElement* div = ChildOf(BodyRoot(document, body, "body"), "div");
    if (div == nullptr || !div->Attribute("class", "password")) return ErrorAnswer(400);
    std::lock_guard<std::mutex> lock(mutex_);
    FakeMember* member = data_.FindMember(company, fn);
    if (member == nullptr) return ErrorAnswer(404);
    // An empty element sets an empty password. This does not change which password REST requests
    // need.
    member->password = TextOf(div);
    return StatusAnswer(204);
}

HttpRoute FakeCloudService::DeleteMember(const std::string& company, const std::string& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeMember* member = data_.FindMember(company, fn);
    if (member == nullptr) return ErrorAnswer(404);
    // The members lie side by side in memory, so the distance from the first one is the index to
    // erase.
    data_.members.erase(data_.members.begin() + (member - data_.members.data()));
    return StatusAnswer(200);
}

HttpRoute FakeCloudService::MetadataFeed(const Query& query) const {
    const int32_t page = query.Page();
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<FakeMetadata>& presets = data_.metadata;
    XMLDocument document;
    XMLElement* feed = NewFeed(document, "metadata", BaseUrl() + "/rest/metadata/atom", page,
                               options_.metadataPerPage, presets.size(), options_.feedTotals);
    // The update comes from the last preset of the whole list, not of the page shown; an empty
    // list gives none.
    AddFeedAuthorAndUpdate(feed, options_.user, presets.empty() ? "" : presets.back().updated);
    for (const FakeMetadata& preset : PageOf(presets, page, options_.metadataPerPage)) {
        WriteMetadataEntry(Add(feed, "entry"), preset, BaseUrl());
    }
    return XmlAnswer(document);
}

HttpRoute FakeCloudService::MetadataDocument(int32_t number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeMetadata* preset = data_.FindMetadata(number);
    if (preset == nullptr) return ErrorAnswer(404);
    XMLDocument document;
    XMLElement* entry = NewDocument(document, "entry");
    // Here the entry is the root and has to name the Atom namespace itself; in a feed it inherits
    // it.
    entry->SetAttribute("xmlns", AtomNamespace);
    WriteMetadataEntry(entry, *preset, BaseUrl());
    return XmlAnswer(document);
}

HttpRoute FakeCloudService::CreateMetadata(const std::string& body) {
    XMLDocument document;
    const XMLElement* entry = BodyRoot(document, body, "entry");
    const XMLElement* content = ChildOf(entry, "content");
    // A content that is found also means that entry is not null, which the lines below count on.
    if (content == nullptr) return ErrorAnswer(400);
    FakeMetadata preset;
    preset.title = TextOf(ChildOf(entry, "title"));
    // The id the client sends is only kept for a test to look at; the preset is known by the
    // number given below.
    preset.requestedId = TextOf(ChildOf(entry, "id"));
    preset.author = TextOf(ChildOf(ChildOf(entry, "author"), "name"));
    for (const XMLElement* contributor = entry->FirstChildElement("contributor"); contributor != nullptr;
         contributor = contributor->NextSiblingElement("contributor")) {
        preset.contributors.push_back(TextOf(ChildOf(contributor, "name")));
    }
    if (const XMLElement* category = ChildOf(entry, "category")) {
        preset.categoryScheme = category->Attribute("scheme") != nullptr ? category->Attribute("scheme") : "";
        preset.categoryOptions = category->Attribute("options") != nullptr ? category->Attribute("options") : "";
        preset.categoryTerm = category->Attribute("term") != nullptr ? category->Attribute("term") : "";
    }
    CollectLeaves(*content, "", preset.content);
    preset.updated = TextOf(ChildOf(entry, "updated"));
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbers are handed out under the lock and only rise, so two requests at once get different
    // ones and a deleted number is not used again.
    preset.number = data_.nextMetadataNumber++;
    HttpRoute created = StatusAnswer(201);
    // The client learns the number from this header alone, as the answer has no body. It must be
    // built before the preset is moved away.
    created.headers.emplace_back("Location", MetadataUrl(BaseUrl(), preset.number));
    data_.metadata.push_back(std::move(preset));
    return created;
}

HttpRoute FakeCloudService::DeleteMetadata(int32_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeMetadata* preset = data_.FindMetadata(number);
    if (preset == nullptr) return ErrorAnswer(404);
    data_.metadata.erase(data_.metadata.begin() + (preset - data_.metadata.data()));
    return StatusAnswer(200);
}

// Lists what AssignMetadata stored, filtered by the member who made the assignment; the camcorder
// is given as the category's term.
HttpRoute FakeCloudService::AssignedMetadataFeed(const std::string& company, const std::string& member,
                                                 const Query& query) const {
    const int32_t page = query.Page();
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<const FakeAssignment*> assignments;
    for (const FakeAssignment& assignment : data_.assignments) {
        if (assignment.company == company && assignment.member == member) assignments.push_back(&assignment);
    }
    XMLDocument document;
    XMLElement* feed =
        NewFeed(document, "metadata assigned by " + member,
                BaseUrl() + "/rest/users/" + company + "/members/" + member + "/property/assigned_metadata/atom", page,
                options_.metadataPerPage, assignments.size(), options_.feedTotals);
    AddFeedAuthorAndUpdate(feed, member, assignments.empty() ? "" : assignments.back()->updated);
    for (const FakeAssignment* assignment : PageOf(assignments, page, options_.metadataPerPage)) {
        XMLElement* entry = Add(feed, "entry");
        Add(entry, "title", assignment->title);
        AddLink(entry, "link", "related", assignment->source, "", "");
        Add(entry, "id", assignment->id);
        Add(entry, "updated", assignment->updated);
        Add(Add(entry, "author"), "name", assignment->member);
        XMLElement* category = Add(entry, "category");
        category->SetAttribute("scheme", CamcorderScheme);
        category->SetAttribute("term", assignment->device.c_str());
    }
    return XmlAnswer(document);
}

HttpRoute FakeCloudService::AssignMetadata(const std::string& company, const std::string& device,
                                           const std::string& body) {
    static const std::string SourcePrefix = " src=";
    XMLDocument document;
    const XMLElement* entry = BodyRoot(document, body, "entry");
    // The text keeps its leading space, because tinyxml2 preserves white space by default. The
    // check needs that space: " src=ADDRESS" is accepted and "ADDRESS" stored, while "src=ADDRESS"
    // is 400. A null entry gives "" and fails as well.
    const std::string content = TextOf(ChildOf(entry, "content"));
    if (entry == nullptr || content.compare(0, SourcePrefix.size(), SourcePrefix) != 0) return ErrorAnswer(400);
    FakeAssignment assignment;
    assignment.company = company;
    assignment.device = device;
    assignment.member = TextOf(ChildOf(ChildOf(entry, "author"), "name"));
    assignment.title = TextOf(ChildOf(entry, "title"));
    assignment.id = TextOf(ChildOf(entry, "id"));
    assignment.source = content.substr(SourcePrefix.size());
    assignment.updated = TextOf(ChildOf(entry, "updated"));
    std::lock_guard<std::mutex> lock(mutex_);
    data_.assignments.push_back(std::move(assignment));
    return StatusAnswer(201);
}

HttpRoute FakeCloudService::EventFeed(const Query& query) const {
    const std::string media = query.Get("media");
    const std::string item = query.Get("item");
    const bool descending = query.Get("order") == "desc";
    std::lock_guard<std::mutex> lock(mutex_);
    // Each event goes with its place in the data, so its number stays the same however the feed is
    // filtered or sorted: the event at index 0 is event 1 on any request.
    std::vector<std::pair<size_t, const FakeEvent*>> events;
    for (size_t i = 0; i < data_.events.size(); ++i) {
        if (media.empty() || data_.events[i].Field("media") == media) events.emplace_back(i, &data_.events[i]);
    }
    // By the item when one is given, else in the order they came.
    if (!item.empty()) {
        // An event that lacks the field counts as "" and comes first; equal ones stay in the order
        // they came.
        std::stable_sort(events.begin(), events.end(),
                         [&](const auto& a, const auto& b) { return a.second->Field(item) < b.second->Field(item); });
    }
    // Reverses the finished list, so equal events change places too, unlike in ShotFeed. Without
    // an item this puts the latest arrival first.
    if (descending) std::reverse(events.begin(), events.end());
    XMLDocument document;
    XMLElement* feed = NewDocument(document, "feed");
    feed->SetAttribute("xmlns", AtomNamespace);
    Add(feed, "title", "events");
    Add(feed, "id", "urn:corvane:fake:feed:events");
    for (const auto& [index, event] : events) {
        XMLElement* entry = Add(feed, "entry");
        Add(entry, "title", "event " + std::to_string(index + 1));
        Add(entry, "id", "urn:corvane:fake:event:" + std::to_string(index + 1));
        XMLElement* fields = Add(entry, "Events");
        for (const auto& [name, value] : event->fields) {
            Add(fields, name.c_str(), value.empty() ? std::nullopt : std::optional<std::string>(value));
        }
    }
    return XmlAnswer(document);
}

HttpRoute FakeCloudService::CreateEvent(const std::string& body) {
    XMLDocument document;
    const XMLElement* entry = BodyRoot(document, body, "entry");
    if (entry == nullptr) return ErrorAnswer(400);
    FakeEvent event;
    // Paths start below the entry, so the names checked next must be its direct children. A
    // program_id inside another element would be stored with a longer path and not be found.
    CollectLeaves(*entry, "", event.fields);
    // An event names its program and coverage and its time span.
    for (const char* required : {"program_id", "coverage_id", "start_date", "end_date"}) {
        if (event.Field(required).empty()) return ErrorAnswer(400);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    data_.events.push_back(std::move(event));
    return StatusAnswer(201);
}

namespace {

// The equipment block of a camcorder; an offline camcorder has no status.
void WriteEquipment(XMLElement* parent, const FakeDevice& device) {
    XMLElement* equipment = Add(parent, "zedraequipment");
    equipment->SetAttribute("version", "1.0");
    equipment->SetAttribute("action", "register");
    Add(equipment, "name", device.name);
    Add(equipment, "type", device.type);
    Add(equipment, "network_id", device.networkId);
    Add(equipment, "serial", device.serial);
    Add(equipment, "firmware", device.firmware);
    Add(equipment, "firmware_version", device.firmwareVersion);
    if (device.online.empty()) return;
    XMLElement* status = Add(equipment, "status");
    Add(status, "update", device.updated);
    XMLElement* summary = Add(status, "summary");
    Add(summary, "version", "1.0");
    Add(summary, "available_functions", "PROXY,STREAM");
    Add(summary, "enabled_functions", "PROXY");
    Add(summary, "user", device.online);
    Add(summary, "customized_bits", "0");
    XMLElement* properties = Add(status, "properties");
    Add(properties, "battery", "80");
    Add(properties, "media_remain", "120");
    XMLElement* streaming = Add(status, "streaming");
    Add(streaming, "network", "LTE");
    Add(streaming, "ip_address", "127.0.0.1");
    Add(Add(streaming, "device"), "vendor", "Corvane Test");
    Add(Add(status, "ftp"), "protocol", "ftp");
}

// The title is the network id, while the id element holds the id by which the device routes find
// the camcorder.
void WriteDeviceEntry(XMLElement* feed, const FakeDevice& device) {
    XMLElement* entry = Add(feed, "entry");
    Add(entry, "title", device.networkId);
    Add(entry, "id", device.id);
    Add(entry, "updated", device.updated);
    Add(Add(entry, "author"), "name", device.member);
    XMLElement* content = Add(entry, "content");
    content->SetAttribute("type", "text/xml");
    WriteEquipment(content, device);
}

}  // namespace

// As with the account routes, faults here go by route and page without a name. Reading, creating
// and deleting a camcorder share the value Device.
void FakeCloudService::RegisterDeviceRoutes() {
    using Matched = std::vector<std::string>;
    Rest("POST", "/rest/upload/proxy", [this](const RecordedRequest& request, const Matched&) {
        return Answer(FakeRoute::Upload, 0, "", [&] { return ReceiveUpload(request); });
    });
    Rest("GET", "/rest/users/*/camcorders/atom", [this](const RecordedRequest& request, const Matched& matched) {
        const Query query{HttpTestServer::QueryItems(request.target)};
        return Answer(FakeRoute::DeviceFeed, query.Page(), "", [&] { return DeviceFeed(matched[0], query); });
    });
    // A path with a slash at the end is a different pattern to the server, so both spellings are
    // registered for reading.
    for (const char* pattern : {"/rest/users/*/camcorders/*", "/rest/users/*/camcorders/*/"}) {
        Rest("GET", pattern, [this](const RecordedRequest&, const Matched& matched) {
            return Answer(FakeRoute::Device, 0, "", [&] { return DeviceDocument(matched[0], matched[1]); });
        });
    }
    Rest("POST", "/rest/users/*/camcorders/", [this](const RecordedRequest& request, const Matched& matched) {
        return Answer(FakeRoute::Device, 0, "", [&] { return CreateDevice(matched[0], request.body); });
    });
    Rest("DELETE", "/rest/users/*/camcorders/*", [this](const RecordedRequest&, const Matched& matched) {
        return Answer(FakeRoute::Device, 0, "", [&] { return DeleteDevice(matched[0], matched[1]); });
    });
    Rest("GET", "/rest/users/*/members/*/property/camcorders/atom",
         [this](const RecordedRequest& request, const Matched& matched) {
             const Query query{HttpTestServer::QueryItems(request.target)};
             return Answer(FakeRoute::UserDeviceFeed, query.Page(), "",
                           [&] { return UserDeviceFeed(matched[0], matched[1], query); });
         });
    Rest("GET", "/rest/clients/stream/*", [this](const RecordedRequest&, const Matched& matched) {
        return Answer(FakeRoute::ClientStream, 0, "", [&] { return ClientStream(matched[0]); });
    });
    Rest("POST", "/rest/clients/command/*", [this](const RecordedRequest& request, const Matched& matched) {
        return Answer(FakeRoute::ClientCommand, 0, "", [&] { return ReceiveCommand(matched[0], request.body); });
    });
}

// Takes the first part named "file" and needs a file name on it; other parts are ignored. The
// bytes are kept whole beside their count, so a test can compare them.
HttpRoute FakeCloudService::ReceiveUpload(const RecordedRequest& request) {
    const auto part = std::find_if(request.parts.begin(), request.parts.end(),
                                   [](const RecordedPart& candidate) { return candidate.name == "file"; });
    if (part == request.parts.end() || part->fileName.empty()) return ErrorAnswer(400);
    std::lock_guard<std::mutex> lock(mutex_);
    data_.uploads.push_back(FakeUpload{part->fileName, part->contentType, part->content.size(), part->content});
    return StatusAnswer(201);
}

// All matching camcorders in one page, with the page size set to their number. An empty filter
// matches any camcorder.
HttpRoute FakeCloudService::DeviceFeed(const std::string& company, const Query& query) const {
    const std::string networkId = query.Get("network_id");
    const std::string type = query.Get("type");
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<const FakeDevice*> devices;
    for (const FakeDevice& device : data_.devices) {
        if (device.company == company && (networkId.empty() || device.networkId == networkId) &&
            (type.empty() || device.type == type)) {
            devices.push_back(&device);
        }
    }
    XMLDocument document;
    XMLElement* feed = NewFeed(document, "camcorders of " + company,
                               BaseUrl() + "/rest/users/" + company + "/camcorders/atom", 1,
                               static_cast<int32_t>(devices.size()), devices.size(), options_.feedTotals);
    for (const FakeDevice* device : devices) WriteDeviceEntry(feed, *device);
    return XmlAnswer(document);
}

HttpRoute FakeCloudService::DeviceDocument(const std::string& company, const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeDevice* device = data_.FindDevice(company, id);
    if (device == nullptr) return ErrorAnswer(404);
    XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    // The equipment block alone is the document.
    XMLElement* holder = document.NewElement("holder");
    // WriteEquipment adds to a parent element, but here the block has to be the root. It is
    // written into a temporary element, copied to the document's top level, and the temporary one,
    // which was never part of the document, is deleted.
    WriteEquipment(holder, *device);
    document.InsertEndChild(holder->FirstChildElement()->DeepClone(&document));
    document.DeleteNode(holder);
    return XmlAnswer(document, "text/xml");
}

HttpRoute FakeCloudService::CreateDevice(const std::string& company, const std::string& body) {
    XMLDocument document;
    const XMLElement* entry = BodyRoot(document, body, "entry");
    const XMLElement* equipment = ChildOf(ChildOf(entry, "content"), "zedraequipment");
    // The network_id element must be there but may be empty. Firmware and online state are not
    // read from the body.
    if (equipment == nullptr || ChildOf(equipment, "network_id") == nullptr) return ErrorAnswer(400);
    FakeDevice device;
    device.company = company;
    device.member = TextOf(ChildOf(ChildOf(entry, "author"), "name"));
    device.networkId = TextOf(ChildOf(equipment, "network_id"));
    device.name = TextOf(ChildOf(equipment, "name"));
    device.type = TextOf(ChildOf(equipment, "type"));
    device.serial = TextOf(ChildOf(equipment, "serial"));
    device.updated = TextOf(ChildOf(entry, "updated"));
    std::lock_guard<std::mutex> lock(mutex_);
    device.id = "cam-" + std::to_string(data_.devices.size() + 1);
    data_.devices.push_back(std::move(device));
    return StatusAnswer(201);
}

HttpRoute FakeCloudService::DeleteDevice(const std::string& company, const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeDevice* device = data_.FindDevice(company, id);
    if (device == nullptr) return ErrorAnswer(404);
    data_.devices.erase(data_.devices.begin() + (device - data_.devices.data()));
    return StatusAnswer(200);
}

// Unlike DeviceFeed this one is cut into pages, and its update time comes from the last match,
// even when that lies on another page.
HttpRoute FakeCloudService::UserDeviceFeed(const std::string& company, const std::string& member,
                                           const Query& query) const {
    const int32_t page = query.Page();
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<const FakeDevice*> devices;
    for (const FakeDevice& device : data_.devices) {
        if (device.company == company && device.member == member) devices.push_back(&device);
    }
    XMLDocument document;
    const std::string feedUrl =
        BaseUrl() + "/rest/users/" + company + "/members/" + member + "/property/camcorders/atom";
    XMLElement* feed =
        NewFeed(document, "camcorders of " + member, feedUrl, page, options_.devicesPerPage, devices.size(),
                options_.feedTotals);
    AddFeedAuthorAndUpdate(feed, member, devices.empty() ? "" : devices.back()->updated);
    for (const FakeDevice* device : PageOf(devices, page, options_.devicesPerPage)) WriteDeviceEntry(feed, *device);
    return XmlAnswer(document);
}

HttpRoute FakeCloudService::ClientStream(const std::string& client) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const FakeFile* stream = data_.FindClientStream(client);
    return stream != nullptr ? FileContent(*stream) : ErrorAnswer(404);
}

// Accepts a command for any client name, known or not, and only records it with its body for a
// test to look at.
HttpRoute FakeCloudService::ReceiveCommand(const std::string& client, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_.commands.push_back(FakeCommand{client, body});
    return StatusAnswer(200);
}

}  // namespace corvane::test
