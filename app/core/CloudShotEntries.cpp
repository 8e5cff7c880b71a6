/*
 * Turns one shot entry of the cloud service into local values: a shot number, a thumbnail file
 * name and a filled metadata record. FillMetadataFromEntry walks from the entry through its
 * content to the clip, then hands the clip's metadata, video and memos to helpers that write into
 * the same record. An element that comes back null is skipped, so its columns keep what they held.
 * No state is kept between calls; order matters where FillMetadataFromEntry writes a default that
 * a helper may replace.
 */
#include "app/core/CloudShotEntries.h"

#include <vector>

#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"
#include "util/AsciiText.h"
#include "util/NumberText.h"

namespace Corvane {
namespace {

using Model::Repository::IProxyMetadata;

// Null and "" both count as absent, so callers need no null check of their own.
bool IsEmpty(const char* text) { return text == nullptr || *text == '\0'; }

// The extension of a thumbnail's media type; empty for one we do not keep.
std::string_view ImageExtension(std::string_view mediaType) {
    // The match is exact, case included: "IMAGE/JPEG" yields an empty extension, and the thumbnail
    // name then ends after the clip id.
    if (mediaType == "image/jpeg") return "jpg";
    if (mediaType == "image/bmp") return "bmp";
    return {};
}

void FillFromClipMetadata(SDK::IMetadataElement& metadata, IProxyMetadata& record) {
    record.SetUserClipName(metadata.GetUserClipName());
    // Replaces the true that FillMetadataFromEntry wrote before: once a clip has metadata, the
    // mark stays true only if its shot mark text is not empty.
    record.SetShotMark(!IsEmpty(metadata.GetShotMark()));
    if (SDK::IAccessElement* access = metadata.GetAccess()) {
        record.SetCreateDate(access->GetCreationDate());
        record.SetCreator(access->GetCreator());
    }
    if (SDK::IDeviceElement* device = metadata.GetDevice()) {
        record.SetDeviceManufacturer(device->GetManufacturer());
        record.SetDeviceSerialNumber(device->GetSerialNo());
        record.SetDeviceModelName(device->GetModelName());
    }
    if (SDK::IShootElement* shoot = metadata.GetShoot()) {
        record.SetShooter(shoot->GetShooter());
        if (SDK::ILocationElement* location = shoot->GetLocation()) {
            record.SetPlaceName(location->GetPlaceName());
            record.SetLocationLatitude(location->GetLatitude());
            record.SetLocationLongitude(location->GetLongitude());
            record.SetLocationAltitude(location->GetAltitude());
            record.SetLocationSource(location->GetSource());
        }
    }
    if (SDK::IScenarioElement* scenario = metadata.GetScenario()) {
        record.SetProgramName(scenario->GetProgramName());
        record.SetSceneNumber(static_cast<uint32_t>(scenario->GetSceneNo()));
        record.SetTakeNumber(static_cast<uint32_t>(scenario->GetTakeNo()));
    }
    if (SDK::INewsElement* news = metadata.GetNews()) {
        record.SetReporter(news->GetReporter());
        record.SetPurpose(news->GetPurpose());
        record.SetTarget(news->GetObject());
    }
    if (SDK::IProxyElement* proxy = metadata.GetProxy()) {
        record.SetProxyFormat(proxy->GetProxyFormat());
        if (SDK::IProxyVideoElement* video = proxy->GetProxyVideo()) record.SetProxyBitrate(video->GetProxyVideoBitRate());
    }
}

void FillFromVideo(SDK::IVideoElement& video, IProxyMetadata& record) {
    record.SetStartTimeCode(video.GetStartTimecode());
    if (SDK::ICodecElement* codec = video.GetCodec()) {
        // Value and class are joined by one space. The temporary string lives until SetVideoCodec
        // returns, so the pointer is valid for the whole call.
        record.SetVideoCodec((std::string(codec->GetValue()) + " " + codec->GetClass()).c_str());
    }
    SDK::IFrameRateElement* frameRate = video.GetFrameRate();
    if (frameRate != nullptr) {
        const std::string_view text = frameRate->GetValue();
        // Both substr with size() - 1 and back() need at least one character. An empty text leaves
        // the rate and scanning columns untouched.
        if (!text.empty()) {
            uint32_t numerator = 0;
            int32_t denominator = 0;
            // "59.94i" is looked up as "59.94" and gives 60000 and 1001, with scanning method 1.
            // "30p" is not in the table, so both rate columns stay as they were, yet the scanning
            // method is still set to 0.
            if (FrameRateOf(text.substr(0, text.size() - 1), numerator, denominator)) {
                record.SetVideoFrameRateVal(numerator);
                record.SetVideoFrameRateScale(denominator);
            }
            // The letter after the rate: "p" progressive, anything else interlaced.
            record.SetVideoScanningMethod(text.back() == 'p' || text.back() == 'P' ? 0 : 1);
        }
        // Either source is enough to set the flag: the frame rate's own flag or a time code type
        // of "Drop" in any letter case. This runs even when the rate text is empty.
        record.SetVideoDropFrameFlag(frameRate->GetDropFrameFlag() ||
                                     util::EqualsIgnoringAsciiCase(video.GetTimecodeType(), "Drop"));
    }
    record.SetVideoAspectRatio(video.GetAspectRatio());
}

// The memos joined by tabs, cut to the column's size; Media from the first
// memo that names it ("media: <name> id: <id>": the token after "id:").
void FillFromMemos(SDK::IDataElementList& memos, IProxyMetadata& record) {
    std::string joined;
    std::string media;
    for (int32_t index = 0; index < memos.GetCount(); ++index) {
        const quenna::ComPtr<SDK::IMemoElement> memo = ElementAt<SDK::IMemoElement>(&memos, index);
        if (!memo) continue;
        const std::string_view text = memo->GetMemoText();
        // An empty memo still gets its tab, so "a", "" and "b" join with two tabs between a and b.
        // An item that is no memo adds neither text nor tab.
        if (index > 0) joined += '\t';
        joined += text;
        // After the first media id is found, later memos only add to the joined text.
        if (text.empty() || !media.empty()) continue;
        const std::vector<std::string> tokens = Model::Service::Split(text, "\n ");
        bool namesMedia = false;
        for (const std::string& token : tokens) namesMedia = namesMedia || token == "media:";
        // The bound keeps tokens[i + 1] inside the list, so a memo that ends in "id:" gives no
        // media and the next memo is tried. As namesMedia is worked out beforehand, "media:" may
        // stand anywhere in the memo, even after "id:".
        for (size_t i = 0; namesMedia && i + 1 < tokens.size(); ++i) {
            if (tokens[i] == "id:") {
                media = tokens[i + 1];
                break;
            }
        }
    }
    record.SetMemo(CutUtf8(joined, MemoLimit).c_str());
    record.SetMedia(media.c_str());
}

}  // namespace

int32_t ShotNumberOfEntry(SDK::IShotEntryElement* entry) {
    return entry == nullptr ? -1 : util::ReadShotNumber(entry->GetTitle());
}

bool IsPlainFileName(std::string_view text) {
    // The loop below lets dots through, so the two directory names must be refused here. Empty
    // text would also pass the loop, as it has no character to fail on.
    if (text.empty() || text == "." || text == "..") return false;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

std::string ThumbnailFileNameOf(SDK::IShotEntryElement& entry) {
    SDK::IClipContentElement* content = entry.GetContent();
    SDK::IClipElement* clip = content != nullptr ? content->GetClip() : nullptr;
    // The id is checked before an extension is added; otherwise an empty id could become the name
    // ".jpg".
    if (clip == nullptr || !IsPlainFileName(clip->GetGlobalClipID())) return {};
    std::string name = clip->GetGlobalClipID();
    SDK::IEntryLinkElement* icon = entry.GetIcon();
    const std::string_view extension = icon != nullptr ? ImageExtension(icon->GetType()) : std::string_view();
    if (!extension.empty()) name.append(".").append(extension);
    // The name the thumbnail manager writes it under, also when it is too long for one.
    return Model::Service::SafePathComponent(name);
}

std::string CutUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // The early return guarantees maxBytes < text.size(), so text[end] is a real byte, the first
    // one to be dropped. For the bytes 61 C3 A9 ("a" and a two-byte letter) and maxBytes 2,
    // text[2] is a continuation byte, so end steps back to 1 and only "a" is kept.
    size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

bool FrameRateOf(std::string_view rate, uint32_t& numerator, int32_t& denominator) {
    static constexpr struct {
        std::string_view text;
        uint32_t numerator;
        int32_t denominator;
    } Rates[] = {
        {"29.97", 30000, 1001}, {"23.98", 24000, 1001}, {"59.94", 60000, 1001}, {"25", 25, 1}, {"50", 50, 1},
    };
    // Texts are compared as they stand, not as numbers: "25" matches but "25.00" does not. On a
    // miss both outputs keep their old values.
    for (const auto& known : Rates) {
        if (known.text == rate) {
            numerator = known.numerator;
            denominator = known.denominator;
            return true;
        }
    }
    return false;
}

bool FillMetadataFromEntry(SDK::IShotEntryElement& entry, IProxyMetadata& record, int64_t shotId) {
    // Written before the clip is looked up, so a record for which this returns false already
    // carries its mark and shot id.
    record.SetShotMark(true);
    record.SetShotID(shotId);
    SDK::IClipContentElement* content = entry.GetContent();
    SDK::IClipElement* clip = content != nullptr ? content->GetClip() : nullptr;
    if (clip == nullptr) return false;

    if (SDK::IMetadataElement* metadata = clip->GetMetadata()) FillFromClipMetadata(*metadata, record);
    if (SDK::IUserElement* author = entry.GetAuthor()) record.SetAuthor(author->GetName());
    record.SetClipName(clip->GetClipName());
    // An empty time code is not written, so the duration column then stays as it was.
    if (!IsEmpty(clip->GetTimecode())) record.SetDuration(clip->GetTimecode());
    if (SDK::IVideoElement* video = clip->GetVideo()) FillFromVideo(*video, record);
    // Only the first audio item counts. ElementAt gives null for a missing list or an item of
    // another kind, and the three audio columns are then left alone.
    if (const quenna::ComPtr<SDK::IAudioElement> audio = ElementAt<SDK::IAudioElement>(clip->GetAudioList(), 0)) {
        record.SetAudioSamplingRate(audio->GetSamplingRate());
        record.SetAudioBitPerSample(audio->GetBitsPerSample());
        record.SetAudioChannels(audio->GetChannel());
    }
    if (SDK::IEntryLinkElement* link = entry.GetLink()) record.SetLinkSource(link->GetHref());
    SDK::IMetadataElement* metadata = clip->GetMetadata();
    if (SDK::IDataElementList* memos = metadata != nullptr ? metadata->GetMemoList() : nullptr) {
        FillFromMemos(*memos, record);
    }
    return true;
}

}  // namespace Corvane
