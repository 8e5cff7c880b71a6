/*
 * Declares the abstract view of one clip's metadata as a tree that callers walk from the clip
 * downwards. The clip leads to its version, relation, video, audio list and metadata, and the
 * metadata leads on to access, device, shoot, scenario, news, memos, thumbnail and proxy.
 * Connection, codec and index elements are reused at several places in the tree. A single optional
 * child has a Get, Create and Remove operation, while a list has only a getter. Callers and
 * implementations share the order of the virtual functions, so inserting, removing or moving one
 * breaks code built against the old order.
 */
#pragma once

// The clip element tree: what a clip metadata file says about one clip. The
// root is IClipElement. The operations of each interface are in their binary
// order. Child getters and list getters lend their result; create operations
// hand the child out with a reference, S_OK when they made it and S_FALSE when
// it existed (a null out is E_POINTER). Text getters never return null.
// Items of the three lists are reached by QueryInterface for IAudioElement,
// IMemoElement or IProxyAudioElement.

#include <cstdint>

#include "sdk/element/DataElementInterfaces.h"

namespace Corvane::SDK {

// One link to another clip, made of three texts. IRelationElement uses this type for Top, Previous
// and Next alike, and none of the operations added here tells which of the three it is, so a
// caller must keep track of the getter it came from.
struct IConnectionElement : IDataElement {
    // The identity by which QueryInterface tells this interface from the others, so no two
    // interfaces may share a value. Being constexpr it is computed at compile time and is ready
    // before any static initialisation runs. A changed value makes the interface unreachable for
    // callers built with the old one.
    static constexpr GUID Iid = MakeGuid("{163D601B-1574-42AF-84C1-29A4854ADCCA}");

    virtual const char* GetZedraSerialNo() = 0;
    virtual HRESULT SetZedraSerialNo(const char* value) = 0;
    virtual const char* GetClipName() = 0;
    virtual HRESULT SetClipName(const char* value) = 0;
    virtual const char* GetGlobalClipID() = 0;
    virtual HRESULT SetGlobalClipID(const char* value) = 0;

protected:
    // Protected, so that no caller can delete an element through an interface pointer; lifetime
    // goes by references instead. It is also not virtual, since a virtual destructor would take up
    // room in the function table and shift the operations declared after it. The same holds for
    // every interface below.
    ~IConnectionElement() = default;
};

// Places the clip among others through up to three connections. Each place has its own Get, Create
// and Remove, so the interface allows a Previous without a Next.
struct IRelationElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{BDAA4FEC-D32C-45F2-972D-D526341E0B11}");

    virtual int64_t GetOffsetInShot() = 0;
    virtual HRESULT SetOffsetInShot(int64_t value) = 0;
    virtual const char* GetGlobalShotID() = 0;
    virtual HRESULT SetGlobalShotID(const char* value) = 0;
    // The pointer is lent: the caller must not release it, and needs a reference of its own to
    // keep it longer than the tree does.
    virtual IConnectionElement* GetTop() = 0;
    // S_OK and S_FALSE are both success codes, and both come with a reference. A caller that
    // compares with S_OK alone would take an existing child for a failure and leak that reference;
    // test with SUCCEEDED and release once in either case.
    virtual HRESULT CreateTop(IConnectionElement** out) = 0;
    // Takes the child out of the tree. A pointer lent earlier by GetTop carries no reference for
    // the caller, so it must not be used after this call.
    virtual HRESULT RemoveTop() = 0;
    virtual IConnectionElement* GetPrevious() = 0;
    virtual HRESULT CreatePrevious(IConnectionElement** out) = 0;
    virtual HRESULT RemovePrevious() = 0;
    virtual IConnectionElement* GetNext() = 0;
    virtual HRESULT CreateNext(IConnectionElement** out) = 0;
    virtual HRESULT RemoveNext() = 0;

protected:
    ~IRelationElement() = default;
};

// Serves both IVideoElement and IAudioElement, each of which holds a codec child of its own. The
// flag and the bit rate are texts here, so a caller that wants to calculate with them has to
// convert them first.
struct ICodecElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{75745D33-9C1B-44F1-AE29-67AB33390923}");

    // The codec's name: the text of the element.
    virtual const char* GetValue() = 0;
    virtual HRESULT SetValue(const char* value) = 0;
    virtual const char* GetConsumerDVFlag() = 0;
    virtual HRESULT SetConsumerDVFlag(const char* value) = 0;
    virtual const char* GetClass() = 0;
    virtual HRESULT SetClass(const char* value) = 0;
    virtual const char* GetBitRate() = 0;
    virtual HRESULT SetBitRate(const char* value) = 0;

