#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Repository/ProxyInterfaces.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/ClipElementInterfaces.h"

namespace Corvane::Model::Service {

// How the cloud service's shot entries become records of the proxy
// repository: the tables that read its texts and the filling of a shot and
// a metadata record from an entry. Pure: nothing here touches the
// repository or the service. The clip file import reads the same tables.

// A frame rate text as the clip documents write it ("29.97", "25", ...).
struct FrameRate {
    int32_t value = 0;
    int32_t scale = 0;
    bool dropFrame = false;
};
std::optional<FrameRate> LookUpFrameRate(std::string_view text);

struct FrameSize {
    int32_t width = 0;
    int32_t height = 0;
};
// A proxy resolution: a named size ("SIF_PAL") or "<width>x<height>".
std::optional<FrameSize> ProxyResolutionSize(std::string_view text);
// The frame size of an essence's active line count (1080: 1920 x 1080).
std::optional<FrameSize> ActiveLineSize(int32_t activeLine);

// The longest memo a metadata record keeps, in bytes.
constexpr size_t MemoLimit = 260;
// text cut to at most limit bytes, never inside a UTF-8 sequence.
std::string CutUtf8(std::string text, size_t limit);

// The clip tree of an entry's content; null when the entry has none.
SDK::IClipElement* ContentClip(SDK::IClipContentElement* content);

// Empties the columns a shot entry describes. Id and the download state
// (Status, AssetPath, SuspendFlag) are left as they are, so that a stored
// shot can be refilled in place.
void ResetShotDescription(Repository::IProxyShotData& record);
// Fills the shot's description from entry: Name, Category, Published and,
// when the entry has a clip tree, the technical columns (proxy form when its
// clip metadata describes a proxy, else the essence).
void FillShotRecord(Repository::IProxyShotData& record, std::string_view serverUrl, SDK::IShotEntryElement& entry);
// Copies the technical description of a shot from a clip tree (a downloaded
// clip file, or an entry's content) into the record: duration (only
// growing), edit unit, global ids and the proxy form when the clip's
// metadata describes a proxy, else the essence. Only the shot columns of
// ClipFileShotColumns change; what the tree lacks keeps its value.
void ApplyClipFileToShot(Repository::IProxyShotData& record, SDK::IClipElement& clip);
// The shot columns ApplyClipFileToShot may change.
inline constexpr int32_t ClipFileShotColumns[] = {
    Repository::ShotColumn::Duration,       Repository::ShotColumn::EditUnitVal,
    Repository::ShotColumn::EditUnitScale,  Repository::ShotColumn::GlobalClipID,
    Repository::ShotColumn::GlobalShotID,   Repository::ShotColumn::Format,
    Repository::ShotColumn::VideoCodec,     Repository::ShotColumn::VideoBitrate,
    Repository::ShotColumn::FrameRateVal,   Repository::ShotColumn::FrameRateScale,
    Repository::ShotColumn::FrameRatePerFrame, Repository::ShotColumn::DropFrameFlag,
    Repository::ShotColumn::Width,          Repository::ShotColumn::Height,
    Repository::ShotColumn::AspectRatio,    Repository::ShotColumn::OnScreenTimecode,
    Repository::ShotColumn::AudioCodec,     Repository::ShotColumn::AudioBitrate,
    Repository::ShotColumn::SamplingRate,   Repository::ShotColumn::Channels,
};

// Every column from CreateDate to Memo empty, except ShotMark, which is 1.
void ResetMetadataRecord(Repository::IProxyMetadata& record);
void FillMetadataRecord(Repository::IProxyMetadata& record, int64_t shotId, SDK::IShotEntryElement& entry);

}  // namespace Corvane::Model::Service
