/*
 * Turns a shot entry of the cloud service into the repository's shot and metadata records, reading
 * texts for rates, sizes and bit rates into numbers on the way. FillShotRecord and
 * FillMetadataRecord first empty the columns an entry describes, so that nothing of an earlier
 * entry survives where the new one is silent, and then set what they find. The technical form of a
 * shot comes from the clip's proxy element if there is one, else from the clip itself. A null
 * element skips its own part, and a text that cannot be read mostly leaves its column alone.
 */
#include "model/Service/ServiceEntryConversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/object/ComPtr.h"
#include "model/Service/DateTimeText.h"
#include "model/Service/EntryNames.h"
#include "model/Service/PathText.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {

using Repository::ColumnKind;
using Repository::ColumnValue;
using Repository::IProxyMetadata;
using Repository::IProxyShotData;

namespace {

// The empty value of a column of that kind, as its setter takes it.
template <ColumnKind Kind>
typename ColumnValue<Kind>::Set Empty() {
    if constexpr (Kind == ColumnKind::Text) {
        return "";
    } else if constexpr (Kind == ColumnKind::DateTime) {
        // Static because the setter takes a pointer, which has to stay valid after this function
        // returns.
        static const DateTimeOffset noDate;
        return &noDate;
    } else {
        return typename ColumnValue<Kind>::Stored{};
    }
}

const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// A whole decimal number; nothing for a text that is not one (the field then keeps its value).
std::optional<int32_t> Decimal(std::string_view text) {
    // A negative result counts as no number, so callers get 0 or more, or nothing.
    const int32_t value = util::ReadLeadingNumber(text);
    return value < 0 ? std::nullopt : std::optional<int32_t>(value);
}

// A decimal fraction in the C locale's form ("1.536").
std::optional<float> Fraction(std::string_view text) {
    float value = 0.0F;
    // Does not depend on the locale set for the process. Reading stops at the first character that
    // does not fit, so "1.5 M" gives 1.5, while an empty text or one that begins with a space
    // gives nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? std::optional<float>(value) : std::nullopt;
}

// Megabits per second as bits per second, multiplied in float as the service's
// figures always were; a figure past the column's range is held at its end,
// and one that is not finite is no figure at all.
int32_t BitsPerSecond(float megabits) {
    // 50 becomes 50,000,000, and 3000 would be 3,000,000,000 and is held at 2,147,483,647. A
    // product too large even for float is infinite and gives 0, not the maximum.
    const float bits = megabits * 1000.0F * 1000.0F;
    if (!std::isfinite(bits)) return 0;
    constexpr float kPastMaximum = 2147483648.0F;  // 2^31, the first value int32_t cannot hold
    // The limits are checked in float before the cast, because casting a float outside the range
    // of int32_t is undefined. The upper test uses >= since 2^31 itself does not fit; the lower
    // one uses < since -2^31 does.
    if (bits >= kPastMaximum) return std::numeric_limits<int32_t>::max();
    if (bits < -kPastMaximum) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(bits);
}

// The item at index as the interface asked for; an empty pointer when the list is null, the index
// is past the end or the item does not offer that interface. Only the upper end is checked, so
// index must not be negative.
template <class Item>
quenna::ComPtr<Item> ItemAs(SDK::IDataElementList* list, int32_t index) {
    quenna::ComPtr<Item> item;
    if (list != nullptr && index < list->GetCount()) quenna::QueryInterfaceAs(list->GetItem(index), item.Put());
    return item;
}

int32_t CountOf(SDK::IDataElementList* list) { return list != nullptr ? list->GetCount() : 0; }

// The global clip id that names the whole shot: the chain's top, else the clip's own.
const char* TopGlobalClipId(SDK::IClipElement& clip) {
    SDK::IRelationElement* relation = clip.GetRelation();
    if (relation != nullptr && relation->GetTop() != nullptr) return relation->GetTop()->GetGlobalClipID();
    return clip.GetGlobalClipID();
}

// Fills the form from the proxy's own description. Columns whose text is missing or unreadable
// mostly keep their value, so the result depends on whether the caller has reset the record first.
void FillProxyForm(IProxyShotData& record, SDK::IProxyElement& proxy) {
    record.SetFormat(proxy.GetProxyFormat());
    if (SDK::IProxyVideoElement* video = proxy.GetProxyVideo()) {
        record.SetVideoCodec(video->GetProxyVideoCodec());
        const std::string_view bitRate = video->GetProxyVideoBitRate();
        // An empty text means 0, while one that is not a number leaves the column as it was.
        if (bitRate.empty()) {
            record.SetVideoBitrate(0);
        } else if (const auto value = Decimal(bitRate)) {
            record.SetVideoBitrate(*value);
        }
        // The text holds the rate and a count per frame: "29.97/2" gives 30000/1001 with drop
        // frame, and 2 per frame. A rate missing from the table leaves its three columns alone,
        // but the count after the slash is still read.
        const std::vector<std::string> rate = Split(video->GetProxyFrameRate(), "/");
        if (!rate.empty()) {
            if (const auto known = LookUpFrameRate(rate[0])) {
                record.SetFrameRateVal(known->value);
                record.SetFrameRateScale(known->scale);
                record.SetDropFrameFlag(known->dropFrame);
            }
            if (rate.size() >= 2) {
                if (const auto perFrame = Decimal(rate[1])) record.SetFrameRatePerFrame(*perFrame);
            }
        }
        if (const auto size = ProxyResolutionSize(video->GetProxyResolution())) {
            record.SetWidth(size->width);
            record.SetHeight(size->height);
        }
        record.SetAspectRatio(video->GetAspectRatio());
        const std::string_view onScreen = video->GetOnScreenTimecode();
        record.SetOnScreenTimecode(!onScreen.empty() && onScreen != "OFF");
    }
    SDK::IDataElementList* audioList = proxy.GetProxyAudioList();
    if (const auto audio = ItemAs<SDK::IProxyAudioElement>(audioList, 0)) {
        record.SetAudioCodec(audio->GetProxyAudioCodec());
        const std::string_view bitRate = audio->GetProxyAudioBitRate();
        const std::string_view samplingRate = audio->GetProxySamplingRate();
        // Bit rate, sampling rate and channel count are set together or not at all: if either text
        // is empty, all three keep their values. The codec and rates come from the first audio
        // element, and the number of elements is taken as the number of channels.
        if (!bitRate.empty() && !samplingRate.empty()) {
            if (const auto value = Decimal(bitRate)) record.SetAudioBitrate(*value);
            if (const auto value = Decimal(samplingRate)) record.SetSamplingRate(*value);
            record.SetChannels(CountOf(audioList));
        }
    }
}

// Fills the same columns from the clip's own video and audio, for a clip without a proxy element.
// The units differ from the proxy's: bit rates are in megabits here, so "50" is stored as
// 50,000,000.
void FillEssenceForm(IProxyShotData& record, SDK::IClipElement& clip) {
    record.SetFormat(clip.GetFormat());
    if (SDK::IVideoElement* video = clip.GetVideo()) {
        // Without a codec the codec columns stay empty.
        if (SDK::ICodecElement* codec = video->GetCodec()) {
            record.SetVideoCodec(codec->GetValue());
            if (const auto megabits = Fraction(codec->GetBitRate())) {
                record.SetVideoBitrate(BitsPerSecond(*megabits));
            }
        }
        const std::string rate = video->GetFrameRate() != nullptr ? video->GetFrameRate()->GetValue() : "";
        if (!rate.empty()) {
            // The last character is the scanning letter and is cut before the lookup: "59.94i" is
            // looked up as "59.94" and gives 60000/1001. The test for an empty text above keeps
            // size() - 1 from wrapping around.
            if (const auto known = LookUpFrameRate(std::string_view(rate).substr(0, rate.size() - 1))) {
                record.SetFrameRateVal(known->value);
                record.SetFrameRateScale(known->scale);
            }
            record.SetFrameRatePerFrame(1);
            // Taken from the timecode type and not from the table, so 29.97 with "NonDrop" is
            // stored without drop frame although the table marks that rate as drop.
            record.SetDropFrameFlag(std::string_view(video->GetTimecodeType()) != "NonDrop");
        }
        if (const auto size = ActiveLineSize(video->GetActiveLine())) {
            record.SetWidth(size->width);
            record.SetHeight(size->height);
        }
        // Must follow the size by line count, whose width is only the usual one: 1080 lines set
        // 1920x1080, and 1440 active pixels then make it 1440x1080.
        if (video->GetActivePixel() > 0) record.SetWidth(video->GetActivePixel());
    }
    record.SetOnScreenTimecode(false);
    if (const auto audio = ItemAs<SDK::IAudioElement>(clip.GetAudioList(), 0)) {
        SDK::ICodecElement* codec = audio->GetCodec();
        // Unlike the video part, a missing codec is written out here, as an empty name and a bit
        // rate of 0.
        record.SetAudioCodec(codec != nullptr ? codec->GetValue() : "");
        const auto megabits = codec != nullptr ? Fraction(codec->GetBitRate()) : std::nullopt;
        // Multiplied before the cut, as for video: "1.5" is 1,500,000 bits per second.
        record.SetAudioBitrate(megabits ? BitsPerSecond(*megabits) : 0);
        record.SetSamplingRate(audio->GetSamplingRate());
        record.SetChannels(audio->GetChannel());
    }
}

// The memo texts joined by tabs; media becomes the piece after "id:" of the
// first memo that names both "media:" and "id:".
std::string JoinMemos(SDK::IDataElementList* memos, std::string& media) {
    std::string joined;
    for (int32_t i = 0; i < CountOf(memos); ++i) {
        const auto memo = ItemAs<SDK::IMemoElement>(memos, i);
        if (!memo) continue;
        // The tab depends on what has been joined so far, not on the memo's index: "a", "", "b"
        // give two tabs between a and b, while an empty first memo adds none.
        if (!joined.empty()) joined += '\t';
        const std::string_view text = TextOrEmpty(memo->GetMemoText());
        joined.append(text);
        // Once media is found, later memos are only joined.
        if (text.empty() || !media.empty()) continue;
        const std::vector<std::string> pieces = Split(text, "\n ");
        bool namesMedia = false;
        for (const std::string& piece : pieces) namesMedia = namesMedia || piece == "media:";
        // The pieces "media:", "id:", "X7" give X7, and so would "id:" standing before "media:",
        // since the whole memo is searched for "media:" first. An "id:" that is the last piece has
        // no value after it and is passed over; k + 1 is compared so that an empty list does not
        // wrap.
        for (size_t k = 0; namesMedia && k + 1 < pieces.size(); ++k) {
            if (pieces[k] == "id:") {
                media = pieces[k + 1];
                break;
            }
        }
    }
    return joined;
}

}  // namespace