protected:
    ~ICodecElement() = default;
};

// The rate is split into a text and a flag. Keeping the text avoids rounding: "29.97" has no exact
// binary floating-point form.
struct IFrameRateElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{ABA5F7E7-8049-46EE-8EDB-99897C4F9F2E}");

    // The rate as written, such as "29.97".
    virtual const char* GetValue() = 0;
    virtual HRESULT SetValue(const char* value) = 0;
    virtual bool GetDropFrameFlag() = 0;
    // Returns nothing, unlike the text setter above, so there is no result for a caller to check.
    virtual void SetDropFrameFlag(bool value) = 0;

protected:
    ~IFrameRateElement() = default;
};

// A byte range given as start and size; the end is their sum. Both are 64 bits wide because
// positions in large media files pass the 32-bit limit: a start of 5,000,000,000 would not fit.
// Used for the video index and for the index of each audio item.
struct IIndexElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{4CFA5AD0-1485-4644-BBA7-605B6698444C}");

    virtual int64_t GetStartByteOffset() = 0;
    virtual HRESULT SetStartByteOffset(int64_t value) = 0;
    virtual int64_t GetDataSize() = 0;
    virtual HRESULT SetDataSize(int64_t value) = 0;

protected:
    ~IIndexElement() = default;
};

// The picture side of the clip. Codec, frame rate and index are children that must be created
// before their values can be set; the rest are plain values of this element. The three groups of
// child operations stand between the plain values and must stay there, as their positions are part
// of the binary contract.
struct IVideoElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{2BF4440B-9BE2-4CB4-803C-0236CA4C6904}");

    // Flag and Note have no source in the file; they keep false and empty.
    virtual bool GetFlag() = 0;
    virtual void SetFlag(bool value) = 0;
    virtual const char* GetVideoFormat() = 0;
    virtual HRESULT SetVideoFormat(const char* value) = 0;
    virtual ICodecElement* GetCodec() = 0;
    virtual HRESULT CreateCodec(ICodecElement** out) = 0;
    virtual HRESULT RemoveCodec() = 0;
    virtual const char* GetNote() = 0;
    virtual HRESULT SetNote(const char* value) = 0;
    // Pixel, line and bit depth are numbers, whereas the proxy's resolution in IProxyVideoElement
    // is one text.
    virtual int32_t GetActivePixel() = 0;
    virtual HRESULT SetActivePixel(int32_t value) = 0;
    virtual int32_t GetActiveLine() = 0;
    virtual HRESULT SetActiveLine(int32_t value) = 0;
    virtual int32_t GetBitDepth() = 0;
    virtual HRESULT SetBitDepth(int32_t value) = 0;
    virtual IFrameRateElement* GetFrameRate() = 0;
    virtual HRESULT CreateFrameRate(IFrameRateElement** out) = 0;
    virtual HRESULT RemoveFrameRate() = 0;
    virtual const char* GetVFRRatio() = 0;
    virtual HRESULT SetVFRRatio(const char* value) = 0;
    virtual const char* GetTimecodeType() = 0;
    virtual HRESULT SetTimecodeType(const char* value) = 0;
    // Timecodes are passed as text, so a caller has to parse them before it can compare or
    // subtract them.
    virtual const char* GetStartTimecode() = 0;
    virtual HRESULT SetStartTimecode(const char* value) = 0;
    virtual const char* GetEndTimecode() = 0;
    virtual HRESULT SetEndTimecode(const char* value) = 0;
    virtual const char* GetStartBinaryGroup() = 0;
    virtual HRESULT SetStartBinaryGroup(const char* value) = 0;
    virtual const char* GetPulldown() = 0;
    virtual HRESULT SetPulldown(const char* value) = 0;
    virtual const char* GetAspectRatio() = 0;
    virtual HRESULT SetAspectRatio(const char* value) = 0;
    // Separate from the value of the same name in IClipElement; setting one through its interface
    // names only that element.
    virtual int64_t GetUnusedOffset() = 0;
    virtual HRESULT SetUnusedOffset(int64_t value) = 0;
    virtual IIndexElement* GetVideoIndex() = 0;
    virtual HRESULT CreateVideoIndex(IIndexElement** out) = 0;
    virtual HRESULT RemoveVideoIndex() = 0;

