/*
 * Walks a clip element tree depth first and writes one line per value, item count or absent child.
 * The static Of starts the walk at the root; each describing method writes its own element's
 * values and passes children to Part and lists to Items, which extend the path and call the next
 * describing method. The methods share the output stream and the current path, so every step down
 * must restore the path on its way back.
 */
#pragma once

// Every value of a clip element tree as lines of text ("Video.Codec.Class =
// "High""), in one fixed order, so that two trees compare as two texts and a
// difference names its place. Absent children and the order of list items
// are part of the text.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "framework/object/ComPtr.h"
#include "sdk/element/ClipElementInterfaces.h"

namespace cliptreetest {

using namespace Corvane::SDK;

// Holds the state of a single walk. To cover a new value, add a line to the describing method of
// its element; the place of that line fixes its place in the text.
class ClipTreeText {
public:
    // Each call uses a fresh object, so the text starts empty and nothing carries over between two
    // trees being compared.
    static std::string Of(IClipElement& clip) {
        ClipTreeText text;
        text.Clip(clip);
        return text.out_.str();
    }

private:
    // The value must not be null, as streaming a null character pointer is undefined. The quotes
    // make an empty text visible as "" and set it apart from a number.
    void Text(const char* name, const char* value) { out_ << prefix_ << name << " = \"" << value << "\"\n"; }
    // Taking int64_t lets narrower integers and flags share one method. It also keeps small
    // integer types from being printed as characters.
    void Number(const char* name, int64_t value) { out_ << prefix_ << name << " = " << value << '\n'; }

    // Writes one child, or a single "absent" line if the pointer is null, so a missing child
    // differs from one whose values are all empty. The describing method is a member pointer whose
    // parameter must match the child's interface, or the call does not compile. With prefix
    // "Metadata." and name "Shoot", the child's lines begin "Metadata.Shoot.".
    template <class Child, class Describe>
    void Part(const std::string& name, Child* child, Describe describe) {
        if (child == nullptr) {
            out_ << prefix_ << name << " absent\n";
            return;
        }
        // The path is saved whole and put back afterwards, so nested calls can lengthen it freely
        // without cutting off their own part.
        const std::string outer = prefix_;
        prefix_ += name + ".";
        (this->*describe)(*child);
        // Without this, the siblings written next would appear to lie inside this child.
        prefix_ = outer;
    }