std::optional<FrameRate> LookUpFrameRate(std::string_view text) {
    struct Entry {
        std::string_view text;
        FrameRate rate;
    };
    static constexpr Entry Table[] = {
        {"29.97", {30000, 1001, true}}, {"25", {25, 1, false}}, {"23.98", {24000, 1001, true}},
        {"59.94", {60000, 1001, true}}, {"50", {50, 1, false}},
    };
    // Compared as text, not by value: "25" is found, "25.0" and "25p" are not. Callers have to cut
    // off a scanning letter or the part after a slash first.
    for (const Entry& entry : Table) {
        if (entry.text == text) return entry.rate;
    }
    return std::nullopt;
}

std::optional<FrameSize> ProxyResolutionSize(std::string_view text) {
    if (text == "SIF_NTSC") return FrameSize{352, 240};
    if (text == "SIF_PAL") return FrameSize{352, 288};
    if (text == "QVGA") return FrameSize{320, 240};
    const std::vector<std::string> pieces = Split(text, "x");
    // Other texts are read as width, "x" and height: "640x360" gives 640 by 360. With fewer than
    // two pieces, or a piece that is not a number, there is no size at all rather than half of
    // one.
    if (pieces.size() < 2) return std::nullopt;
    const auto width = Decimal(pieces[0]);
    const auto height = Decimal(pieces[1]);
    if (!width || !height) return std::nullopt;
    return FrameSize{*width, *height};
}