protected:
    ~IVideoElement() = default;
};

// One item of the clip's audio list. Each item has its own codec and index children, so creating a
// codec on one item gives the others none. Channel, sampling rate and bits per sample are numbers
// here but texts in the proxy's audio.
struct IAudioElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{EB882F0E-1988-4A09-A9C1-8A8A622D2929}");

    virtual const char* GetAudioFormat() = 0;
    virtual HRESULT SetAudioFormat(const char* value) = 0;
    virtual ICodecElement* GetCodec() = 0;
    virtual HRESULT CreateCodec(ICodecElement** out) = 0;
    virtual HRESULT RemoveCodec() = 0;
    virtual int32_t GetChannel() = 0;
    virtual HRESULT SetChannel(int32_t value) = 0;
    virtual int32_t GetSamplingRate() = 0;
    virtual HRESULT SetSamplingRate(int32_t value) = 0;
    virtual int32_t GetBitsPerSample() = 0;
    virtual HRESULT SetBitsPerSample(int32_t value) = 0;
    virtual IIndexElement* GetAudioIndex() = 0;
    virtual HRESULT CreateAudioIndex(IIndexElement** out) = 0;
    virtual HRESULT RemoveAudioIndex() = 0;

protected:
    ~IAudioElement() = default;
};

// Who made and who last changed the clip, and when. The dates are texts, not AtomDateTime values,
// so the interface neither checks their form nor converts their zone.
struct IAccessElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{1D15CEC3-C4D3-46F1-92D4-F4E42ECA600B}");

    virtual const char* GetCreator() = 0;
    virtual HRESULT SetCreator(const char* value) = 0;
    virtual const char* GetCreationDate() = 0;
    virtual HRESULT SetCreationDate(const char* value) = 0;
    virtual const char* GetLastUpdatePerson() = 0;
    virtual HRESULT SetLastUpdatePerson(const char* value) = 0;
    virtual const char* GetLastUpdateDate() = 0;
    virtual HRESULT SetLastUpdateDate(const char* value) = 0;

protected:
    ~IAccessElement() = default;
};

// Three independent texts about the recording device. The serial number is a text, so leading
// zeros and letters survive.
struct IDeviceElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{F66A9605-FD5B-4524-BED4-C20DCC0E1490}");

    virtual const char* GetManufacturer() = 0;
    virtual HRESULT SetManufacturer(const char* value) = 0;
    // From "SerialNo." in the file.
    virtual const char* GetSerialNo() = 0;
    virtual HRESULT SetSerialNo(const char* value) = 0;
    virtual const char* GetModelName() = 0;
    virtual HRESULT SetModelName(const char* value) = 0;

protected:
    ~IDeviceElement() = default;
};

// A position and its place name, held as a child of IShootElement. The coordinates are texts:
// their digits and notation pass through this interface without a numeric conversion, and a caller
// that calculates with them must parse them.
struct ILocationElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{277991F1-7C04-4C19-BC3B-AA9B8499EA3D}");

    virtual const char* GetAltitude() = 0;
    virtual HRESULT SetAltitude(const char* value) = 0;
    virtual const char* GetLongitude() = 0;
    virtual HRESULT SetLongitude(const char* value) = 0;
    virtual const char* GetLatitude() = 0;
    virtual HRESULT SetLatitude(const char* value) = 0;
    virtual const char* GetSource() = 0;
    virtual HRESULT SetSource(const char* value) = 0;
    virtual const char* GetPlaceName() = 0;
    virtual HRESULT SetPlaceName(const char* value) = 0;

protected:
    ~ILocationElement() = default;
};