    // Writes the item count and then each item in list order under an indexed name such as
    // "Audio[0].". An empty list gives just "Audio = 0". Item cannot be deduced from the arguments
    // and must be named by the caller, because the list only hands out generic elements.
    template <class Item, class Describe>
    void Items(const char* name, IDataElementList* list, Describe describe) {
        Number(name, list->GetCount());
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            quenna::ComPtr<Item> item;
            // Asks each item for its specific interface, and the ComPtr releases it at the end of
            // the pass. ASSERT is allowed because this method returns void; a failure marks the
            // test as failed and leaves the remaining items out of the text.
            ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(list->GetItem(i), item.Put()));
            Part(std::string(name) + "[" + std::to_string(i) + "]", item.Get(), describe);
        }
    }

    // The root adds nothing to the path, so its own values stand without a prefix.
    void Clip(IClipElement& clip) {
        // The version element is read directly instead of through Part, because a clip has one
        // from construction on; its values appear as if they were the clip's own.
        Number("Version", clip.GetClipVersion()->GetVersion());
        Text("Namespace", clip.GetClipVersion()->GetNamespace());
        Text("VersionText", clip.GetClipVersion()->GetVersionText());
        Text("ClipName", clip.GetClipName());
        Text("Format", clip.GetFormat());
        Text("GlobalClipID", clip.GetGlobalClipID());
        Number("Duration", clip.GetDuration());
        Text("Timecode", clip.GetTimecode());
        Text("EditUnit", clip.GetEditUnit());
        // The video has a value of the same name. The path separates them as "UnusedOffset" and
        // "Video.UnusedOffset".
        Number("UnusedOffset", clip.GetUnusedOffset());
        Part("Relation", clip.GetRelation(), &ClipTreeText::Relation);
        Part("Video", clip.GetVideo(), &ClipTreeText::Video);
        Items<IAudioElement>("Audio", clip.GetAudioList(), &ClipTreeText::Audio);
        Part("Metadata", clip.GetMetadata(), &ClipTreeText::Metadata);
    }

    void Relation(IRelationElement& relation) {
        Number("OffsetInShot", relation.GetOffsetInShot());
        Text("GlobalShotID", relation.GetGlobalShotID());
        // All three links use the same describing method and are told apart by the path, for
        // example "Relation.Top.ClipName" and "Relation.Next.ClipName".
        Part("Top", relation.GetTop(), &ClipTreeText::Connection);
        Part("Previous", relation.GetPrevious(), &ClipTreeText::Connection);
        Part("Next", relation.GetNext(), &ClipTreeText::Connection);
    }

    void Connection(IConnectionElement& connection) {
        Text("ZedraSerialNo", connection.GetZedraSerialNo());
        Text("ClipName", connection.GetClipName());
        Text("GlobalClipID", connection.GetGlobalClipID());
    }

    void Video(IVideoElement& video) {
        Number("Flag", video.GetFlag());
        Text("VideoFormat", video.GetVideoFormat());
        // Children are written between the plain values, which works because Part has restored the
        // path by the time Note is written.
        Part("Codec", video.GetCodec(), &ClipTreeText::Codec);
        Text("Note", video.GetNote());
        Number("ActivePixel", video.GetActivePixel());
        Number("ActiveLine", video.GetActiveLine());
        Number("BitDepth", video.GetBitDepth());
        Part("FrameRate", video.GetFrameRate(), &ClipTreeText::FrameRate);
        Text("VFRRatio", video.GetVFRRatio());
        Text("TimecodeType", video.GetTimecodeType());
        Text("StartTimecode", video.GetStartTimecode());
        Text("EndTimecode", video.GetEndTimecode());
        Text("StartBinaryGroup", video.GetStartBinaryGroup());
        Text("Pulldown", video.GetPulldown());
        Text("AspectRatio", video.GetAspectRatio());
        Number("UnusedOffset", video.GetUnusedOffset());
        Part("VideoIndex", video.GetVideoIndex(), &ClipTreeText::Index);
    }

    // Serves both the video codec and the codec of each audio item. All four values are texts, the
    // bit rate included.
    void Codec(ICodecElement& codec) {
        Text("Value", codec.GetValue());
        Text("ConsumerDVFlag", codec.GetConsumerDVFlag());
        Text("Class", codec.GetClass());
        Text("BitRate", codec.GetBitRate());
    }

    void FrameRate(IFrameRateElement& frameRate) {
        Text("Value", frameRate.GetValue());
        // Written as a number, so a cleared flag shows as 0.
        Number("DropFrameFlag", frameRate.GetDropFrameFlag());
    }

    // Shared by the video index and the audio index.
    void Index(IIndexElement& index) {
        Number("StartByteOffset", index.GetStartByteOffset());
        Number("DataSize", index.GetDataSize());
    }

    // Called once per list item, with the path already holding the position. An item without a
    // codec gives "Audio[0].Codec absent".
    void Audio(IAudioElement& audio) {
        Text("AudioFormat", audio.GetAudioFormat());
        Part("Codec", audio.GetCodec(), &ClipTreeText::Codec);
        Number("Channel", audio.GetChannel());
        Number("SamplingRate", audio.GetSamplingRate());
        Number("BitsPerSample", audio.GetBitsPerSample());
        Part("AudioIndex", audio.GetAudioIndex(), &ClipTreeText::Index);
    }

    // The optional children may each be absent, but the memo list is read without a null check and
    // must exist, even if it is empty.
    void Metadata(IMetadataElement& metadata) {
        Text("UserClipName", metadata.GetUserClipName());
        Text("DataSource", metadata.GetDataSource());
        Text("ShotMark", metadata.GetShotMark());
        Part("Access", metadata.GetAccess(), &ClipTreeText::Access);
        Part("Device", metadata.GetDevice(), &ClipTreeText::Device);
        Part("Shoot", metadata.GetShoot(), &ClipTreeText::Shoot);
        Part("Scenario", metadata.GetScenario(), &ClipTreeText::Scenario);
        Part("News", metadata.GetNews(), &ClipTreeText::News);
        Items<IMemoElement>("Memo", metadata.GetMemoList(), &ClipTreeText::Memo);
        Part("Thumbnail", metadata.GetThumbnail(), &ClipTreeText::Thumbnail);
        Part("Proxy", metadata.GetProxy(), &ClipTreeText::Proxy);
    }

    void Access(IAccessElement& access) {
        Text("Creator", access.GetCreator());
        Text("CreationDate", access.GetCreationDate());
        Text("LastUpdatePerson", access.GetLastUpdatePerson());
        Text("LastUpdateDate", access.GetLastUpdateDate());
    }

    void Device(IDeviceElement& device) {
        Text("Manufacturer", device.GetManufacturer());
        Text("SerialNo", device.GetSerialNo());
        Text("ModelName", device.GetModelName());
    }

    void Shoot(IShootElement& shoot) {
        Text("Shooter", shoot.GetShooter());
        Text("StartDate", shoot.GetStartDate());
        Text("EndDate", shoot.GetEndDate());
        // The location hangs below the shoot, not directly below the metadata, so its lines begin
        // "Metadata.Shoot.Location.".
        Part("Location", shoot.GetLocation(), &ClipTreeText::Location);
    }

    void Location(ILocationElement& location) {
        // Coordinates are texts and compare character by character: "35.0" and "35.00" count as
        // different.
        Text("Altitude", location.GetAltitude());
        Text("Longitude", location.GetLongitude());
        Text("Latitude", location.GetLatitude());
        Text("Source", location.GetSource());
        Text("PlaceName", location.GetPlaceName());
    }

    void Scenario(IScenarioElement& scenario) {
        Text("ProgramName", scenario.GetProgramName());
        // Scene and take are integers and appear without quotes, unlike the program name.
        Number("SceneNo", scenario.GetSceneNo());
        Number("TakeNo", scenario.GetTakeNo());
    }

    void News(INewsElement& news) {
        Text("Reporter", news.GetReporter());
        Text("Purpose", news.GetPurpose());
        Text("Object", news.GetObject());
    }

    void Memo(IMemoElement& memo) {
        // This is the memo's own number. Its place in the list is the index in the path, so
        // "Metadata.Memo[0].Number = 5" is possible.
        Number("Number", memo.GetNumber());
        Text("Offset", memo.GetOffset());
        Text("Person", memo.GetPerson());
        Text("MemoText", memo.GetMemoText());
        // A memo without a voice gives one "absent" line and none of the voice values.
        Part("Voice", memo.GetVoice(), &ClipTreeText::Voice);
    }

    void Voice(IVoiceElement& voice) {
        Text("VoiceFormat", voice.GetVoiceFormat());
        Number("VoiceSamplingRate", voice.GetVoiceSamplingRate());
        Number("VoiceBitsPerSample", voice.GetVoiceBitsPerSample());
        Text("RecCondition", voice.GetRecCondition());
    }

    void Thumbnail(IThumbnailElement& thumbnail) {
        Number("FrameOffset", thumbnail.GetFrameOffset());
        Text("ThumbnailFormat", thumbnail.GetThumbnailFormat());
        Number("Width", thumbnail.GetWidth());
        Number("Height", thumbnail.GetHeight());
    }

    void Proxy(IProxyElement& proxy) {
        Text("ProxyFormat", proxy.GetProxyFormat());
        Part("ProxyVideo", proxy.GetProxyVideo(), &ClipTreeText::ProxyVideo);
        // A list two levels below the root, giving paths such as
        // "Metadata.Proxy.ProxyAudio[0].OriginalChannel".
        Items<IProxyAudioElement>("ProxyAudio", proxy.GetProxyAudioList(), &ClipTreeText::ProxyAudio);
    }

    void ProxyVideo(IProxyVideoElement& video) {
        Text("ProxyVideoCodec", video.GetProxyVideoCodec());
        Text("ProxyVideoBitRate", video.GetProxyVideoBitRate());
        Text("ProxyFrameRate", video.GetProxyFrameRate());
        Text("ProxyResolution", video.GetProxyResolution());
        // The main video has an aspect ratio too; the path keeps the two lines distinct.
        Text("AspectRatio", video.GetAspectRatio());
        Text("OnScreenTimecode", video.GetOnScreenTimecode());
    }

    void ProxyAudio(IProxyAudioElement& audio) {
        // These four values are all texts, including the sampling rate, which the main audio
        // element gives as a number.
        Text("ProxyAudioCodec", audio.GetProxyAudioCodec());
        Text("ProxyAudioBitRate", audio.GetProxyAudioBitRate());
        Text("ProxySamplingRate", audio.GetProxySamplingRate());
        Text("OriginalChannel", audio.GetOriginalChannel());
    }

    // Collects the lines in the order of the walk, and Of reads it once at the end.
    std::ostringstream out_;
    // Path of the element being written, either empty or ending in a dot, so that a value's name
    // can follow it directly.
    std::string prefix_;
};

}  // namespace cliptreetest
