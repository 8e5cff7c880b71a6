#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Repository/ProxyInterfaces.h"

namespace Corvane::Model::Service {

// The names of the download tree. Below the download directory lies the
// shot folder (up to three level folders chosen in the settings); below it
// the clip downloader names a clip tree root, which holds a camera card's
// "CONTENTS" tree. Every name from outside text goes through
// SafePathComponent.

// The kinds of the shot folder's levels ("Local.Download.DirectoryName.Level1".."Level3").
enum class FolderLevel : int32_t { None = 0, Date = 1, Author = 2, Device = 3 };

// The text properties of a shot's metadata that name folders and files
// (their property ids).
enum class MetadataTextProperty : int32_t { Author = 5, ClipName = 6, UserClipName = 7, DeviceModelName = 20 };

// That text of the shot's metadata, as stored; empty when the metadata cannot be read.
std::string MetadataText(Repository::IProxyRepository& repository, int64_t shotId, MetadataTextProperty property);

// The folder name of one level: the shot's date as "yyyymmdd" (from the
// metadata's CreateDate, else the shot's CreateDateAndTime), its author or
// its device model ("unknown" when there is none); empty for FolderLevel::None
// and unknown kinds.
std::string LevelName(Repository::IProxyRepository& repository, Repository::IProxyShotData& shot, int32_t kind);

// The shot folder relative to the download directory: the level names joined
// in order, up to the first empty one.
std::string ShotFolder(Repository::IProxyRepository& repository, Repository::IProxyShotData& shot,
                       const std::array<int32_t, 3>& levelKinds);

// The card tree below a clip tree root.
std::string ContentsFolder(std::string_view root);
std::string AudioFolder(std::string_view root);
std::string AvClipFolder(std::string_view root);
std::string ClipFolder(std::string_view root);
std::string IconFolder(std::string_view root);
std::string ProxyFolder(std::string_view root);
std::string VideoFolder(std::string_view root);
std::string VoiceFolder(std::string_view root);

// The files of one clip in that tree. A video is ".MP4" when the type text is
// exactly "MP4", else ".MOV".
std::string ProxyVideoPath(std::string_view root, std::string_view name, std::string_view type);
std::string AvClipVideoPath(std::string_view root, std::string_view name, std::string_view type);
std::string ProxyBinPath(std::string_view root, std::string_view name);
std::string ClipXmlPath(std::string_view root, std::string_view name);
// Empty for a media type other than "image/jpeg" and "image/bmp".
std::string IconPath(std::string_view root, std::string_view name, std::string_view mediaType);

// "jpg" for exactly "image/jpeg", "bmp" for exactly "image/bmp", else "".
std::string ImageExtensionFromMime(std::string_view mediaType);

}  // namespace Corvane::Model::Service