// Person, time span and place of the recording. The dates are texts on this element itself, but
// the place is a child, so CreateLocation has to come before any coordinate can be set.
struct IShootElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{1B13CD1A-04C0-44AB-B192-08BC94E56597}");

    virtual const char* GetShooter() = 0;
    virtual HRESULT SetShooter(const char* value) = 0;
    virtual const char* GetStartDate() = 0;
    virtual HRESULT SetStartDate(const char* value) = 0;
    virtual const char* GetEndDate() = 0;
    virtual HRESULT SetEndDate(const char* value) = 0;
    // Lent like the other child getters. It must be tested before use, as the location is optional
    // and can be removed.
    virtual ILocationElement* GetLocation() = 0;
    virtual HRESULT CreateLocation(ILocationElement** out) = 0;
    virtual HRESULT RemoveLocation() = 0;

protected:
    ~IShootElement() = default;
};

// Scene and take are 32-bit numbers, so a value with a letter, such as "12A", cannot be passed
// through these operations.
struct IScenarioElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{4A954A6A-AE05-4447-99BA-15AF643EDE4C}");

    virtual const char* GetProgramName() = 0;
    virtual HRESULT SetProgramName(const char* value) = 0;
    // From "SceneNo." and "TakeNo." in the file.
    virtual int32_t GetSceneNo() = 0;
    virtual HRESULT SetSceneNo(int32_t value) = 0;
    virtual int32_t GetTakeNo() = 0;
    virtual HRESULT SetTakeNo(int32_t value) = 0;

protected:
    ~IScenarioElement() = default;
};

// Three independent texts without children; setting one needs no other to be set first.
struct INewsElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{B5CBE42E-7C93-43D5-A6E8-ABED1DF628F5}");

    virtual const char* GetReporter() = 0;
    virtual HRESULT SetReporter(const char* value) = 0;
    virtual const char* GetPurpose() = 0;
    virtual HRESULT SetPurpose(const char* value) = 0;
    virtual const char* GetObject() = 0;
    virtual HRESULT SetObject(const char* value) = 0;

protected:
    ~INewsElement() = default;
};

// The sound of a memo, reached only through IMemoElement in this tree. It repeats the format,
// sampling rate and bit values of IAudioElement under names of its own, and has neither a codec
// nor an index child.
struct IVoiceElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{06BDF039-667D-4897-B884-3F73AD699F9B}");

    virtual const char* GetVoiceFormat() = 0;
    virtual HRESULT SetVoiceFormat(const char* value) = 0;
    virtual int32_t GetVoiceSamplingRate() = 0;
    virtual HRESULT SetVoiceSamplingRate(int32_t value) = 0;
    virtual int32_t GetVoiceBitsPerSample() = 0;
    virtual HRESULT SetVoiceBitsPerSample(int32_t value) = 0;
    virtual const char* GetRecCondition() = 0;
    virtual HRESULT SetRecCondition(const char* value) = 0;

protected:
    ~IVoiceElement() = default;
};

// One item of the metadata's memo list: a text tied to an offset and a person, with an optional
// voice child. The offset is a text here, unlike the 64-bit frame offset of the thumbnail.
struct IMemoElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{D882F746-D9F2-42A9-8F8E-23E338824A62}");

    // Number has no source in the file; it keeps 0.
    virtual int32_t GetNumber() = 0;
    virtual HRESULT SetNumber(int32_t value) = 0;
    virtual const char* GetOffset() = 0;
    virtual HRESULT SetOffset(const char* value) = 0;
    virtual const char* GetPerson() = 0;
    virtual HRESULT SetPerson(const char* value) = 0;
    // The memo's "Text". Named MemoText because GetText and SetText are the
    // element's generic text of IDataElement.
    virtual const char* GetMemoText() = 0;
    virtual HRESULT SetMemoText(const char* value) = 0;
    // A memo can do without a voice, so a caller has to expect none here and call CreateVoice
    // before setting any voice value.
    virtual IVoiceElement* GetVoice() = 0;
    virtual HRESULT CreateVoice(IVoiceElement** out) = 0;
    virtual HRESULT RemoveVoice() = 0;

protected:
    ~IMemoElement() = default;
};

// Names the frame that the thumbnail shows by a 64-bit offset and describes the image by format
// and size. The interface offers no image data.
struct IThumbnailElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{880FFB50-9422-4561-BD6F-665174C9BE11}");

    virtual int64_t GetFrameOffset() = 0;
    virtual HRESULT SetFrameOffset(int64_t value) = 0;
    virtual const char* GetThumbnailFormat() = 0;
    virtual HRESULT SetThumbnailFormat(const char* value) = 0;
    virtual int32_t GetWidth() = 0;
    virtual HRESULT SetWidth(int32_t value) = 0;
    virtual int32_t GetHeight() = 0;
    virtual HRESULT SetHeight(int32_t value) = 0;

