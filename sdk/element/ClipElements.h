/*
 * Models one clip's metadata as a tree of typed elements. ClipElement is the outermost type and
 * holds version, relation, video, audio and metadata branches, some of which hold further
 * elements. Outside the version element, the accessors written here forward to a property member,
 * and setters that return a status pass on the property's own. Nested elements sit in properties
 * that are handed the enclosing element, and a caller walks from clip to leaf one getter at a
 * time. Element classes are defined ahead of those that hold them, because the property templates
 * name them.
 */
#pragma once

// The classes of the clip element tree (interfaces in ClipElementInterfaces.h).
// The XML reader is their only builder; the create operations of this tree
// answer S_FALSE for a child that exists, which lets the reader merge
// repeated elements into one child.
//
// Video, Shoot, Scenario, Voice and Thumbnail report type code 55, like
// ProxyAudio: type codes are not unique, and callers identify a class by
// QueryInterface.

#include <cstdint>

#include "sdk/element/ClipElementInterfaces.h"
#include "sdk/element/ElementProperties.h"
#include "sdk/element/SharedTextMembers.h"

namespace Corvane::SDK {

// RelationElement holds up to three of these, for top, previous and next, so a field added here
// appears in all three links.
class ConnectionElement final : public DataElementOf<IConnectionElement> {
public:
    // The base can be named without its template argument because the injected class name already
    // means DataElementOf<IConnectionElement>. The element type passed here has to match the
    // class, since nothing else in the class states it.
    explicit ConnectionElement(IDataElement* owner) : DataElementOf(ElementType::Connection, owner) {}

    const char* GetZedraSerialNo() override { return zedraSerialNo_.Get(); }
    HRESULT SetZedraSerialNo(const char* value) override { return zedraSerialNo_.Set(value); }
    const char* GetClipName() override { return clipName_.Get(); }
    HRESULT SetClipName(const char* value) override { return clipName_.Set(value); }
    const char* GetGlobalClipID() override { return globalClipID_.Get(); }
    HRESULT SetGlobalClipID(const char* value) override { return globalClipID_.Set(value); }

private:
    TextProperty zedraSerialNo_;
    TextProperty clipName_;
    TextProperty globalClipID_;
};

// Each link is created and removed by itself: CreateNext leaves top_ and previous_ as they were,
// and the offset and shot ID do not depend on any link.
class RelationElement final : public DataElementOf<IRelationElement> {
public:
    explicit RelationElement(IDataElement* owner) : DataElementOf(ElementType::Relation, owner) {}

    int64_t GetOffsetInShot() override { return offsetInShot_.Get(); }
    HRESULT SetOffsetInShot(int64_t value) override { return offsetInShot_.Set(value); }
    const char* GetGlobalShotID() override { return globalShotID_.Get(); }
    HRESULT SetGlobalShotID(const char* value) override { return globalShotID_.Set(value); }
    IConnectionElement* GetTop() override { return top_.Get(); }
    // A caller must not take S_FALSE for a failure. SUCCEEDED(S_FALSE) is true, so that test
    // accepts both a new and an existing child, while a comparison with S_OK would turn away the
    // merge case.
    HRESULT CreateTop(IConnectionElement** out) override { return top_.CreateReportingExisting(out); }
    HRESULT RemoveTop() override { return top_.Remove(); }
    IConnectionElement* GetPrevious() override { return previous_.Get(); }
    HRESULT CreatePrevious(IConnectionElement** out) override { return previous_.CreateReportingExisting(out); }
    HRESULT RemovePrevious() override { return previous_.Remove(); }
    IConnectionElement* GetNext() override { return next_.Get(); }
    HRESULT CreateNext(IConnectionElement** out) override { return next_.CreateReportingExisting(out); }
    HRESULT RemoveNext() override { return next_.Remove(); }

private:
    Int64Property offsetInShot_;
    TextProperty globalShotID_;
    // The pointer is handed over while this element is still being built. The base part is
    // complete by then, but members declared further down are not, so a property's constructor may
    // keep the pointer yet must not use it to reach them. A constructor added later passes the
    // owner too, unless it overrides this initialiser.
    ChildProperty<ConnectionElement> top_{this};
    ChildProperty<ConnectionElement> previous_{this};
    ChildProperty<ConnectionElement> next_{this};
};

// Serves both VideoElement and AudioElement, so a field added for one appears in the other as
// well. The flag and the bit rate are texts, not a bool and a number, and a caller who needs to
// calculate with them has to convert them.
class CodecElement final : public DataElementOf<ICodecElement> {
public:
    explicit CodecElement(IDataElement* owner) : DataElementOf(ElementType::Codec, owner) {}