std::optional<FrameSize> ActiveLineSize(int32_t activeLine) {
    // The width is inferred from the line count alone. A count that is not listed gives nothing,
    // and FillEssenceForm then leaves both size columns as they are.
    switch (activeLine) {
        case 270: return FrameSize{480, 270};
        case 360: return FrameSize{640, 360};
        case 480: return FrameSize{720, 480};
        case 540: return FrameSize{960, 540};
        case 576: return FrameSize{720, 576};
        case 720: return FrameSize{1280, 720};
        case 1080: return FrameSize{1920, 1080};
        default: return std::nullopt;
    }
}

std::string CutUtf8(std::string text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[limit] exists because the text is longer than limit, which counts bytes. For the bytes
    // 61 C3 A9 and a limit of 2, the byte at 2 is a continuation, so end steps back to 1 and only
    // 61 is kept; if the byte at limit starts a character, nothing more is lost.
    size_t end = limit;
    // Back over continuation bytes to the start of the sequence that the limit cuts.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

SDK::IClipElement* ContentClip(SDK::IClipContentElement* content) {
    return content != nullptr ? content->GetClip() : nullptr;
}

void ResetShotDescription(IProxyShotData& record) {
    using Repository::ShotColumn;
// Expanded once for each column of the list, so a column added there is emptied here without
// further change. The four ids named are left out because the record keeps those values across a
// new description; a new column that must survive has to be added to the condition.
#define CORVANE_RESET_DESCRIPTION(id, name, kind, read, definition)                        \
    if (id != ShotColumn::Id && id != ShotColumn::Status && id != ShotColumn::AssetPath && \
        id != ShotColumn::SuspendFlag) {                                                   \
        record.Set##name(Empty<ColumnKind::kind>());                                       \
    }
    CORVANE_PROXY_SHOT_COLUMNS(CORVANE_RESET_DESCRIPTION)
#undef CORVANE_RESET_DESCRIPTION
}

void FillShotRecord(IProxyShotData& record, std::string_view serverUrl, SDK::IShotEntryElement& entry) {
    ResetShotDescription(record);
    const std::string title = TextOrEmpty(entry.GetTitle());
    // The name is built from the server URL as well as the title, so the same title on two servers
    // can be told apart only as far as MakeShotName does so.
    record.SetName(MakeShotName(serverUrl, title).c_str());
    if (SDK::IEntryCategoryElement* category = entry.GetCategory()) record.SetCategory(category->GetTerm());
    const SDK::AtomDateTime* published = entry.GetPublished();
    // A time whose year is 0 is an unset one and counts as not published.
    record.SetPublished(published != nullptr && published->year != 0);

    SDK::IClipElement* clip = ContentClip(entry.GetContent());
    // Without a clip the shot keeps its name, category and published flag, and the columns of its
    // form stay empty.
    if (clip == nullptr) return;
    SDK::IMetadataElement* metadata = clip->GetMetadata();
    if (metadata != nullptr && metadata->GetAccess() != nullptr) {
        DateTimeOffset created;
        // A creation date that fails the strict reading leaves the column at the empty date set by
        // the reset.
        if (ReadDateTimeStrict(metadata->GetAccess()->GetCreationDate(), created))
            record.SetCreateDateAndTime(&created);
    }
    ApplyClipFileToShot(record, *clip);
}

void ApplyClipFileToShot(IProxyShotData& record, SDK::IClipElement& clip) {
    // Only ever raises the duration: a stored 300 stays when the clip says 250. After a reset the
    // stored value is 0, so a positive duration is taken as it is.
    if (clip.GetDuration() > record.GetDuration()) record.SetDuration(clip.GetDuration());
    const std::string_view editUnit = clip.GetEditUnit();
    if (!editUnit.empty()) {
        const std::vector<std::string> pieces = Split(editUnit, "/");
        if (pieces.size() >= 2) {
            // The two halves are read independently: "1001/30000" gives value 1001 and scale
            // 30000, and if one half is unreadable the other is still stored. Without a slash
            // neither is touched.
            if (const auto value = Decimal(pieces[0])) record.SetEditUnitVal(*value);
            if (const auto scale = Decimal(pieces[1])) record.SetEditUnitScale(*scale);
        }
    }
    record.SetGlobalClipID(TopGlobalClipId(clip));
    record.SetGlobalShotID(clip.GetRelation() != nullptr ? clip.GetRelation()->GetGlobalShotID() : "");
    SDK::IMetadataElement* metadata = clip.GetMetadata();
    // The proxy's description wins as a whole; the two forms are not merged, so a field the proxy
    // lacks is not filled from the clip's essence.
    if (metadata != nullptr && metadata->GetProxy() != nullptr) {
        FillProxyForm(record, *metadata->GetProxy());
    } else {
        FillEssenceForm(record, clip);
    }
}

void ResetMetadataRecord(IProxyMetadata& record) {
    using Repository::MetadataColumn;
// Depends on the order of MetadataColumn: columns before CreateDate are left alone, and those from
// it onwards are emptied. A new column has to be placed on the right side of CreateDate for this
// to hold.
#define CORVANE_RESET_METADATA(id, name, kind, read, definition) \
    if (id >= MetadataColumn::CreateDate) record.Set##name(Empty<ColumnKind::kind>());
    CORVANE_PROXY_METADATA_COLUMNS(CORVANE_RESET_METADATA)
#undef CORVANE_RESET_METADATA
    record.SetShotMark(true);
}

void FillMetadataRecord(IProxyMetadata& record, int64_t shotId, SDK::IShotEntryElement& entry) {
    // Comes before the shot id and all other fields, since they are set only where the entry has
    // them.
    ResetMetadataRecord(record);
    record.SetShotID(shotId);
    SDK::IClipElement* clip = ContentClip(entry.GetContent());
    // An entry without a clip ends here, with the shot id and the reset values only.
    if (clip == nullptr) return;
    SDK::IMetadataElement* metadata = clip->GetMetadata();
    if (metadata != nullptr) {
        if (SDK::IAccessElement* access = metadata->GetAccess()) {
            record.SetCreateDate(access->GetCreationDate());
            record.SetCreator(access->GetCreator());
        }
        record.SetUserClipName(metadata->GetUserClipName());
        if (SDK::IDeviceElement* device = metadata->GetDevice()) {
            record.SetDeviceManufacturer(device->GetManufacturer());
            record.SetDeviceSerialNumber(device->GetSerialNo());
            record.SetDeviceModelName(device->GetModelName());
        }
        // Replaces the true left by the reset once there is metadata: an empty text means no mark,
        // any other text a mark.
        record.SetShotMark(!std::string_view(metadata->GetShotMark()).empty());
        if (SDK::IShootElement* shoot = metadata->GetShoot()) {
            record.SetShooter(shoot->GetShooter());
            if (SDK::ILocationElement* location = shoot->GetLocation()) {
                record.SetPlaceName(location->GetPlaceName());
                record.SetLocationLatitude(location->GetLatitude());
                record.SetLocationLongitude(location->GetLongitude());
                record.SetLocationAltitude(location->GetAltitude());
                record.SetLocationSource(location->GetSource());
            }
        }
        if (SDK::IScenarioElement* scenario = metadata->GetScenario()) {
            record.SetProgramName(scenario->GetProgramName());
            // Held at 0 before the cast, since -1 would become 4294967295 in an unsigned column.
            record.SetSceneNumber(static_cast<uint32_t>(std::max(scenario->GetSceneNo(), 0)));
            record.SetTakeNumber(static_cast<uint32_t>(std::max(scenario->GetTakeNo(), 0)));
        }
        if (SDK::INewsElement* news = metadata->GetNews()) {
            record.SetStoryID(news->GetObject());
            record.SetReporter(news->GetReporter());
            record.SetPurpose(news->GetPurpose());
            record.SetTarget(news->GetObject());
        }
        if (SDK::IProxyElement* proxy = metadata->GetProxy()) {
            record.SetProxyFormat(proxy->GetProxyFormat());
            // Handed on as the service wrote it, whereas FillProxyForm reads the same text into a
            // number.
            if (proxy->GetProxyVideo() != nullptr)
                record.SetProxyBitrate(proxy->GetProxyVideo()->GetProxyVideoBitRate());
        }
    }
    if (SDK::IUserElement* author = entry.GetAuthor()) record.SetAuthor(author->GetName());
    record.SetClipName(clip->GetClipName());
    // The duration of this record is the clip's timecode text, not the number from GetDuration
    // that the shot record uses.
    if (!std::string_view(clip->GetTimecode()).empty()) record.SetDuration(clip->GetTimecode());
    if (SDK::IVideoElement* video = clip->GetVideo()) {
        record.SetStartTimeCode(video->GetStartTimecode());
        if (SDK::ICodecElement* codec = video->GetCodec()) {
            record.SetVideoCodec((std::string(codec->GetValue()) + " " + codec->GetClass()).c_str());
        }
        if (SDK::IFrameRateElement* frameRate = video->GetFrameRate()) {
            const std::string rate = frameRate->GetValue();
            if (!rate.empty()) {
                // As in FillEssenceForm, the last character is cut off for the lookup and, further
                // down, decides the scanning method: "59.94p" gives 60000/1001 and 0, "59.94i" the
                // same rate and 1. The method is set even when the rate is not in the table.
                if (const auto known = LookUpFrameRate(std::string_view(rate).substr(0, rate.size() - 1))) {
                    record.SetVideoFrameRateVal(known->value);
                    record.SetVideoFrameRateScale(known->scale);
                }
                record.SetVideoScanningMethod(rate.back() == 'p' ? 0 : 1);
            }
            // Either source is enough: the frame rate's own flag, or a timecode type of exactly
            // "Drop".
            record.SetVideoDropFrameFlag(frameRate->GetDropFrameFlag() ||
                                         std::string_view(video->GetTimecodeType()) == "Drop");
        }
        record.SetVideoAspectRatio(video->GetAspectRatio());
    }
    if (const auto audio = ItemAs<SDK::IAudioElement>(clip->GetAudioList(), 0)) {
        record.SetAudioSamplingRate(audio->GetSamplingRate());
        record.SetAudioBitPerSample(audio->GetBitsPerSample());
        record.SetAudioChannels(audio->GetChannel());
    }
    if (SDK::IEntryLinkElement* link = entry.GetLink()) record.SetLinkSource(link->GetSrc());
    if (metadata != nullptr && metadata->GetMemoList() != nullptr) {
        std::string media;
        // The media id is searched for in the full memo texts, before the cut below, so a long
        // memo does not lose it.
        const std::string memo = JoinMemos(metadata->GetMemoList(), media);
        if (!media.empty()) record.SetMedia(media.c_str());
        // MemoLimit counts bytes, and the cut falls between characters, so the stored memo may be
        // up to three bytes shorter than the limit when the text is valid UTF-8.
        record.SetMemo(CutUtf8(memo, MemoLimit).c_str());
    }
}

}  // namespace Corvane::Model::Service