protected:
    ~IThumbnailElement() = default;
};

// The video of the proxy. All values are texts, even bit rate and frame rate, and there are no
// children: codec and frame rate are plain values here, where IVideoElement has a child element
// for each.
struct IProxyVideoElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{10C63F43-AF3D-48CB-A15C-676F661C3FAA}");

    virtual const char* GetProxyVideoCodec() = 0;
    virtual HRESULT SetProxyVideoCodec(const char* value) = 0;
    virtual const char* GetProxyVideoBitRate() = 0;
    virtual HRESULT SetProxyVideoBitRate(const char* value) = 0;
    virtual const char* GetProxyFrameRate() = 0;
    virtual HRESULT SetProxyFrameRate(const char* value) = 0;
    virtual const char* GetProxyResolution() = 0;
    virtual HRESULT SetProxyResolution(const char* value) = 0;
    virtual const char* GetAspectRatio() = 0;
    virtual HRESULT SetAspectRatio(const char* value) = 0;
    virtual const char* GetOnScreenTimecode() = 0;
    virtual HRESULT SetOnScreenTimecode(const char* value) = 0;

protected:
    ~IProxyVideoElement() = default;
};

// One item of the proxy's audio list. It is a different interface from IAudioElement with its own
// Iid, so a query must name the right one for the list at hand. Channel and sampling rate are
// texts here.
struct IProxyAudioElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{BFBD4045-7FB0-4792-AFE7-B137E127060A}");

    virtual const char* GetProxyAudioCodec() = 0;
    virtual HRESULT SetProxyAudioCodec(const char* value) = 0;
    virtual const char* GetProxyAudioBitRate() = 0;
    virtual HRESULT SetProxyAudioBitRate(const char* value) = 0;
    virtual const char* GetProxySamplingRate() = 0;
    virtual HRESULT SetProxySamplingRate(const char* value) = 0;
    virtual const char* GetOriginalChannel() = 0;
    virtual HRESULT SetOriginalChannel(const char* value) = 0;

protected:
    ~IProxyAudioElement() = default;
};

// Joins one optional video child with a list of audio items. The video has to be created before
// use; the list has no Create or Remove here, so its items are managed through the list itself.
struct IProxyElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{DE94DEEA-6690-4E09-B4E4-83D6D9B2906C}");

    virtual const char* GetProxyFormat() = 0;
    virtual HRESULT SetProxyFormat(const char* value) = 0;
    virtual IProxyVideoElement* GetProxyVideo() = 0;
    virtual HRESULT CreateProxyVideo(IProxyVideoElement** out) = 0;
    virtual HRESULT RemoveProxyVideo() = 0;
    // Items: IProxyAudioElement.
    virtual IDataElementList* GetProxyAudioList() = 0;

protected:
    ~IProxyElement() = default;
};

// The descriptive part of the clip, reached by GetMetadata of the root. Seven of its parts are
// optional single children with the usual three operations; the memos are a list. To set, say, a
// place name from an empty tree, a caller creates the metadata, then the shoot, then the location,
// and releases the reference that each of these calls hands out.
struct IMetadataElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{0B7C33DF-FF53-444B-8950-2704C1822EDA}");

    virtual const char* GetUserClipName() = 0;
    virtual HRESULT SetUserClipName(const char* value) = 0;
    virtual const char* GetDataSource() = 0;
    virtual HRESULT SetDataSource(const char* value) = 0;
    virtual const char* GetShotMark() = 0;
    virtual HRESULT SetShotMark(const char* value) = 0;
    virtual IAccessElement* GetAccess() = 0;
    virtual HRESULT CreateAccess(IAccessElement** out) = 0;
    virtual HRESULT RemoveAccess() = 0;
    virtual IDeviceElement* GetDevice() = 0;
    virtual HRESULT CreateDevice(IDeviceElement** out) = 0;
    virtual HRESULT RemoveDevice() = 0;
    virtual IShootElement* GetShoot() = 0;
    virtual HRESULT CreateShoot(IShootElement** out) = 0;
    virtual HRESULT RemoveShoot() = 0;
    virtual IScenarioElement* GetScenario() = 0;
    virtual HRESULT CreateScenario(IScenarioElement** out) = 0;
    virtual HRESULT RemoveScenario() = 0;
    virtual INewsElement* GetNews() = 0;
    virtual HRESULT CreateNews(INewsElement** out) = 0;
    virtual HRESULT RemoveNews() = 0;
    // Items: IMemoElement.
    virtual IDataElementList* GetMemoList() = 0;
    virtual IThumbnailElement* GetThumbnail() = 0;
    virtual HRESULT CreateThumbnail(IThumbnailElement** out) = 0;
    virtual HRESULT RemoveThumbnail() = 0;
    // The proxy is described under the metadata, not beside the clip's own video and audio.
    virtual IProxyElement* GetProxy() = 0;
    virtual HRESULT CreateProxy(IProxyElement** out) = 0;
    virtual HRESULT RemoveProxy() = 0;