    const char* GetValue() override { return value_.Get(); }
    HRESULT SetValue(const char* value) override { return value_.Set(value); }
    const char* GetConsumerDVFlag() override { return consumerDVFlag_.Get(); }
    HRESULT SetConsumerDVFlag(const char* value) override { return consumerDVFlag_.Set(value); }
    const char* GetClass() override { return class_.Get(); }
    HRESULT SetClass(const char* value) override { return class_.Set(value); }
    const char* GetBitRate() override { return bitRate_.Get(); }
    HRESULT SetBitRate(const char* value) override { return bitRate_.Set(value); }

private:
    TextProperty value_;
    TextProperty consumerDVFlag_;
    TextProperty class_;
    TextProperty bitRate_;
};

// The rate is a text and the drop-frame marker a bool, and neither is derived from the other. A
// caller who changes the rate must also set the flag, or the old flag stays beside the new rate.
class FrameRateElement final : public DataElementOf<IFrameRateElement> {
public:
    explicit FrameRateElement(IDataElement* owner) : DataElementOf(ElementType::FrameRate, owner) {}

    const char* GetValue() override { return value_.Get(); }
    HRESULT SetValue(const char* value) override { return value_.Set(value); }
    bool GetDropFrameFlag() override { return dropFrameFlag_.Get(); }
    // Returns void, unlike the text setter above, so code that chains setters by their HRESULT has
    // to call this one outside the chain.
    void SetDropFrameFlag(bool value) override { dropFrameFlag_.Set(value); }

private:
    TextProperty value_;
    BoolProperty dropFrameFlag_;
};

// One type serves video and audio, and each holder has its own instance. Offset and size are
// 64-bit because an int32 ends at 2,147,483,647, which as a byte count is just under 2 GiB.
class IndexElement final : public DataElementOf<IIndexElement> {
public:
    explicit IndexElement(IDataElement* owner) : DataElementOf(ElementType::Index, owner) {}

    int64_t GetStartByteOffset() override { return startByteOffset_.Get(); }
    HRESULT SetStartByteOffset(int64_t value) override { return startByteOffset_.Set(value); }
    int64_t GetDataSize() override { return dataSize_.Get(); }
    HRESULT SetDataSize(int64_t value) override { return dataSize_.Set(value); }

private:
    Int64Property startByteOffset_;
    Int64Property dataSize_;
};

// Mixes flat values with three nested elements: codec, frame rate and index. Flat values can be
// set at once, while a nested one needs its create call first. To store a codec value, call
// CreateCodec and then SetValue on the element it hands out.
class VideoElement final : public DataElementOf<IVideoElement> {
public:
    explicit VideoElement(IDataElement* owner) : DataElementOf(ElementType::Video, owner) {}

