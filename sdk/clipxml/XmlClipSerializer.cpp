/*
 * Turns the text of a clip document into a tree of element objects. ParseText has tinyxml2 parse
 * the text and hands the first element to ReadDocument, which finds the ClipContent element,
 * creates the root and starts ReadClipContent. From there each reader matches child elements
 * against a table of Field entries and passes the rest to the readers of nested elements, through
 * ReadChild for single children and ReadItem for list items. A failure code travels back up the
 * same chain, and ReadDocument then drops the whole tree.
 */
#include "sdk/clipxml/XmlClipSerializer.h"

#include <tinyxml2.h>

#include <cstdint>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "sdk/element/ClipElements.h"
#include "sdk/element/DecimalText.h"
#include "sdk/element/XmlReading.h"

// The readers fill the tree only through the element interfaces, as any
// caller would. Each visits the child elements of its XML element in
// document order and skips names it does not know. A later element of the
// same name overwrites a value; a repeated child element is read into the
// same child (its create hands out the existing one); each list item in the
// document adds an item. Only a failing create or add ends the read.

namespace Corvane::SDK {
namespace {

using namespace XmlReading;
using tinyxml2::XMLElement;

// Compares without regard to ASCII case and needs the whole text to match: "TRUE" passes, "trues"
// fails at the last test. A shorter text such as "tru" or "" fails inside the loop, because its
// ending zero differs from the expected letter, so nothing past the end is read.
bool IsTrueText(const char* text) {
    const char* expected = "true";
    for (; *expected != '\0'; ++text, ++expected) {
        const char lower = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (lower != *expected) return false;
    }
    return *text == '\0';
}

// A property of element class I that comes from a child element or an
// attribute of the same XML element: its name in the document and how it is
// converted and set.
template <class I>
struct Field {
    // The kind decides both the conversion and which setter pointer is used. Int32 and Low32Bits
    // share setInt32 and differ only in how the text is converted.
    enum class Kind { Text, Int32, Int64, Low32Bits };
    const char* name;
    Kind kind;
    // One of the three setters is set and the other two are null. SetField calls through the
    // pointer without a test, so entries should be built with the helper functions below, which
    // keep kind and pointer in step.
    HRESULT (I::*setText)(const char*);
    HRESULT (I::*setInt32)(int32_t);
    HRESULT (I::*setInt64)(int64_t);
};

template <class I>
constexpr Field<I> TextField(const char* name, HRESULT (I::*set)(const char*)) {
    return {name, Field<I>::Kind::Text, set, nullptr, nullptr};
}
template <class I>
constexpr Field<I> Int32Field(const char* name, HRESULT (I::*set)(int32_t)) {
    return {name, Field<I>::Kind::Int32, nullptr, set, nullptr};
}
template <class I>
constexpr Field<I> Int64Field(const char* name, HRESULT (I::*set)(int64_t)) {
    return {name, Field<I>::Kind::Int64, nullptr, nullptr, set};
}
// Takes the same setter type as Int32Field, so the compiler accepts either helper for a 32-bit
// property; the choice decides whether the text goes through UnsignedDecimalAs32Bits or
// DecimalOrZero.
template <class I>
constexpr Field<I> Low32BitsField(const char* name, HRESULT (I::*set)(int32_t)) {
    return {name, Field<I>::Kind::Low32Bits, nullptr, set, nullptr};
}

// The result of the setter is dropped on purpose of the reading rule above: a value that is
// refused does not end the read. A new Kind needs a case here, since without one the switch would
// do nothing for it.
template <class I>
void SetField(I& target, const Field<I>& field, const char* text) {
    switch (field.kind) {
        case Field<I>::Kind::Text: (target.*field.setText)(text); break;
        case Field<I>::Kind::Int32: (target.*field.setInt32)(DecimalOrZero<int32_t>(text)); break;
        case Field<I>::Kind::Int64: (target.*field.setInt64)(DecimalOrZero<int64_t>(text)); break;
        case Field<I>::Kind::Low32Bits: (target.*field.setInt32)(UnsignedDecimalAs32Bits(text)); break;
    }
}

// Sets the field named like child, if there is one (an empty element leaves
// the value as it was); true when child was a field.
template <class I, size_t Count>
bool ReadField(const XMLElement& child, I& target, const Field<I> (&fields)[Count]) {
    return ReadNamedChild(child, fields, [&](const Field<I>& field, const char* content) {
        SetField(target, field, content);
    });
}

// Reads each child element of `from`: one of the fields is set, any other
// goes to readOther, whose failure ends the read.
template <class I, size_t Count, class ReadOther>
HRESULT ReadElement(const XMLElement& from, I& target, const Field<I> (&fields)[Count], ReadOther&& readOther) {
    for (const XMLElement& child : ChildElements(from)) {
        // Fields are tried first, so readOther never sees a name that is in the table. In
        // ReadVideo, "BitDepth" is settled here while "Codec" goes on to the lambda.
        if (ReadField(child, target, fields)) continue;
        // readOther must answer S_OK for names it does not know; a failure code would end the read
        // for the whole document.
        const HRESULT result = readOther(child);
        if (FAILED(result)) return result;
    }
    return S_OK;
}

// Reads every child element of `from` that is one of the fields and nothing else.
template <class I, size_t Count>
HRESULT ReadFields(const XMLElement& from, I& target, const Field<I> (&fields)[Count]) {
    return ReadElement(from, target, fields, [](const XMLElement&) { return S_OK; });
}

// Creates (or gets) the child of parent through its create operation and reads `from` into it.
template <class Parent, class Child>
HRESULT ReadChild(const XMLElement& from, Parent& parent, HRESULT (Parent::*create)(Child**),
                  HRESULT (*read)(const XMLElement&, Child&)) {
    // Holds the reference that create hands out and gives it back on return, whether or not the
    // read succeeds. Child is deduced from both create and read, so a reader for the wrong element
    // type does not compile.
    quenna::ComPtr<Child> child;
    const HRESULT made = (parent.*create)(child.Put());
    if (FAILED(made)) return made;
    return read(from, *child);
}

// Appends an item to list and reads `from` into it.
template <class Item>
HRESULT ReadItem(const XMLElement& from, IDataElementList& list, HRESULT (*read)(const XMLElement&, Item&)) {
    quenna::ComPtr<Item> item;
    // Item is deduced from the reader, and its Iid tells the list what kind of item to make:
    // passing ReadAudio asks for an IAudioElement. The item is in the list before it is filled, so
    // a failing read leaves a partial item there, which goes away with the tree when ReadDocument
    // gives up.
    const HRESULT added = list.AddNewAs(-1, Item::Iid, item.PutVoid());
    if (FAILED(added)) return added;
    return read(from, *item);
}

// Shared by the Top, Previous and Next links of a relation, which have the same three properties.
HRESULT ReadConnection(const XMLElement& from, IConnectionElement& to) {
    static constexpr Field<IConnectionElement> fields[] = {
        TextField("ZedraSerialNo", &IConnectionElement::SetZedraSerialNo),
        TextField("ClipName", &IConnectionElement::SetClipName),
        TextField("GlobalClipID", &IConnectionElement::SetGlobalClipID),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadRelation(const XMLElement& from, IRelationElement& to) {
    static constexpr Field<IRelationElement> fields[] = {
        Int64Field("OffsetInShot", &IRelationElement::SetOffsetInShot),
        TextField("GlobalShotID", &IRelationElement::SetGlobalShotID),
    };
    // The Connection element has no object of its own in the tree. Its Top, Previous and Next
    // children become children of the relation itself, so a second Connection element is read into
    // the same three objects.
    return ReadElement(from, to, fields, [&](const XMLElement& child) {
        if (!Named(child, "Connection")) return S_OK;
        for (const XMLElement& link : ChildElements(child)) {
            // Stays S_OK for a link with another name, which is thereby skipped.
            HRESULT result = S_OK;
            if (Named(link, "Top")) {
                result = ReadChild(link, to, &IRelationElement::CreateTop, ReadConnection);
            } else if (Named(link, "Previous")) {
                result = ReadChild(link, to, &IRelationElement::CreatePrevious, ReadConnection);
            } else if (Named(link, "Next")) {
                result = ReadChild(link, to, &IRelationElement::CreateNext, ReadConnection);
            }
            if (FAILED(result)) return result;
        }
        return S_OK;
    });
}

// A codec carries its value as the element's own content and its other properties as attributes,
// so the Field table is matched against attribute names here and child elements are not visited.
// Without content the value is left as it was.
HRESULT ReadCodec(const XMLElement& from, ICodecElement& to) {
    static constexpr Field<ICodecElement> attributes[] = {
        TextField("ConsumerDVFlag", &ICodecElement::SetConsumerDVFlag),
        TextField("Class", &ICodecElement::SetClass),
        TextField("BitRate", &ICodecElement::SetBitRate),
    };
    if (const char* content = ContentOf(from)) to.SetValue(content);
    ReadNamedAttributes(from, attributes,
                        [&](const Field<ICodecElement>& field, const char* value) { SetField(to, field, value); });
    return S_OK;
}

HRESULT ReadFrameRate(const XMLElement& from, IFrameRateElement& to) {
    if (const char* content = ContentOf(from)) to.SetValue(content);
    // A missing attribute leaves the flag untouched, while a present one always sets it: "True"
    // gives true, and "1" or an empty text gives false.
    if (const char* flag = from.Attribute("DropFrameFlag")) to.SetDropFrameFlag(IsTrueText(flag));
    return S_OK;
}

// Serves both VideoIndex and AudioIndex. Offset and size are 64-bit.
HRESULT ReadIndex(const XMLElement& from, IIndexElement& to) {
    static constexpr Field<IIndexElement> fields[] = {
        Int64Field("StartByteOffset", &IIndexElement::SetStartByteOffset),
        Int64Field("DataSize", &IIndexElement::SetDataSize),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadVideo(const XMLElement& from, IVideoElement& to) {
    static constexpr Field<IVideoElement> fields[] = {
        TextField("VideoFormat", &IVideoElement::SetVideoFormat),
        TextField("VFRRatio", &IVideoElement::SetVFRRatio),
        TextField("StartTimecode", &IVideoElement::SetStartTimecode),
        TextField("StartBinaryGroup", &IVideoElement::SetStartBinaryGroup),
        TextField("Pulldown", &IVideoElement::SetPulldown),
        TextField("AspectRatio", &IVideoElement::SetAspectRatio),
        TextField("TimecodeType", &IVideoElement::SetTimecodeType),
        TextField("EndTimecode", &IVideoElement::SetEndTimecode),
        Int64Field("UnusedOffset", &IVideoElement::SetUnusedOffset),
        Int32Field("ActivePixel", &IVideoElement::SetActivePixel),
        Int32Field("ActiveLine", &IVideoElement::SetActiveLine),
        Int32Field("BitDepth", &IVideoElement::SetBitDepth),
    };
    // These three have properties of their own and so become child objects instead of table
    // entries. Each is a single child, so a second Codec element would overwrite values in the
    // first one's object.
    return ReadElement(from, to, fields, [&](const XMLElement& child) {
        if (Named(child, "Codec")) return ReadChild(child, to, &IVideoElement::CreateCodec, ReadCodec);
        if (Named(child, "FrameRate")) return ReadChild(child, to, &IVideoElement::CreateFrameRate, ReadFrameRate);
        if (Named(child, "VideoIndex")) return ReadChild(child, to, &IVideoElement::CreateVideoIndex, ReadIndex);
        return S_OK;
    });
}

HRESULT ReadAudio(const XMLElement& from, IAudioElement& to) {
    static constexpr Field<IAudioElement> fields[] = {
        TextField("AudioFormat", &IAudioElement::SetAudioFormat),
        Int32Field("Channel", &IAudioElement::SetChannel),
        Int32Field("SamplingRate", &IAudioElement::SetSamplingRate),
        Int32Field("BitsPerSample", &IAudioElement::SetBitsPerSample),
    };
    // The codec and index readers are the ones ReadVideo uses; only the create operation differs,
    // which decides the parent the object belongs to.
    return ReadElement(from, to, fields, [&](const XMLElement& child) {
        if (Named(child, "Codec")) return ReadChild(child, to, &IAudioElement::CreateCodec, ReadCodec);
        if (Named(child, "AudioIndex")) return ReadChild(child, to, &IAudioElement::CreateAudioIndex, ReadIndex);
        return S_OK;
    });
}

// The list element has no object in the tree: its offset, video and audio all go to the clip,
// which is why the clip is the target here as well as in ReadClipContent.
HRESULT ReadEssenceList(const XMLElement& from, IClipElement& to) {
    static constexpr Field<IClipElement> fields[] = {
        Int64Field("UnusedOffset", &IClipElement::SetUnusedOffset),
    };
    return ReadElement(from, to, fields, [&](const XMLElement& child) {
        if (Named(child, "Video")) return ReadChild(child, to, &IClipElement::CreateVideo, ReadVideo);
        // Video is a single child but Audio is a list, so two Video and two Audio elements give
        // one video object and two audio items. The list is used directly from the getter, without
        // a reference being taken or a null test.
        if (Named(child, "Audio")) return ReadItem(child, *to.GetAudioList(), ReadAudio);
        return S_OK;
    });
}

HRESULT ReadAccess(const XMLElement& from, IAccessElement& to) {
    static constexpr Field<IAccessElement> fields[] = {
        TextField("Creator", &IAccessElement::SetCreator),
        TextField("CreationDate", &IAccessElement::SetCreationDate),
        TextField("LastUpdatePerson", &IAccessElement::SetLastUpdatePerson),
        TextField("LastUpdateDate", &IAccessElement::SetLastUpdateDate),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadDevice(const XMLElement& from, IDeviceElement& to) {
    // The dot in "SerialNo." is part of the element name in the document, though not of the
    // setter's name.
    static constexpr Field<IDeviceElement> fields[] = {
        TextField("Manufacturer", &IDeviceElement::SetManufacturer),
        TextField("SerialNo.", &IDeviceElement::SetSerialNo),
        TextField("ModelName", &IDeviceElement::SetModelName),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadLocation(const XMLElement& from, ILocationElement& to) {
    static constexpr Field<ILocationElement> fields[] = {
        TextField("Altitude", &ILocationElement::SetAltitude),
        TextField("Longitude", &ILocationElement::SetLongitude),
        TextField("Latitude", &ILocationElement::SetLatitude),
        TextField("Source", &ILocationElement::SetSource),
        TextField("PlaceName", &ILocationElement::SetPlaceName),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadShoot(const XMLElement& from, IShootElement& to) {
    static constexpr Field<IShootElement> fields[] = {
        TextField("Shooter", &IShootElement::SetShooter),
        TextField("StartDate", &IShootElement::SetStartDate),
        TextField("EndDate", &IShootElement::SetEndDate),
    };
    // Location is the only nested element; any other name is skipped with S_OK.
    return ReadElement(from, to, fields, [&](const XMLElement& child) {
        if (Named(child, "Location")) return ReadChild(child, to, &IShootElement::CreateLocation, ReadLocation);
        return S_OK;
    });
}

HRESULT ReadScenario(const XMLElement& from, IScenarioElement& to) {
    // Scene and take numbers use the unsigned conversion, unlike the other 32-bit numbers in this
    // file, which go through DecimalOrZero. Their element names end in a dot.
    static constexpr Field<IScenarioElement> fields[] = {
        TextField("ProgramName", &IScenarioElement::SetProgramName),
        Low32BitsField("SceneNo.", &IScenarioElement::SetSceneNo),
        Low32BitsField("TakeNo.", &IScenarioElement::SetTakeNo),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadNews(const XMLElement& from, INewsElement& to) {
    static constexpr Field<INewsElement> fields[] = {
        TextField("Reporter", &INewsElement::SetReporter),
        TextField("Purpose", &INewsElement::SetPurpose),
        TextField("Object", &INewsElement::SetObject),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadVoice(const XMLElement& from, IVoiceElement& to) {
    static constexpr Field<IVoiceElement> fields[] = {
        TextField("VoiceFormat", &IVoiceElement::SetVoiceFormat),
        TextField("RecCondition", &IVoiceElement::SetRecCondition),
        Int32Field("VoiceSamplingRate", &IVoiceElement::SetVoiceSamplingRate),
        Int32Field("VoiceBitsPerSample", &IVoiceElement::SetVoiceBitsPerSample),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadMemo(const XMLElement& from, IMemoElement& to) {
    // The offset of a memo is kept as text, so it is passed on unconverted, unlike the numeric
    // FrameOffset of a thumbnail. The "Text" element goes to SetMemoText.
    static constexpr Field<IMemoElement> fields[] = {
        TextField("Offset", &IMemoElement::SetOffset),
        TextField("Person", &IMemoElement::SetPerson),
        TextField("Text", &IMemoElement::SetMemoText),
    };
    return ReadElement(from, to, fields, [&](const XMLElement& child) {
        if (Named(child, "Voice")) return ReadChild(child, to, &IMemoElement::CreateVoice, ReadVoice);
        return S_OK;
    });
}

HRESULT ReadThumbnail(const XMLElement& from, IThumbnailElement& to) {
    static constexpr Field<IThumbnailElement> fields[] = {
        Int64Field("FrameOffset", &IThumbnailElement::SetFrameOffset),
        TextField("ThumbnailFormat", &IThumbnailElement::SetThumbnailFormat),
        Int32Field("Width", &IThumbnailElement::SetWidth),
        Int32Field("Height", &IThumbnailElement::SetHeight),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadProxyVideo(const XMLElement& from, IProxyVideoElement& to) {
    // The proxy's properties are all text, including those that ReadVideo treats otherwise: the
    // frame rate is a plain property here and a child object there.
    static constexpr Field<IProxyVideoElement> fields[] = {
        TextField("ProxyVideoCodec", &IProxyVideoElement::SetProxyVideoCodec),
        TextField("ProxyVideoBitRate", &IProxyVideoElement::SetProxyVideoBitRate),
        TextField("ProxyFrameRate", &IProxyVideoElement::SetProxyFrameRate),
        TextField("ProxyResolution", &IProxyVideoElement::SetProxyResolution),
        TextField("AspectRatio", &IProxyVideoElement::SetAspectRatio),
        TextField("OnScreenTimecode", &IProxyVideoElement::SetOnScreenTimecode),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadProxyAudio(const XMLElement& from, IProxyAudioElement& to) {
    // Bit rate, sampling rate and channel are passed on as written, where ReadAudio converts its
    // channel and sampling rate to numbers.
    static constexpr Field<IProxyAudioElement> fields[] = {
        TextField("ProxyAudioCodec", &IProxyAudioElement::SetProxyAudioCodec),
        TextField("ProxyAudioBitRate", &IProxyAudioElement::SetProxyAudioBitRate),
        TextField("ProxySamplingRate", &IProxyAudioElement::SetProxySamplingRate),
        TextField("OriginalChannel", &IProxyAudioElement::SetOriginalChannel),
    };
    return ReadFields(from, to, fields);
}

HRESULT ReadProxy(const XMLElement& from, IProxyElement& to) {
    static constexpr Field<IProxyElement> fields[] = {
        TextField("ProxyFormat", &IProxyElement::SetProxyFormat),
    };
    // ProxyElementList only groups the entries and has no object of its own. ProxyVideo is read
    // into the proxy's single video child and each ProxyAudio adds an item, so a second
    // ProxyElementList goes on filling the same child and list.
    return ReadElement(from, to, fields, [&](const XMLElement& child) {
        if (!Named(child, "ProxyElementList")) return S_OK;
        for (const XMLElement& item : ChildElements(child)) {
            HRESULT result = S_OK;
            if (Named(item, "ProxyVideo")) {
                result = ReadChild(item, to, &IProxyElement::CreateProxyVideo, ReadProxyVideo);
            } else if (Named(item, "ProxyAudio")) {
                result = ReadItem(item, *to.GetProxyAudioList(), ReadProxyAudio);
            }
            if (FAILED(result)) return result;
        }
        return S_OK;
    });
}

// Works on the metadata object because the memo list belongs to it. Only Memo elements add items,
// and a repeated MemoList element appends to the items already there.
HRESULT ReadMemoList(const XMLElement& from, IMetadataElement& to) {
    for (const XMLElement& memo : ChildElements(from)) {
        if (!Named(memo, "Memo")) continue;
        const HRESULT result = ReadItem(memo, *to.GetMemoList(), ReadMemo);
        if (FAILED(result)) return result;
    }
    return S_OK;
}

HRESULT ReadMetadata(const XMLElement& from, IMetadataElement& to) {
    static constexpr Field<IMetadataElement> fields[] = {
        TextField("UserClipName", &IMetadataElement::SetUserClipName),
        TextField("DataSource", &IMetadataElement::SetDataSource),
        TextField("ShotMark", &IMetadataElement::SetShotMark),
    };
    // Each name leads to a child object with its own reader, except MemoList, which is a list of
    // the metadata object and therefore goes to ReadMemoList without a create step.
    return ReadElement(from, to, fields, [&](const XMLElement& child) {
        if (Named(child, "Access")) return ReadChild(child, to, &IMetadataElement::CreateAccess, ReadAccess);
        if (Named(child, "Device")) return ReadChild(child, to, &IMetadataElement::CreateDevice, ReadDevice);
        if (Named(child, "Shoot")) return ReadChild(child, to, &IMetadataElement::CreateShoot, ReadShoot);
        if (Named(child, "Scenario")) return ReadChild(child, to, &IMetadataElement::CreateScenario, ReadScenario);
        if (Named(child, "News")) return ReadChild(child, to, &IMetadataElement::CreateNews, ReadNews);
        if (Named(child, "Thumbnail")) return ReadChild(child, to, &IMetadataElement::CreateThumbnail, ReadThumbnail);
        if (Named(child, "Proxy")) return ReadChild(child, to, &IMetadataElement::CreateProxy, ReadProxy);
        if (Named(child, "MemoList")) return ReadMemoList(child, to);
        return S_OK;
    });
}

HRESULT ReadClipContent(const XMLElement& from, IClipElement& to) {
    static constexpr Field<IClipElement> fields[] = {
        TextField("ClipName", &IClipElement::SetClipName),
        TextField("Format", &IClipElement::SetFormat),
        TextField("GlobalClipID", &IClipElement::SetGlobalClipID),
        Int64Field("Duration", &IClipElement::SetDuration),
        TextField("EditUnit", &IClipElement::SetEditUnit),
    };
    // Has its own loop instead of using ReadElement, because every child, whether field, nested
    // element or unknown name, must also pass the timecode step at the end.
    for (const XMLElement& child : ChildElements(from)) {
        HRESULT result = S_OK;
        // True for an empty Duration element too, so its attributes are still looked at although
        // the duration value stays as it was.
        if (ReadField(child, to, fields)) {
            // The timecode of the clip's start is carried by its duration.
            if (Named(child, "Duration")) {
                // Walks the attributes in order and sets the timecode for each match, so the last
                // one wins. It also replaces a timecode that an earlier element supplied.
                for (const tinyxml2::XMLAttribute& attribute : Attributes(child)) {
                    if (Named(attribute, "Duration") || Named(attribute, "timecode")) to.SetTimecode(attribute.Value());
                }
            }
        } else if (Named(child, "Relation")) {
            result = ReadChild(child, to, &IClipElement::CreateRelation, ReadRelation);
        } else if (Named(child, "EssenceList")) {
            result = ReadEssenceList(child, to);
        } else if (Named(child, "ClipMetadata")) {
            result = ReadChild(child, to, &IClipElement::CreateMetadata, ReadMetadata);
        }
        if (FAILED(result)) return result;
        // Files without a timecode on the duration carry it on another element.
        if (const char* timecode = child.Attribute("timecode"); timecode != nullptr && *to.GetTimecode() == '\0') {
            to.SetTimecode(timecode);
        }
    }
    return S_OK;
}

}  // namespace

HRESULT XmlClipSerializer::WriteText(IClipElement* /*element*/, std::string& /*text*/) { return E_NOTIMPL; }

// Repeats the null tests of Deserialize because it is public and can be called directly.
HRESULT XmlClipSerializer::ParseText(const char* text, IClipElement** out, IDataElement* owner) {
    if (out == nullptr || text == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        // Owns the parsed elements and is destroyed when this lambda returns, so ReadDocument has
        // to finish with them before then.
        tinyxml2::XMLDocument document;
        if (document.Parse(text) != tinyxml2::XML_SUCCESS) return E_FAIL;
        // A document of only a declaration or comments has no element at all.
        const XMLElement* documentRoot = document.FirstChildElement();
        if (documentRoot == nullptr) return E_FAIL;
        return ReadDocument(*documentRoot, out, owner);
    });
}

// Starts from an element that is already parsed, so it checks and clears out itself instead of
// relying on ParseText. It is noexcept, so an exception that got past RunGuarded would end the
// program.
HRESULT XmlClipSerializer::ReadDocument(const XMLElement& documentRoot, IClipElement** out,
                                        IDataElement* owner) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        const XMLElement* content = nullptr;
        // ClipContent may be the document's root or a direct child of a ZedraMain or ClipMain
        // root, where the first one is taken. Any other root, or a wrapper without ClipContent,
        // fails before an object is created.
        if (Named(documentRoot, "ClipContent")) {
            content = &documentRoot;
        } else if (Named(documentRoot, "ZedraMain") || Named(documentRoot, "ClipMain")) {
            content = documentRoot.FirstChildElement("ClipContent");
        }
        if (content == nullptr) return E_FAIL;

        // Holds the root until Detach passes its reference to the caller. Every earlier failure
        // return releases it here, and out stays null.
        quenna::ComPtr<ClipElement> root = quenna::MakeObject<ClipElement>(owner);
        // Taken from the document's root element, not from ClipContent, as the two differ when
        // there is a wrapper. Unlike the results of the field setters, a failure of SetNamespace
        // ends the read.
        if (const char* name = documentRoot.Attribute("xmlns")) {
            const HRESULT result = root->GetClipVersion()->SetNamespace(name);
            if (FAILED(result)) return result;
        }
        const HRESULT result = ReadClipContent(*content, *root);
        if (FAILED(result)) return result;
        *out = root.Detach();
        return S_OK;
    });
}

}  // namespace Corvane::SDK
