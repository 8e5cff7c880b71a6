#pragma once

// The routes of the service, as the retry rule and the record of answers
// keep them apart (quenna::net::IHttpAnswerRecord): what one kind of request
// goes to. A service can lose one of them while the others answer.

#include <string_view>

namespace Corvane::SDK::Route {

constexpr const char* Login = "login";
constexpr const char* ShotFeed = "shot feed";        // the pages of the shot feed
constexpr const char* ShotLookUp = "shot look-up";   // one shot of the feed, by its global shot id
constexpr const char* ClipList = "clip list";        // a shot's clips
constexpr const char* FileList = "file list";        // a clip's files
constexpr const char* ClipMetadata = "clip metadata";
constexpr const char* TrafficReport = "traffic report";
constexpr const char* Files = "files";               // a clip's files themselves (the file store)
constexpr const char* Thumbnails = "thumbnails";

// The route of a request for a path of the service (relative, without its
// query); null for a path of no route of its own (the default one of its
// sort of request).
const char* OfPath(std::string_view path);

}  // namespace Corvane::SDK::Route