    bool GetFlag() override { return flag_.Get(); }
    void SetFlag(bool value) override { flag_.Set(value); }
    const char* GetVideoFormat() override { return videoFormat_.Get(); }
    HRESULT SetVideoFormat(const char* value) override { return videoFormat_.Set(value); }
    ICodecElement* GetCodec() override { return codec_.Get(); }
    HRESULT CreateCodec(ICodecElement** out) override { return codec_.CreateReportingExisting(out); }
    HRESULT RemoveCodec() override { return codec_.Remove(); }
    const char* GetNote() override { return note_.Get(); }
    HRESULT SetNote(const char* value) override { return note_.Set(value); }
    int32_t GetActivePixel() override { return activePixel_.Get(); }
    // The int32 setters pass the value on unchanged and return the property's answer, so a limit
    // on the values would be found in Int32Property, not here.
    HRESULT SetActivePixel(int32_t value) override { return activePixel_.Set(value); }
    int32_t GetActiveLine() override { return activeLine_.Get(); }
    HRESULT SetActiveLine(int32_t value) override { return activeLine_.Set(value); }
    int32_t GetBitDepth() override { return bitDepth_.Get(); }
    HRESULT SetBitDepth(int32_t value) override { return bitDepth_.Set(value); }
    IFrameRateElement* GetFrameRate() override { return frameRate_.Get(); }
    HRESULT CreateFrameRate(IFrameRateElement** out) override { return frameRate_.CreateReportingExisting(out); }
    HRESULT RemoveFrameRate() override { return frameRate_.Remove(); }
    const char* GetVFRRatio() override { return vfrRatio_.Get(); }
    HRESULT SetVFRRatio(const char* value) override { return vfrRatio_.Set(value); }
    const char* GetTimecodeType() override { return timecodeType_.Get(); }
    HRESULT SetTimecodeType(const char* value) override { return timecodeType_.Set(value); }
    const char* GetStartTimecode() override { return startTimecode_.Get(); }
    HRESULT SetStartTimecode(const char* value) override { return startTimecode_.Set(value); }
    const char* GetEndTimecode() override { return endTimecode_.Get(); }
    HRESULT SetEndTimecode(const char* value) override { return endTimecode_.Set(value); }
    const char* GetStartBinaryGroup() override { return startBinaryGroup_.Get(); }
    HRESULT SetStartBinaryGroup(const char* value) override { return startBinaryGroup_.Set(value); }
    const char* GetPulldown() override { return pulldown_.Get(); }
    HRESULT SetPulldown(const char* value) override { return pulldown_.Set(value); }
    const char* GetAspectRatio() override { return aspectRatio_.Get(); }
    HRESULT SetAspectRatio(const char* value) override { return aspectRatio_.Set(value); }
    int64_t GetUnusedOffset() override { return unusedOffset_.Get(); }
    HRESULT SetUnusedOffset(int64_t value) override { return unusedOffset_.Set(value); }
    IIndexElement* GetVideoIndex() override { return videoIndex_.Get(); }
    HRESULT CreateVideoIndex(IIndexElement** out) override { return videoIndex_.CreateReportingExisting(out); }
    HRESULT RemoveVideoIndex() override { return videoIndex_.Remove(); }

private:
    BoolProperty flag_;
    TextProperty videoFormat_;
    ChildProperty<CodecElement> codec_{this};
    TextProperty note_;
    Int32Property activePixel_;
    Int32Property activeLine_;
    Int32Property bitDepth_;
    ChildProperty<FrameRateElement> frameRate_{this};
    TextProperty vfrRatio_;
    TextProperty timecodeType_;
    TextProperty startTimecode_;
    TextProperty endTimecode_;
    TextProperty startBinaryGroup_;
    TextProperty pulldown_;
    TextProperty aspectRatio_;
    // ClipElement has an unused offset too. The two are separate stores, and writing one leaves
    // the other unchanged.
    Int64Property unusedOffset_;
    ChildProperty<IndexElement> videoIndex_{this};
};

// The clip keeps these in a list, not as a single child like the video. Each entry therefore
// carries its own codec and index, and changing the codec of one entry does not affect the next.
class AudioElement final : public DataElementOf<IAudioElement> {
public:
    explicit AudioElement(IDataElement* owner) : DataElementOf(ElementType::Audio, owner) {}

    const char* GetAudioFormat() override { return audioFormat_.Get(); }
    HRESULT SetAudioFormat(const char* value) override { return audioFormat_.Set(value); }
    ICodecElement* GetCodec() override { return codec_.Get(); }
    HRESULT CreateCodec(ICodecElement** out) override { return codec_.CreateReportingExisting(out); }
    HRESULT RemoveCodec() override { return codec_.Remove(); }
    int32_t GetChannel() override { return channel_.Get(); }
    HRESULT SetChannel(int32_t value) override { return channel_.Set(value); }
    // A number here and in VoiceElement, but a text in ProxyAudioElement. Code that copies a rate
    // between them has to convert it, for example 48000 to "48000".
    int32_t GetSamplingRate() override { return samplingRate_.Get(); }
    HRESULT SetSamplingRate(int32_t value) override { return samplingRate_.Set(value); }
    int32_t GetBitsPerSample() override { return bitsPerSample_.Get(); }
    HRESULT SetBitsPerSample(int32_t value) override { return bitsPerSample_.Set(value); }
    IIndexElement* GetAudioIndex() override { return audioIndex_.Get(); }
    HRESULT CreateAudioIndex(IIndexElement** out) override { return audioIndex_.CreateReportingExisting(out); }
    HRESULT RemoveAudioIndex() override { return audioIndex_.Remove(); }

private:
    TextProperty audioFormat_;
    ChildProperty<CodecElement> codec_{this};
    Int32Property channel_;
    Int32Property samplingRate_;
    Int32Property bitsPerSample_;
    ChildProperty<IndexElement> audioIndex_{this};
};

using AudioElementList = ElementList<AudioElement, ElementType::AudioList>;

// The dates are plain texts that these accessors neither parse nor compare. Recording an update
// takes two calls, one for the person and one for the date, as neither setter fills in the other.
class AccessElement final : public DataElementOf<IAccessElement> {
public:
    explicit AccessElement(IDataElement* owner) : DataElementOf(ElementType::Access, owner) {}

