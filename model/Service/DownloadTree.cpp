/*
 * Works out the folder and file paths of a downloaded clip. The shot folder comes from the
 * repository: ShotFolder asks LevelName for each level in turn, which reads the shot's metadata
 * anew for every level that uses it. The card tree below is built from text alone, with the file
 * functions adding a name and an extension to what the folder functions return. An empty string is
 * the answer for "no such level" or "no such path".
 */
#include "model/Service/DownloadTree.h"

#include "framework/object/ComPtr.h"
#include "framework/object/TextFormat.h"
#include "model/Service/DateTimeText.h"
#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;
using Repository::IProxyMetadata;
using Repository::IProxyRepository;
using Repository::IProxyShotData;

namespace {

constexpr std::string_view UnknownLevel = "unknown";

ComPtr<IProxyMetadata> ReadMetadata(IProxyRepository& repository, int64_t shotId) {
    ComPtr<IProxyMetadata> metadata;
    // Every result but S_OK, S_FALSE included, gives an empty pointer, so that callers need to
    // test only the pointer.
    if (repository.GetMetadataByShotId(shotId, metadata.Put()) != S_OK) metadata.Reset();
    return metadata;
}

// The text is not copied here, so the caller must hold the metadata for as long as it uses the
// pointer.
const char* TextOf(IProxyMetadata& metadata, MetadataTextProperty property) {
    switch (property) {
        case MetadataTextProperty::Author:
            return metadata.GetAuthor();
        case MetadataTextProperty::ClipName:
            return metadata.GetClipName();
        case MetadataTextProperty::UserClipName:
            return metadata.GetUserClipName();
        case MetadataTextProperty::DeviceModelName:
            return metadata.GetDeviceModelName();
    }
    // Reached for a value that is none of the four properties; MetadataText turns the null into an
    // empty text.
    return nullptr;
}

std::string DateLevelName(IProxyRepository& repository, IProxyShotData& shot) {
    DateTimeOffset date{};
    // Held to the end of the function, because createDate points to text obtained from it.
    const ComPtr<IProxyMetadata> metadata = ReadMetadata(repository, shot.GetId());
    const char* createDate = metadata ? metadata->GetCreateDate() : nullptr;
    // The metadata's date wins if it can be read: "2024/3/5 10:00:00" gives "20240305". A date
    // without a time part is refused by the reader, so the shot's own date is used then.
    if (createDate == nullptr || !ReadDateTimeLenient(createDate, date)) date = shot.GetCreateDateAndTime();
    return quenna::FormatText("%04d%02d%02d", date.year, date.month, date.day);
}

// A level named by a metadata text: "unknown" when there is none.
std::string NamedLevel(IProxyRepository& repository, IProxyShotData& shot, MetadataTextProperty property) {
    return SafePathComponent(MetadataText(repository, shot.GetId(), property), UnknownLevel);
}

std::string VideoPath(std::string_view folder, std::string_view name, std::string_view type) {
    // The comparison is case-sensitive: "mp4" or an empty type gives "MOV".
    return FilePath(folder, name, type == "MP4" ? "MP4" : "MOV");
}

}  // namespace

std::string MetadataText(IProxyRepository& repository, int64_t shotId, MetadataTextProperty property) {
    const ComPtr<IProxyMetadata> metadata = ReadMetadata(repository, shotId);
    const char* text = metadata ? TextOf(*metadata, property) : nullptr;
    // The string is made while metadata still holds the object; null becomes an empty string,
    // since a std::string must not be built from null.
    return text != nullptr ? text : "";
}

std::string LevelName(IProxyRepository& repository, IProxyShotData& shot, int32_t kind) {
    // The kind arrives as a plain number. One outside the enum matches no case and ends, like
    // None, in the empty name.
    switch (static_cast<FolderLevel>(kind)) {
        case FolderLevel::Date:
            return DateLevelName(repository, shot);
        case FolderLevel::Author:
            return NamedLevel(repository, shot, MetadataTextProperty::Author);
        case FolderLevel::Device:
            return NamedLevel(repository, shot, MetadataTextProperty::DeviceModelName);
        case FolderLevel::None:
            break;
    }
    return std::string();
}

std::string ShotFolder(IProxyRepository& repository, IProxyShotData& shot, const std::array<int32_t, 3>& levelKinds) {
    std::string folder;
    for (const int32_t kind : levelKinds) {
        const std::string name = LevelName(repository, shot, kind);
        // An empty name ends the folder instead of being skipped: the kinds 1, 0, 2 give the date
        // folder alone, and the author is not looked up. If the first kind is 0, the shot folder
        // is empty.
        if (name.empty()) break;
        folder = Join(folder, name);
    }
    return folder;
}

// The seven folders below are built on this one, so they take the clip tree root itself; given a
// ContentsFolder result, they would put "CONTENTS" into the path twice.
std::string ContentsFolder(std::string_view root) { return Join(root, "CONTENTS"); }
std::string AudioFolder(std::string_view root) { return Join(ContentsFolder(root), "AUDIO"); }
std::string AvClipFolder(std::string_view root) { return Join(ContentsFolder(root), "AVCLIP"); }
std::string ClipFolder(std::string_view root) { return Join(ContentsFolder(root), "CLIP"); }
std::string IconFolder(std::string_view root) { return Join(ContentsFolder(root), "ICON"); }
std::string ProxyFolder(std::string_view root) { return Join(ContentsFolder(root), "PROXY"); }
std::string VideoFolder(std::string_view root) { return Join(ContentsFolder(root), "VIDEO"); }
std::string VoiceFolder(std::string_view root) { return Join(ContentsFolder(root), "VOICE"); }

std::string ProxyVideoPath(std::string_view root, std::string_view name, std::string_view type) {
    return VideoPath(ProxyFolder(root), name, type);
}

std::string AvClipVideoPath(std::string_view root, std::string_view name, std::string_view type) {
    return VideoPath(AvClipFolder(root), name, type);
}

std::string ProxyBinPath(std::string_view root, std::string_view name) {
    return FilePath(ProxyFolder(root), name, "bin");
}

std::string ClipXmlPath(std::string_view root, std::string_view name) {
    return FilePath(ClipFolder(root), name, "xml");
}

std::string IconPath(std::string_view root, std::string_view name, std::string_view mediaType) {
    const std::string extension = ImageExtensionFromMime(mediaType);
    // Without a known extension there is no path at all, not one lacking its extension:
    // "image/png" gives an empty string, which the caller has to check for.
    return extension.empty() ? std::string() : FilePath(IconFolder(root), name, extension);
}

std::string ImageExtensionFromMime(std::string_view mediaType) {
    if (mediaType == "image/jpeg") return "jpg";
    if (mediaType == "image/bmp") return "bmp";
    return std::string();
}

}  // namespace Corvane::Model::Service