protected:
    ~IMetadataElement() = default;
};

// The schema version of the document, told by its namespace name.
struct IClipVersionElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{59C96C3F-0E1D-4C1C-9FAC-1B2E9CF30AB7}");

    // 0 when no known schema was recognised, else 1, 2 or 3.
    virtual int32_t GetVersion() = 0;
    // Sets the namespace name of schema 1, 2 or 3; any other value is E_INVALIDARG.
    virtual HRESULT SetVersion(int32_t version) = 0;
    // Gives the name stored by SetNamespace or chosen by SetVersion, whichever came last.
    virtual const char* GetNamespace() = 0;
    // Stores the name as given and derives the version and the version text from it.
    virtual HRESULT SetNamespace(const char* name) = 0;
    // "v3.1", "v1.0" or "v2.0" for the three schemas.
    virtual const char* GetVersionText() = 0;
    // SetNamespace derives this text anew, so a text of the caller's own has to be set after the
    // namespace, not before.
    virtual HRESULT SetVersionText(const char* value) = 0;

protected:
    ~IClipVersionElement() = default;
};

// The root of the tree. The version element always exists and therefore has no Create or Remove,
// whereas relation, video and metadata are optional and must be created before they can be filled.
// The clip name and global ID here belong to this clip; the operations of the same names in
// IConnectionElement belong to the clip linked to.
struct IClipElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{67FA850C-A6AE-47F7-9629-D5BF4D132955}");

    // Made with the root: never null.
    virtual IClipVersionElement* GetClipVersion() = 0;
    virtual const char* GetClipName() = 0;
    virtual HRESULT SetClipName(const char* value) = 0;
    virtual const char* GetFormat() = 0;
    virtual HRESULT SetFormat(const char* value) = 0;
    virtual const char* GetGlobalClipID() = 0;
    virtual HRESULT SetGlobalClipID(const char* value) = 0;
    // A 64-bit count passed without its unit; the edit unit is a separate text below.
    virtual int64_t GetDuration() = 0;
    virtual HRESULT SetDuration(int64_t value) = 0;
    virtual const char* GetTimecode() = 0;
    virtual HRESULT SetTimecode(const char* value) = 0;
    virtual const char* GetEditUnit() = 0;
    virtual HRESULT SetEditUnit(const char* value) = 0;
    virtual IRelationElement* GetRelation() = 0;
    virtual HRESULT CreateRelation(IRelationElement** out) = 0;
    virtual HRESULT RemoveRelation() = 0;
    virtual int64_t GetUnusedOffset() = 0;
    virtual HRESULT SetUnusedOffset(int64_t value) = 0;
    virtual IVideoElement* GetVideo() = 0;
    virtual HRESULT CreateVideo(IVideoElement** out) = 0;
    virtual HRESULT RemoveVideo() = 0;
    // Items: IAudioElement.
    virtual IDataElementList* GetAudioList() = 0;
    // "ClipMetadata" in the file.
    virtual IMetadataElement* GetMetadata() = 0;
    // Comes before all the Create operations of IMetadataElement, since they need the element that
    // this call hands out.
    virtual HRESULT CreateMetadata(IMetadataElement** out) = 0;
    // Takes out the whole branch, so pointers lent from anywhere below the metadata must not be
    // used afterwards either.
    virtual HRESULT RemoveMetadata() = 0;

protected:
    ~IClipElement() = default;
};

}  // namespace Corvane::SDK