    const char* GetCreator() override { return creator_.Get(); }
    HRESULT SetCreator(const char* value) override { return creator_.Set(value); }
    const char* GetCreationDate() override { return creationDate_.Get(); }
    HRESULT SetCreationDate(const char* value) override { return creationDate_.Set(value); }
    const char* GetLastUpdatePerson() override { return lastUpdatePerson_.Get(); }
    HRESULT SetLastUpdatePerson(const char* value) override { return lastUpdatePerson_.Set(value); }
    const char* GetLastUpdateDate() override { return lastUpdateDate_.Get(); }
    HRESULT SetLastUpdateDate(const char* value) override { return lastUpdateDate_.Set(value); }

private:
    TextProperty creator_;
    TextProperty creationDate_;
    TextProperty lastUpdatePerson_;
    TextProperty lastUpdateDate_;
};

class DeviceElement final : public DataElementOf<IDeviceElement> {
public:
    explicit DeviceElement(IDataElement* owner) : DataElementOf(ElementType::Device, owner) {}

    const char* GetManufacturer() override { return manufacturer_.Get(); }
    HRESULT SetManufacturer(const char* value) override { return manufacturer_.Set(value); }
    const char* GetSerialNo() override { return serialNo_.Get(); }
    HRESULT SetSerialNo(const char* value) override { return serialNo_.Set(value); }
    const char* GetModelName() override { return modelName_.Get(); }
    HRESULT SetModelName(const char* value) override { return modelName_.Set(value); }

private:
    TextProperty manufacturer_;
    // A text, because a number would lose leading zeros: "00123" would become 123.
    TextProperty serialNo_;
    TextProperty modelName_;
};

// Adds only a source and a place name. The rest of ILocationElement has to come from the
// PositionTextsOf base, since this class could not be created while it stayed abstract. A change
// to those accessors belongs in the base and reaches any other class built on it.
class LocationElement final : public PositionTextsOf<ILocationElement> {
public:
    explicit LocationElement(IDataElement* owner) : PositionTexts(ElementType::Location, owner) {}

    const char* GetSource() override { return source_.Get(); }
    HRESULT SetSource(const char* value) override { return source_.Set(value); }
    const char* GetPlaceName() override { return placeName_.Get(); }
    HRESULT SetPlaceName(const char* value) override { return placeName_.Set(value); }

private:
    TextProperty source_;
    TextProperty placeName_;
};

// Holds the location, so a place name is recorded by CreateMetadata on the clip, then CreateShoot,
// CreateLocation and SetPlaceName. The chain can be run again for a second value, as each create
// hands back the child that is already there.
class ShootElement final : public DataElementOf<IShootElement> {
public:
    explicit ShootElement(IDataElement* owner) : DataElementOf(ElementType::Shoot, owner) {}

    const char* GetShooter() override { return shooter_.Get(); }
    HRESULT SetShooter(const char* value) override { return shooter_.Set(value); }
    const char* GetStartDate() override { return startDate_.Get(); }
    HRESULT SetStartDate(const char* value) override { return startDate_.Set(value); }
    const char* GetEndDate() override { return endDate_.Get(); }
    HRESULT SetEndDate(const char* value) override { return endDate_.Set(value); }
    ILocationElement* GetLocation() override { return location_.Get(); }
    HRESULT CreateLocation(ILocationElement** out) override { return location_.CreateReportingExisting(out); }
    HRESULT RemoveLocation() override { return location_.Remove(); }

private:
    TextProperty shooter_;
    TextProperty startDate_;
    TextProperty endDate_;
    ChildProperty<LocationElement> location_{this};
};

// Scene and take are int32, so a label such as 12A does not fit and has to be reduced to a number
// by the caller.
class ScenarioElement final : public DataElementOf<IScenarioElement> {
public:
    explicit ScenarioElement(IDataElement* owner) : DataElementOf(ElementType::Scenario, owner) {}

    const char* GetProgramName() override { return programName_.Get(); }
    HRESULT SetProgramName(const char* value) override { return programName_.Set(value); }
    int32_t GetSceneNo() override { return sceneNo_.Get(); }
    HRESULT SetSceneNo(int32_t value) override { return sceneNo_.Set(value); }
    int32_t GetTakeNo() override { return takeNo_.Get(); }
    HRESULT SetTakeNo(int32_t value) override { return takeNo_.Set(value); }

private:
    TextProperty programName_;
    Int32Property sceneNo_;
    Int32Property takeNo_;
};

// Adds no accessors of its own: those of INewsElement come from NewsTextsOf, and this class
// supplies the element type and a concrete type for ChildProperty. A new pure virtual in the
// interface needs its implementation in the base or here, or the class turns abstract and
// CreateNews can no longer build it.
class NewsElement final : public NewsTextsOf<INewsElement> {
public:
    explicit NewsElement(IDataElement* owner) : NewsTextsOf(ElementType::News, owner) {}
};

// Held by a memo and not by the clip's audio list, so its sampling rate and bits per sample are
// independent of those in AudioElement.
class VoiceElement final : public DataElementOf<IVoiceElement> {
public:
    explicit VoiceElement(IDataElement* owner) : DataElementOf(ElementType::Voice, owner) {}

    const char* GetVoiceFormat() override { return voiceFormat_.Get(); }
    HRESULT SetVoiceFormat(const char* value) override { return voiceFormat_.Set(value); }
    int32_t GetVoiceSamplingRate() override { return voiceSamplingRate_.Get(); }
    HRESULT SetVoiceSamplingRate(int32_t value) override { return voiceSamplingRate_.Set(value); }
    int32_t GetVoiceBitsPerSample() override { return voiceBitsPerSample_.Get(); }
    HRESULT SetVoiceBitsPerSample(int32_t value) override { return voiceBitsPerSample_.Set(value); }
    const char* GetRecCondition() override { return recCondition_.Get(); }
    HRESULT SetRecCondition(const char* value) override { return recCondition_.Set(value); }

private:
    TextProperty voiceFormat_;
    Int32Property voiceSamplingRate_;
    Int32Property voiceBitsPerSample_;
    TextProperty recCondition_;
};

// Text and voice do not depend on each other, so a memo can carry either or both. number_ is an
// ordinary stored value: setting it does not move the memo within its list, and this class does
// not compare it with other memos.
class MemoElement final : public DataElementOf<IMemoElement> {
public:
    explicit MemoElement(IDataElement* owner) : DataElementOf(ElementType::Memo, owner) {}

    int32_t GetNumber() override { return number_.Get(); }
    HRESULT SetNumber(int32_t value) override { return number_.Set(value); }
    const char* GetOffset() override { return offset_.Get(); }
    HRESULT SetOffset(const char* value) override { return offset_.Set(value); }
    const char* GetPerson() override { return person_.Get(); }
    HRESULT SetPerson(const char* value) override { return person_.Set(value); }
    const char* GetMemoText() override { return memoText_.Get(); }
    HRESULT SetMemoText(const char* value) override { return memoText_.Set(value); }
    IVoiceElement* GetVoice() override { return voice_.Get(); }
    HRESULT CreateVoice(IVoiceElement** out) override { return voice_.CreateReportingExisting(out); }
    HRESULT RemoveVoice() override { return voice_.Remove(); }

private:
    Int32Property number_;
    TextProperty offset_;
    TextProperty person_;
    TextProperty memoText_;
    ChildProperty<VoiceElement> voice_{this};
};

using MemoElementList = ElementList<MemoElement, ElementType::MemoList>;

// Describes a picture by frame offset, format and size but has no member for the image data. Width
// and height need a call each: going from 320 by 240 to 640 by 480 with SetWidth alone leaves 640
// by 240.
class ThumbnailElement final : public DataElementOf<IThumbnailElement> {
public:
    explicit ThumbnailElement(IDataElement* owner) : DataElementOf(ElementType::Thumbnail, owner) {}

    int64_t GetFrameOffset() override { return frameOffset_.Get(); }
    HRESULT SetFrameOffset(int64_t value) override { return frameOffset_.Set(value); }
    const char* GetThumbnailFormat() override { return thumbnailFormat_.Get(); }
    HRESULT SetThumbnailFormat(const char* value) override { return thumbnailFormat_.Set(value); }
    int32_t GetWidth() override { return width_.Get(); }
    HRESULT SetWidth(int32_t value) override { return width_.Set(value); }
    int32_t GetHeight() override { return height_.Get(); }
    HRESULT SetHeight(int32_t value) override { return height_.Set(value); }

private:
    Int64Property frameOffset_;
    TextProperty thumbnailFormat_;
    Int32Property width_;
    Int32Property height_;
};

// All six values are texts. The frame rate is therefore not a FrameRateElement and has no
// drop-frame flag beside it, and the resolution is one string where VideoElement keeps two
// numbers, activePixel_ and activeLine_.
class ProxyVideoElement final : public DataElementOf<IProxyVideoElement> {
public:
    explicit ProxyVideoElement(IDataElement* owner) : DataElementOf(ElementType::ProxyVideo, owner) {}

    const char* GetProxyVideoCodec() override { return proxyVideoCodec_.Get(); }
    HRESULT SetProxyVideoCodec(const char* value) override { return proxyVideoCodec_.Set(value); }
    const char* GetProxyVideoBitRate() override { return proxyVideoBitRate_.Get(); }
    HRESULT SetProxyVideoBitRate(const char* value) override { return proxyVideoBitRate_.Set(value); }
    const char* GetProxyFrameRate() override { return proxyFrameRate_.Get(); }
    HRESULT SetProxyFrameRate(const char* value) override { return proxyFrameRate_.Set(value); }
    const char* GetProxyResolution() override { return proxyResolution_.Get(); }
    HRESULT SetProxyResolution(const char* value) override { return proxyResolution_.Set(value); }
    const char* GetAspectRatio() override { return aspectRatio_.Get(); }
    HRESULT SetAspectRatio(const char* value) override { return aspectRatio_.Set(value); }
    const char* GetOnScreenTimecode() override { return onScreenTimecode_.Get(); }
    HRESULT SetOnScreenTimecode(const char* value) override { return onScreenTimecode_.Set(value); }

private:
    TextProperty proxyVideoCodec_;
    TextProperty proxyVideoBitRate_;
    TextProperty proxyFrameRate_;
    TextProperty proxyResolution_;
    TextProperty aspectRatio_;
    TextProperty onScreenTimecode_;
};

// The original channel is a text with its own storage, not a pointer into the clip's
// AudioElementList. Changing or dropping an audio entry leaves it as it was, and the caller has to
// update it.
class ProxyAudioElement final : public DataElementOf<IProxyAudioElement> {
public:
    explicit ProxyAudioElement(IDataElement* owner) : DataElementOf(ElementType::ProxyAudio, owner) {}

    const char* GetProxyAudioCodec() override { return proxyAudioCodec_.Get(); }
    HRESULT SetProxyAudioCodec(const char* value) override { return proxyAudioCodec_.Set(value); }
    const char* GetProxyAudioBitRate() override { return proxyAudioBitRate_.Get(); }
    HRESULT SetProxyAudioBitRate(const char* value) override { return proxyAudioBitRate_.Set(value); }
    const char* GetProxySamplingRate() override { return proxySamplingRate_.Get(); }
    HRESULT SetProxySamplingRate(const char* value) override { return proxySamplingRate_.Set(value); }
    const char* GetOriginalChannel() override { return originalChannel_.Get(); }
    HRESULT SetOriginalChannel(const char* value) override { return originalChannel_.Set(value); }

private:
    TextProperty proxyAudioCodec_;
    TextProperty proxyAudioBitRate_;
    TextProperty proxySamplingRate_;
    TextProperty originalChannel_;
};

using ProxyAudioElementList = ElementList<ProxyAudioElement, ElementType::ProxyAudioList>;

// Pairs at most one proxy video with a list of audio entries. The video has create and remove
// operations, while the list has just a getter, and its entries are reached through the
// IDataElementList that it returns.
class ProxyElement final : public DataElementOf<IProxyElement> {
public:
    explicit ProxyElement(IDataElement* owner) : DataElementOf(ElementType::Proxy, owner) {}

    const char* GetProxyFormat() override { return proxyFormat_.Get(); }
    HRESULT SetProxyFormat(const char* value) override { return proxyFormat_.Set(value); }
    IProxyVideoElement* GetProxyVideo() override { return proxyVideo_.Get(); }
    HRESULT CreateProxyVideo(IProxyVideoElement** out) override { return proxyVideo_.CreateReportingExisting(out); }
    HRESULT RemoveProxyVideo() override { return proxyVideo_.Remove(); }
    IDataElementList* GetProxyAudioList() override { return proxyAudioList_.Get(); }

private:
    TextProperty proxyFormat_;
    ChildProperty<ProxyVideoElement> proxyVideo_{this};
    // ListProperty takes the list type where ChildProperty takes the element type, so the alias is
    // named here. The alias ties the entry class to the type code of its list.
    ListProperty<ProxyAudioElementList> proxyAudioList_{this};
};

// Groups three texts, seven single children and the memo list. RemoveMetadata on the clip gives up
// the whole group in one call, while the remove operations here each drop one child and leave its
// siblings.
class MetadataElement final : public DataElementOf<IMetadataElement> {
public:
    explicit MetadataElement(IDataElement* owner) : DataElementOf(ElementType::Metadata, owner) {}

    const char* GetUserClipName() override { return userClipName_.Get(); }
    HRESULT SetUserClipName(const char* value) override { return userClipName_.Set(value); }
    const char* GetDataSource() override { return dataSource_.Get(); }
    HRESULT SetDataSource(const char* value) override { return dataSource_.Set(value); }
    const char* GetShotMark() override { return shotMark_.Get(); }
    HRESULT SetShotMark(const char* value) override { return shotMark_.Set(value); }
    IAccessElement* GetAccess() override { return access_.Get(); }
    HRESULT CreateAccess(IAccessElement** out) override { return access_.CreateReportingExisting(out); }
    HRESULT RemoveAccess() override { return access_.Remove(); }
    IDeviceElement* GetDevice() override { return device_.Get(); }
    HRESULT CreateDevice(IDeviceElement** out) override { return device_.CreateReportingExisting(out); }
    HRESULT RemoveDevice() override { return device_.Remove(); }
    IShootElement* GetShoot() override { return shoot_.Get(); }
    HRESULT CreateShoot(IShootElement** out) override { return shoot_.CreateReportingExisting(out); }
    HRESULT RemoveShoot() override { return shoot_.Remove(); }
    IScenarioElement* GetScenario() override { return scenario_.Get(); }
    HRESULT CreateScenario(IScenarioElement** out) override { return scenario_.CreateReportingExisting(out); }
    HRESULT RemoveScenario() override { return scenario_.Remove(); }
    INewsElement* GetNews() override { return news_.Get(); }
    HRESULT CreateNews(INewsElement** out) override { return news_.CreateReportingExisting(out); }
    HRESULT RemoveNews() override { return news_.Remove(); }
    IDataElementList* GetMemoList() override { return memoList_.Get(); }
    IThumbnailElement* GetThumbnail() override { return thumbnail_.Get(); }
    HRESULT CreateThumbnail(IThumbnailElement** out) override { return thumbnail_.CreateReportingExisting(out); }
    HRESULT RemoveThumbnail() override { return thumbnail_.Remove(); }
    IProxyElement* GetProxy() override { return proxy_.Get(); }
    HRESULT CreateProxy(IProxyElement** out) override { return proxy_.CreateReportingExisting(out); }
    HRESULT RemoveProxy() override { return proxy_.Remove(); }

private:
    TextProperty userClipName_;
    TextProperty dataSource_;
    TextProperty shotMark_;
    ChildProperty<AccessElement> access_{this};
    ChildProperty<DeviceElement> device_{this};
    ChildProperty<ShootElement> shoot_{this};
    ChildProperty<ScenarioElement> scenario_{this};
    ChildProperty<NewsElement> news_{this};
    ListProperty<MemoElementList> memoList_{this};
    ChildProperty<ThumbnailElement> thumbnail_{this};
    ChildProperty<ProxyElement> proxy_{this};
};

// The one class here with setters that work on more than one field. SetVersion does not assign
// version_ itself but goes through the namespace: SetVersion(2) ends with version 2, the Fenwa
// namespace and the text v1.0.
class ClipVersionElement final : public DataElementOf<IClipVersionElement> {
public:
    explicit ClipVersionElement(IDataElement* owner) : DataElementOf(ElementType::ClipVersion, owner) {}

    int32_t GetVersion() override { return version_; }
    // Accepts 1 to 3. Other numbers give E_INVALIDARG and change nothing, so the 0 that GetVersion
    // can return cannot be passed back in.
    HRESULT SetVersion(int32_t version) override;
    const char* GetNamespace() override { return namespace_.Get(); }
    // Null gives E_POINTER and changes nothing. Otherwise the number follows from the
    // colon-separated parts: five give 1, and six give 2 or 3 when the fifth is Fenwa or Oriel.
    // Success means that the name was stored; a GetVersion of 0 afterwards tells that neither rule
    // matched it.
    HRESULT SetNamespace(const char* name) override;
    const char* GetVersionText() override { return versionText_.Get(); }
    // Replaces the text alone. SetVersion and SetNamespace overwrite it, so a differing text has
    // to be set after them: SetVersion(1) and then SetVersionText("v3.2") leaves version 1 with
    // v3.2, while the reverse order ends with v3.1.
    HRESULT SetVersionText(const char* value) override { return versionText_.Set(value); }

private:
    int32_t version_ = 0;
    TextProperty namespace_;
    TextProperty versionText_;
};

// No other class here holds a clip, so a walk through the tree starts at this one. Its branches
// are handled in three ways: the version has just a getter, audio is a list, and relation, video
// and metadata can be created and removed.
class ClipElement final : public DataElementOf<IClipElement> {
public:
    explicit ClipElement(IDataElement* owner) : DataElementOf(ElementType::Clip, owner) {}

    IClipVersionElement* GetClipVersion() override { return clipVersion_.Get(); }
    const char* GetClipName() override { return clipName_.Get(); }
    HRESULT SetClipName(const char* value) override { return clipName_.Set(value); }
    const char* GetFormat() override { return format_.Get(); }
    HRESULT SetFormat(const char* value) override { return format_.Set(value); }
    const char* GetGlobalClipID() override { return globalClipID_.Get(); }
    HRESULT SetGlobalClipID(const char* value) override { return globalClipID_.Set(value); }
    // The duration is a bare count, and the edit unit is a separate text that this class does not
    // apply to it. Changing the unit leaves the number alone, so a caller converting between units
    // sets both.
    int64_t GetDuration() override { return duration_.Get(); }
    HRESULT SetDuration(int64_t value) override { return duration_.Set(value); }
    const char* GetTimecode() override { return timecode_.Get(); }
    HRESULT SetTimecode(const char* value) override { return timecode_.Set(value); }
    const char* GetEditUnit() override { return editUnit_.Get(); }
    HRESULT SetEditUnit(const char* value) override { return editUnit_.Set(value); }
    IRelationElement* GetRelation() override { return relation_.Get(); }
    HRESULT CreateRelation(IRelationElement** out) override { return relation_.CreateReportingExisting(out); }
    HRESULT RemoveRelation() override { return relation_.Remove(); }
    int64_t GetUnusedOffset() override { return unusedOffset_.Get(); }
    HRESULT SetUnusedOffset(int64_t value) override { return unusedOffset_.Set(value); }
    IVideoElement* GetVideo() override { return video_.Get(); }
    HRESULT CreateVideo(IVideoElement** out) override { return video_.CreateReportingExisting(out); }
    HRESULT RemoveVideo() override { return video_.Remove(); }
    IDataElementList* GetAudioList() override { return audioList_.Get(); }
    IMetadataElement* GetMetadata() override { return metadata_.Get(); }
    HRESULT CreateMetadata(IMetadataElement** out) override { return metadata_.CreateReportingExisting(out); }
    HRESULT RemoveMetadata() override { return metadata_.Remove(); }

private:
    // Has no create or remove operation, so callers set the version on the element that
    // GetClipVersion returns. As the first member it is initialised before the others, and its
    // setup must not reach them through the pointer.
    FixedChildProperty<ClipVersionElement> clipVersion_{this};
    TextProperty clipName_;
    TextProperty format_;
    TextProperty globalClipID_;
    Int64Property duration_;
    TextProperty timecode_;
    TextProperty editUnit_;
    ChildProperty<RelationElement> relation_{this};
    Int64Property unusedOffset_;
    ChildProperty<VideoElement> video_{this};
    ListProperty<AudioElementList> audioList_{this};
    // Declared last and so destroyed first. The members go in reverse order and before the
    // DataElementOf base, so the base part of the owner they were handed still exists while they
    // are torn down.
    ChildProperty<MetadataElement> metadata_{this};
};

}  // namespace Corvane::SDK
