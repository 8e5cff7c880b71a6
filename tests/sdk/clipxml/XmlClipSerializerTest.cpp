/*
 * Drives the XML clip serializer through its public interface, with documents given as text or as
 * files. The fixture creates a new serializer for each test through the SDK's creation function,
 * and Parse turns a text into a clip whose parts the tests then reach by getters. Those getters
 * hand out plain pointers that the tests do not release, so the clip is kept alive while its parts
 * are read. Several tests are tables of small documents, in which each row shows one rule: which
 * root is accepted, how a number converts, which timecode wins.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "sdk/CorvaneSDK.h"
#include "sdk/clipxml/IClipSerializer.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace Corvane::SDK;
using corvane::test::TemporaryDirectory;
using quenna::ComPtr;

// Without CORVANE_SOURCE_DIR the path is relative to the working folder, so the tests then have to
// run from the top of the source tree.
std::string DataFile(const std::string& name) {
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/sdk/clipxml/data/" + name;
}

// A file that cannot be opened reads as empty text and not as an error; a missing data file
// therefore shows up later, as a document that is refused.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the content is complete before the serializer opens the file.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// depth elements of that name, each inside the one before.
std::string Nested(const std::string& name, int depth) {
    // All openings come first and then as many closings, so the text is well formed at any depth.
    // When a depth of 2000 is refused below, it is not for a syntax error.
    std::string nested;
    for (int i = 0; i < depth; ++i) nested += "<" + name + ">";
    for (int i = 0; i < depth; ++i) nested += "</" + name + ">";
    return nested;
}

// A document with the given content inside its ClipContent.
std::string Clip(const std::string& content) { return "<ClipContent>" + content + "</ClipContent>"; }

class XmlClipSerializerTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test meets a null serializer_.
    void SetUp() override {
        ASSERT_EQ(S_OK, CorvaneSDK_CreateInstance(CLSID_XmlClipSerializer, IClipSerializer::Iid,
                                                  serializer_.PutVoid()));
    }

    // ASSERT cannot be used in a function that returns a value. A document that fails to parse is
    // only recorded here and the clip comes back null, so a caller has to check it before going
    // on.
    ComPtr<IClipElement> Parse(const std::string& text) {
        ComPtr<IClipElement> clip;
        EXPECT_EQ(S_OK, serializer_->Deserialize(false, text.c_str(), clip.Put(), nullptr)) << text;
        return clip;
    }

    ComPtr<IClipSerializer> serializer_;
};

TEST(SdkExport, CreatesTheXmlClipSerializerByClassId) {
    constexpr GUID UnknownClass = MakeGuid("{12345678-1234-1234-1234-123456789ABC}");
    const struct {
        const char* name;
        const GUID* classId;
        const GUID* iid;
        HRESULT expected;
    } cases[] = {
        {"serializer", &CLSID_XmlClipSerializer, &IClipSerializer::Iid, S_OK},
        {"IUnknown", &CLSID_XmlClipSerializer, &IUnknown::Iid, S_OK},
        {"not an element", &CLSID_XmlClipSerializer, &IDataElement::Iid, E_NOINTERFACE},
        {"unknown class", &UnknownClass, &IClipSerializer::Iid, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const auto& c : cases) {
        const int32_t liveBefore = quenna::LiveObjectCount();
        // Starts as a false address, so that the null expected after a refused interface must have
        // been written by the call.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(c.expected, CorvaneSDK_CreateInstance(*c.classId, *c.iid, &out)) << c.name;
        if (SUCCEEDED(c.expected)) {
            ASSERT_NE(nullptr, out);
            // A result of 0 from Release means that nobody but the caller held the new object.
            EXPECT_EQ(0u, static_cast<IUnknown*>(out)->Release()) << c.name;  // the caller's one reference
        } else if (c.expected == E_NOINTERFACE) {
            // Asked only where the class is known and the interface is not; for an unknown class
            // the test makes no demand on the pointer.
            EXPECT_EQ(nullptr, out) << c.name;
        }
        // The object released above and the one that lacked the interface must both be gone by
        // now.
        EXPECT_EQ(liveBefore, quenna::LiveObjectCount()) << c.name;
    }
    EXPECT_EQ(E_POINTER, CorvaneSDK_CreateInstance(CLSID_XmlClipSerializer, IClipSerializer::Iid, nullptr));
}

TEST_F(XmlClipSerializerTest, ReadsEveryElementOfAFullFile) {
    ComPtr<IClipElement> owner;  // any element may be the owner; the root does not hold it
    ASSERT_EQ(S_OK, serializer_->Deserialize(false, Clip("").c_str(), owner.Put(), nullptr));
    // Declared after owner and so destroyed before it: the root keeps a pointer to its owner
    // without a reference, and that pointer must not outlive the owner.
    ComPtr<IClipElement> clip;
    ASSERT_EQ(S_OK, serializer_->Deserialize(true, DataFile("clip_full_v31.xml").c_str(), clip.Put(), owner.Get()));
    EXPECT_EQ(static_cast<IDataElement*>(owner.Get()), clip->GetOwner());

    EXPECT_EQ(1, clip->GetClipVersion()->GetVersion());
    EXPECT_STREQ("v3.1", clip->GetClipVersion()->GetVersionText());
    EXPECT_STREQ("C0042", clip->GetClipName());
    EXPECT_STREQ("060A2B340101010501010D4313000000AB12CD34EF560000", clip->GetGlobalClipID());
    EXPECT_EQ(1798, clip->GetDuration());
    EXPECT_STREQ("10:00:00:00", clip->GetTimecode());
    EXPECT_STREQ("1001/30000", clip->GetEditUnit());
    EXPECT_STREQ("OST-HD", clip->GetFormat());
    EXPECT_EQ(128, clip->GetUnusedOffset());

    IRelationElement* relation = clip->GetRelation();
    // ASSERT rather than EXPECT before a pointer is followed: a null would otherwise crash the
    // whole test program instead of failing this one test.
    ASSERT_NE(nullptr, relation);
    EXPECT_EQ(3600, relation->GetOffsetInShot());
    EXPECT_STREQ("SHOT-7F3A", relation->GetGlobalShotID());
    ASSERT_NE(nullptr, relation->GetTop());
    ASSERT_NE(nullptr, relation->GetPrevious());
    ASSERT_NE(nullptr, relation->GetNext());
    EXPECT_STREQ("TOP-ID", relation->GetTop()->GetGlobalClipID());
    EXPECT_STREQ("C0041", relation->GetPrevious()->GetClipName());
    EXPECT_STREQ("SN-0001", relation->GetNext()->GetZedraSerialNo());
    EXPECT_STREQ("NEXT-ID", relation->GetNext()->GetGlobalClipID());

    IVideoElement* video = clip->GetVideo();
    ASSERT_NE(nullptr, video);
    EXPECT_STREQ("MXF", video->GetVideoFormat());
    ASSERT_NE(nullptr, video->GetCodec());
    EXPECT_STREQ("XAVC", video->GetCodec()->GetValue());
    EXPECT_STREQ("false", video->GetCodec()->GetConsumerDVFlag());
    EXPECT_STREQ("High", video->GetCodec()->GetClass());
    // Text, although it looks like a number: bit rates come back as written, while pixel counts,
    // depths and offsets are converted.
    EXPECT_STREQ("50", video->GetCodec()->GetBitRate());
    EXPECT_EQ(1920, video->GetActivePixel());
    EXPECT_EQ(1080, video->GetActiveLine());
    EXPECT_EQ(10, video->GetBitDepth());
    ASSERT_NE(nullptr, video->GetFrameRate());
    EXPECT_STREQ("29.97", video->GetFrameRate()->GetValue());
    EXPECT_TRUE(video->GetFrameRate()->GetDropFrameFlag());
    EXPECT_STREQ("1", video->GetVFRRatio());
    EXPECT_STREQ("LTC", video->GetTimecodeType());
    EXPECT_STREQ("10:00:00:00", video->GetStartTimecode());
    EXPECT_STREQ("10:00:59:27", video->GetEndTimecode());
    EXPECT_STREQ("00000000", video->GetStartBinaryGroup());
    EXPECT_STREQ("none", video->GetPulldown());
    EXPECT_STREQ("16:9", video->GetAspectRatio());
    EXPECT_EQ(512, video->GetUnusedOffset());
    ASSERT_NE(nullptr, video->GetVideoIndex());
    EXPECT_EQ(65536, video->GetVideoIndex()->GetStartByteOffset());
    // This is 2 to the power of 32, one more than 32 bits can hold, so it arrives whole only if
    // the size is 64 bits wide all the way.
    EXPECT_EQ(4294967296, video->GetVideoIndex()->GetDataSize());

    IDataElementList* audioList = clip->GetAudioList();
    ASSERT_EQ(2, audioList->GetCount());
    ComPtr<IAudioElement> firstAudio;
    ComPtr<IAudioElement> secondAudio;
    // The list hands out its items as general elements, so each one is asked for its audio
    // interface. The ComPtr holds the reference gained by that and gives it back.
    ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(audioList->GetItem(0), firstAudio.Put()));
    ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(audioList->GetItem(1), secondAudio.Put()));
    EXPECT_STREQ("LPCM", firstAudio->GetAudioFormat());
    EXPECT_STREQ("PCM", firstAudio->GetCodec()->GetValue());
    EXPECT_STREQ("1536", firstAudio->GetCodec()->GetBitRate());
    EXPECT_EQ(1, firstAudio->GetChannel());
    EXPECT_EQ(48000, firstAudio->GetSamplingRate());
    EXPECT_EQ(24, firstAudio->GetBitsPerSample());
    EXPECT_EQ(2048, firstAudio->GetAudioIndex()->GetDataSize());
    EXPECT_EQ(2, secondAudio->GetChannel());
    // A part that is absent shows as a null pointer and not as an empty element, unlike an absent
    // text, which reads as an empty string.
    EXPECT_EQ(nullptr, secondAudio->GetCodec());

    IMetadataElement* metadata = clip->GetMetadata();
    ASSERT_NE(nullptr, metadata);
    EXPECT_STREQ("Harbour at dawn", metadata->GetUserClipName());
    EXPECT_STREQ("SHOOTING", metadata->GetDataSource());
    EXPECT_STREQ("1", metadata->GetShotMark());
    EXPECT_STREQ("Ines", metadata->GetAccess()->GetCreator());
    EXPECT_STREQ("2024-05-01T10:20:30+09:00", metadata->GetAccess()->GetCreationDate());
    EXPECT_STREQ("Tomo", metadata->GetAccess()->GetLastUpdatePerson());
    EXPECT_STREQ("2024-05-02T08:00:00+09:00", metadata->GetAccess()->GetLastUpdateDate());
    EXPECT_STREQ("Ostrevan", metadata->GetDevice()->GetManufacturer());
    EXPECT_STREQ("SN-0001", metadata->GetDevice()->GetSerialNo());
    EXPECT_STREQ("ZX-100", metadata->GetDevice()->GetModelName());
    EXPECT_STREQ("Ines", metadata->GetShoot()->GetShooter());
    EXPECT_STREQ("2024-05-01T10:00:00+09:00", metadata->GetShoot()->GetStartDate());
    EXPECT_STREQ("2024-05-01T10:01:00+09:00", metadata->GetShoot()->GetEndDate());
    ILocationElement* location = metadata->GetShoot()->GetLocation();
    ASSERT_NE(nullptr, location);
    EXPECT_STREQ("12", location->GetAltitude());
    EXPECT_STREQ("E139.767", location->GetLongitude());
    EXPECT_STREQ("N35.681", location->GetLatitude());
    EXPECT_STREQ("GPS", location->GetSource());
    // The three escaped bytes are one character in UTF-8. XML text cannot hold a bare ampersand,
    // so the file has it in escaped form and reading has resolved it.
    EXPECT_STREQ("\xE6\xB8\xAF & pier", location->GetPlaceName());
    EXPECT_STREQ("Morning news", metadata->GetScenario()->GetProgramName());
    EXPECT_EQ(12, metadata->GetScenario()->GetSceneNo());
    EXPECT_EQ(3, metadata->GetScenario()->GetTakeNo());
    EXPECT_STREQ("Kai", metadata->GetNews()->GetReporter());
    EXPECT_STREQ("opening", metadata->GetNews()->GetPurpose());
    EXPECT_STREQ("harbour", metadata->GetNews()->GetObject());

    IDataElementList* memos = metadata->GetMemoList();
    ASSERT_EQ(2, memos->GetCount());
    ComPtr<IMemoElement> firstMemo;
    ComPtr<IMemoElement> secondMemo;
    ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(memos->GetItem(0), firstMemo.Put()));
    ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(memos->GetItem(1), secondMemo.Put()));
    EXPECT_STREQ("0", firstMemo->GetOffset());
    EXPECT_STREQ("Ines", firstMemo->GetPerson());
    EXPECT_STREQ("first light", firstMemo->GetMemoText());
    ASSERT_NE(nullptr, firstMemo->GetVoice());
    EXPECT_STREQ("WAV", firstMemo->GetVoice()->GetVoiceFormat());
    EXPECT_EQ(16000, firstMemo->GetVoice()->GetVoiceSamplingRate());
    EXPECT_EQ(16, firstMemo->GetVoice()->GetVoiceBitsPerSample());
    EXPECT_STREQ("mono", firstMemo->GetVoice()->GetRecCondition());
    EXPECT_STREQ("boat leaves", secondMemo->GetMemoText());
    EXPECT_EQ(nullptr, secondMemo->GetVoice());

    IThumbnailElement* thumbnail = metadata->GetThumbnail();
    ASSERT_NE(nullptr, thumbnail);
    EXPECT_EQ(15, thumbnail->GetFrameOffset());
    EXPECT_STREQ("JPEG", thumbnail->GetThumbnailFormat());
    EXPECT_EQ(320, thumbnail->GetWidth());
    EXPECT_EQ(180, thumbnail->GetHeight());

    IProxyElement* proxy = metadata->GetProxy();
    ASSERT_NE(nullptr, proxy);
    EXPECT_STREQ("MP4", proxy->GetProxyFormat());
    IProxyVideoElement* proxyVideo = proxy->GetProxyVideo();
    ASSERT_NE(nullptr, proxyVideo);
    EXPECT_STREQ("AVC", proxyVideo->GetProxyVideoCodec());
    EXPECT_STREQ("3000", proxyVideo->GetProxyVideoBitRate());
    EXPECT_STREQ("29.97", proxyVideo->GetProxyFrameRate());
    EXPECT_STREQ("1280x720", proxyVideo->GetProxyResolution());
    EXPECT_STREQ("16:9", proxyVideo->GetAspectRatio());
    EXPECT_STREQ("on", proxyVideo->GetOnScreenTimecode());
    ASSERT_EQ(2, proxy->GetProxyAudioList()->GetCount());
    ComPtr<IProxyAudioElement> proxyAudio;
    ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(proxy->GetProxyAudioList()->GetItem(0), proxyAudio.Put()));
    EXPECT_STREQ("AAC", proxyAudio->GetProxyAudioCodec());
    EXPECT_STREQ("128", proxyAudio->GetProxyAudioBitRate());
    // Proxy rates and channels are text, while the clip's own audio gives its sampling rate as the
    // number 48000.
    EXPECT_STREQ("48000", proxyAudio->GetProxySamplingRate());
    EXPECT_STREQ("1", proxyAudio->GetOriginalChannel());
}

// The root must be ClipContent itself, or a main element with ClipContent as its direct child. The
// version is taken from the root's namespace alone: one of five parts such as
// urn:example:other:Meta:v9.9 gives its last part, v9.9, as the version text, while urn:x is too
// short and gives an empty text and version 0.
TEST_F(XmlClipSerializerTest, RootElementAndNamespaceDecideWhatIsRead) {
    const struct {
        const char* name;
        std::string document;
        HRESULT expected;
        // The namespace decides the number: 1 for the v3.1 file, 2 for the Fenwa file, 3 for the
        // Oriel file and 0 where no version is found. An unknown namespace of five parts also
        // counts as 1.
        int32_t version;
        const char* versionText;
        const char* clipName;
    } cases[] = {
        {"v3.1 file", ReadFile(DataFile("clip_full_v31.xml")), S_OK, 1, "v3.1", "C0042"},
        {"Fenwa, ClipMain root", ReadFile(DataFile("clip_fenwa_clipmain.xml")), S_OK, 2, "v1.0", "F0007"},
        {"Oriel, ClipContent root", ReadFile(DataFile("clip_oriel_content_root.xml")), S_OK, 3, "v2.0", "R0001"},
        {"ClipContent without namespace", Clip("<ClipName>N</ClipName>"), S_OK, 0, "", "N"},
        {"unknown namespace of five parts",
         "<ZedraMain xmlns=\"urn:example:other:Meta:v9.9\"><ClipContent><ClipName>U</ClipName></ClipContent>"
         "</ZedraMain>",
         S_OK, 1, "v9.9", "U"},
        {"unknown namespace of two parts", "<ClipMain xmlns=\"urn:x\"><ClipContent/></ClipMain>", S_OK, 0, "", ""},
        {"namespace of the inner ClipContent is not the document's",
         "<ZedraMain><ClipContent xmlns=\"urn:schemas-Ostrevan:Zedra:ClipMetadata:v3.1\"/></ZedraMain>", S_OK, 0,
         "", ""},
        {"ClipMain without ClipContent", "<ClipMain><ClipName>x</ClipName></ClipMain>", E_FAIL, 0, "", ""},
        {"ClipContent deeper than a child", "<ZedraMain><Body><ClipContent/></Body></ZedraMain>", E_FAIL, 0, "",
         ""},
        {"other root", "<ClipList><ClipContent/></ClipList>", E_FAIL, 0, "", ""},
        {"names are case-sensitive", "<clipcontent><ClipName>x</ClipName></clipcontent>", E_FAIL, 0, "", ""},
        {"declaration only", "<?xml version=\"1.0\"?>", E_FAIL, 0, "", ""},
        {"comment only", "<!-- nothing here -->", E_FAIL, 0, "", ""},
        {"blanks only", "  \n ", E_FAIL, 0, "", ""},
        {"not well formed", "<ClipContent><ClipName>x</ClipContent>", E_FAIL, 0, "", ""},
        {"deeply nested", Clip(Nested("Relation", 2000)), E_FAIL, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each row, because a document can fail after part of its tree has been
        // built, and those elements must be freed as well.
        const int32_t liveBefore = quenna::LiveObjectCount();
        // Starts as a false address, so the null check after a failure passes only if the call has
        // cleared the pointer.
        IClipElement* clip = reinterpret_cast<IClipElement*>(0x1);
        EXPECT_EQ(c.expected, serializer_->Deserialize(false, c.document.c_str(), &clip, nullptr));
        if (FAILED(c.expected)) {
            EXPECT_EQ(nullptr, clip);
            EXPECT_EQ(liveBefore, quenna::LiveObjectCount());  // nothing of the tree is left
            continue;
        }
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(c.version, clip->GetClipVersion()->GetVersion());
        EXPECT_STREQ(c.versionText, clip->GetClipVersion()->GetVersionText());
        EXPECT_STREQ(c.clipName, clip->GetClipName());
        // A result of 0 shows that nothing else, such as a part of its own tree, still holds a
        // reference to the root.
        EXPECT_EQ(0u, clip->Release());
    }
}

TEST_F(XmlClipSerializerTest, NumbersConvertLikeTheCameraWritesThem) {
    using Read = std::function<int64_t(IClipElement&)>;
    // Each reader widens its result to 64 bits, so that one table can hold expected values for
    // fields of different widths.
    const Read duration = [](IClipElement& c) { return c.GetDuration(); };
    const Read activePixel = [](IClipElement& c) -> int64_t { return c.GetVideo()->GetActivePixel(); };
    const Read sceneNo = [](IClipElement& c) -> int64_t { return c.GetMetadata()->GetScenario()->GetSceneNo(); };
    const Read takeNo = [](IClipElement& c) -> int64_t { return c.GetMetadata()->GetScenario()->GetTakeNo(); };
    const auto inDuration = [](const char* text) { return Clip(std::string("<Duration>") + text + "</Duration>"); };
    const auto inVideo = [](const char* text) {
        return Clip(std::string("<EssenceList><Video><ActivePixel>") + text + "</ActivePixel></Video></EssenceList>");
    };
    // The dot in "SceneNo." and "TakeNo." belongs to the element name, which XML allows; without
    // it these would be other elements.
    const auto inScenario = [](const char* element, const char* text) {
        return Clip(std::string("<ClipMetadata><Scenario><") + element + ">" + text + "</" + element +
                    "></Scenario></ClipMetadata>");
    };
    // Reading stops at the first character that does not belong to the number, so "12x" gives 12
    // and "abc" gives 0. Beyond its range a duration (64 bits) or a pixel count (signed 32 bits)
    // becomes 0. A scene number behaves like an unsigned 32-bit value read back as signed:
    // 4294967295 has all bits set and gives -1, and anything larger is held at that same value.
    const struct {
        std::string document;
        // Has to fit the document in its row: activePixel goes through GetVideo and sceneNo
        // through GetScenario without a check for null.
        Read read;
        int64_t expected;
    } cases[] = {
        {inDuration("12x"), duration, 12},
        {inDuration("  -42"), duration, -42},
        {inDuration("+7"), duration, 7},
        {inDuration("9223372036854775807"), duration, std::numeric_limits<int64_t>::max()},
        {inDuration("-9223372036854775808"), duration, std::numeric_limits<int64_t>::min()},
        {inDuration("9223372036854775808"), duration, 0},  // beyond 64 bits
        {inDuration("-9223372036854775809"), duration, 0},
        {inDuration("123456789012345678901234567890"), duration, 0},
        {inDuration("abc"), duration, 0},
        {inDuration("-"), duration, 0},
        {inVideo("1920px"), activePixel, 1920},
        {inVideo("2147483647"), activePixel, 2147483647},
        {inVideo("-2147483648"), activePixel, -2147483648LL},
        {inVideo("2147483648"), activePixel, 0},  // beyond 32 bits
        {inScenario("SceneNo.", "12"), sceneNo, 12},
        {inScenario("SceneNo.", "-1"), sceneNo, -1},  // all ones
        {inScenario("SceneNo.", "-5"), sceneNo, -5},
        {inScenario("SceneNo.", "4294967295"), sceneNo, -1},
        {inScenario("SceneNo.", "4294967296"), sceneNo, -1},  // beyond 32 bits: all ones
        {inScenario("SceneNo.", "123456789012345678901234567890"), sceneNo, -1},
        {inScenario("SceneNo.", "x"), sceneNo, 0},
        {inScenario("TakeNo.", "-1"), takeNo, -1},
        {inScenario("TakeNo.", "3rd"), takeNo, 3},
    };
    for (const auto& c : cases) {
        ComPtr<IClipElement> clip = Parse(c.document);
        ASSERT_NE(nullptr, clip.Get());
        EXPECT_EQ(c.expected, c.read(*clip)) << c.document;
    }
}

TEST_F(XmlClipSerializerTest, DropFrameFlagIsTrueOnlyForTrueInAnyCase) {
    const struct {
        // May hold several FrameRate elements. They fill one and the same element in document
        // order, so the flag is the outcome of all of them. The attribute is compared as a whole
        // word: the blank after "true " is enough to make it false.
        const char* frameRates;
        bool expected;
    } cases[] = {
        {"<FrameRate DropFrameFlag=\"TRUE\">29.97</FrameRate>", true},
        {"<FrameRate DropFrameFlag=\"True\">29.97</FrameRate>", true},
        {"<FrameRate DropFrameFlag=\"yes\">29.97</FrameRate>", false},
        {"<FrameRate DropFrameFlag=\"1\">29.97</FrameRate>", false},
        {"<FrameRate DropFrameFlag=\"true \">29.97</FrameRate>", false},
        {"<FrameRate>29.97</FrameRate>", false},
        // A later frame rate without the attribute leaves the flag; one with it sets it again.
        {"<FrameRate DropFrameFlag=\"true\">29.97</FrameRate><FrameRate>59.94</FrameRate>", true},
        {"<FrameRate DropFrameFlag=\"true\">29.97</FrameRate><FrameRate DropFrameFlag=\"false\"/>", false},
    };
    for (const auto& c : cases) {
        ComPtr<IClipElement> clip =
            Parse(Clip(std::string("<EssenceList><Video>") + c.frameRates + "</Video></EssenceList>"));
        ASSERT_NE(nullptr, clip.Get());
        ASSERT_NE(nullptr, clip->GetVideo()->GetFrameRate());
        EXPECT_EQ(c.expected, clip->GetVideo()->GetFrameRate()->GetDropFrameFlag()) << c.frameRates;
    }
}

TEST_F(XmlClipSerializerTest, TimecodeComesFromTheDurationOrElseTheFirstElementThatCarriesOne) {
    // A timecode on the Duration element wins wherever the others stand: 05 beats an earlier 04 as
    // well as a later 06. Within Duration, the timecode attribute wins over the one named
    // Duration, so 03 beats 02. If Duration carries neither, the first timecode in document order
    // that is not empty counts, even on an unknown element, which is how 07 is chosen after an
    // empty one.
    const struct {
        const char* content;
        const char* expected;
    } cases[] = {
        {"<Duration timecode=\"01:00:00:00\">10</Duration>", "01:00:00:00"},
        {"<Duration Duration=\"02:00:00:00\">10</Duration>", "02:00:00:00"},
        {"<Duration Duration=\"02:00:00:00\" timecode=\"03:00:00:00\">10</Duration>", "03:00:00:00"},
        {"<ClipName timecode=\"04:00:00:00\">x</ClipName><Duration timecode=\"05:00:00:00\">10</Duration>",
         "05:00:00:00"},
        {"<Duration timecode=\"05:00:00:00\">10</Duration><Format timecode=\"06:00:00:00\">x</Format>",
         "05:00:00:00"},
        {"<Format timecode=\"06:00:00:00\">x</Format><Unknown timecode=\"07:00:00:00\"/>", "06:00:00:00"},
        {"<Format timecode=\"\">x</Format><Unknown timecode=\"07:00:00:00\"/>", "07:00:00:00"},
        {"<Duration>10</Duration>", ""},
    };
    for (const auto& c : cases) {
        ComPtr<IClipElement> clip = Parse(Clip(c.content));
        ASSERT_NE(nullptr, clip.Get());
        EXPECT_STREQ(c.expected, clip->GetTimecode()) << c.content;
    }
}

TEST_F(XmlClipSerializerTest, RepeatedVideoMergesAndRepeatedAudioAppends) {
    ComPtr<IClipElement> clip = Parse(
        Clip("<ClipName>first</ClipName><ClipName>second</ClipName><ClipName/>"
             "<EssenceList>"
             "<Video><VideoFormat>A</VideoFormat><ActivePixel>1280</ActivePixel></Video>"
             "<Audio><Channel>1</Channel></Audio>"
             "</EssenceList>"
             "<EssenceList>"
             "<Video><VideoFormat>B</VideoFormat><Codec>C</Codec></Video>"
             "<Audio><Channel>2</Channel></Audio>"
             "</EssenceList>"));
    ASSERT_NE(nullptr, clip.Get());
    EXPECT_STREQ("second", clip->GetClipName());  // the empty one leaves it
    // Both EssenceList blocks feed one Video element. VideoFormat is given twice and ends as B,
    // ActivePixel stands only in the first block and stays 1280, and Codec is added by the second.
    // Had the second Video replaced the first, the 1280 would be lost.
    IVideoElement* video = clip->GetVideo();
    ASSERT_NE(nullptr, video);
    EXPECT_STREQ("B", video->GetVideoFormat());
    EXPECT_EQ(1280, video->GetActivePixel());
    EXPECT_STREQ("C", video->GetCodec()->GetValue());

    ASSERT_EQ(2, clip->GetAudioList()->GetCount());
    // The order of the document is kept across both blocks: index 0 has channel 1 and index 1 has
    // channel 2.
    for (int32_t i = 0; i < 2; ++i) {
        ComPtr<IAudioElement> audio;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(clip->GetAudioList()->GetItem(i), audio.Put()));
        EXPECT_EQ(i + 1, audio->GetChannel());
    }
}

TEST_F(XmlClipSerializerTest, ClipMainWithoutClipContentFails) {
    ComPtr<IClipElement> clip;
    // The text is well formed and its root is a known one; the missing ClipContent alone makes it
    // fail.
    EXPECT_EQ(E_FAIL, serializer_->Deserialize(false, "<ClipMain/>", clip.Put(), nullptr));
    EXPECT_EQ(nullptr, clip.Get());
}

TEST_F(XmlClipSerializerTest, RefusesMissingArgumentsAndEmptyText) {
    IClipElement* clip = reinterpret_cast<IClipElement*>(0x1);
    // Null and empty input are told apart, for text and for file paths alike: E_POINTER for null,
    // E_INVALIDARG for empty.
    EXPECT_EQ(E_POINTER, serializer_->Deserialize(false, "<ClipContent/>", nullptr, nullptr));
    EXPECT_EQ(E_POINTER, serializer_->Deserialize(false, nullptr, &clip, nullptr));
    EXPECT_EQ(nullptr, clip);
    // Set again, because the call before has cleared it; the next null check would otherwise pass
    // by itself.
    clip = reinterpret_cast<IClipElement*>(0x1);
    EXPECT_EQ(E_INVALIDARG, serializer_->Deserialize(false, "", &clip, nullptr));
    EXPECT_EQ(nullptr, clip);
    EXPECT_EQ(E_INVALIDARG, serializer_->Deserialize(true, "", &clip, nullptr));
    EXPECT_EQ(E_POINTER, serializer_->Deserialize(true, nullptr, &clip, nullptr));
}

TEST_F(XmlClipSerializerTest, ReadsFilesAndRefusesWhatIsNotAClipFile) {
    TemporaryDirectory directory;
    const std::string document = ReadFile(DataFile("clip_oriel_content_root.xml"));
    std::string crlf;
    // Puts a carriage return before each line feed. The added comment spans several lines and
    // stands after the root element, so the reader has to accept both that and the changed line
    // ends.
    for (char c : document + "<!-- a\nclosing\ncomment -->\n") {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // Here the line break lies inside an element's text, where its conversion can be seen in the
    // value read, unlike the breaks between elements.
    const std::string placeName = Clip(
        "<ClipMetadata><Shoot><Location><PlaceName>line one\nline two</PlaceName></Location></Shoot></ClipMetadata>");
    std::string placeNameCrlf;
    for (char c : placeName) {
        if (c == '\n') placeNameCrlf += '\r';
        placeNameCrlf += c;
    }
    WriteFile(directory.File("crlf.xml"), crlf);
    WriteFile(directory.File("crlf-text.xml"), placeNameCrlf);
    WriteFile(directory.File("\xE3\x82\xAF\xE3\x83\xAA\xE3\x83\x83\xE3\x83\x97 caf\xC3\xA9.xml"), document);
    WriteFile(directory.File("empty.xml"), "");
    std::string largest = document;
    // Blanks after the root element are allowed in XML, so the padding changes the size and not
    // the content. Exactly 16 MiB is still read, and the one blank more in too-large.xml is
    // refused.
    largest.resize(16 * 1024 * 1024, ' ');
    WriteFile(directory.File("largest.xml"), largest);
    WriteFile(directory.File("too-large.xml"), largest + " ");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and here
    // nobody does. The serializer has to refuse it without waiting, or the test would hang.
    ASSERT_EQ(0, ::mkfifo(directory.File("fifo.xml").c_str(), 0600));

    const struct {
        const char* name;
        HRESULT expected;
    } cases[] = {
        {"crlf.xml", S_OK},
        {"\xE3\x82\xAF\xE3\x83\xAA\xE3\x83\x83\xE3\x83\x97 caf\xC3\xA9.xml", S_OK},
        {"largest.xml", S_OK},
        {"too-large.xml", E_FAIL},
        {"missing.xml", E_FAIL},
        {"empty.xml", E_FAIL},  // not a well-formed document
        {"fifo.xml", E_FAIL},
        {"", E_FAIL},  // the folder itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IClipElement* clip = reinterpret_cast<IClipElement*>(0x1);
        EXPECT_EQ(c.expected, serializer_->Deserialize(true, directory.File(c.name).c_str(), &clip, nullptr));
        if (FAILED(c.expected)) {
            EXPECT_EQ(nullptr, clip);
            continue;
        }
        ASSERT_NE(nullptr, clip);
        // The rows that succeed all hold the Oriel document in some form, so the same three values
        // fit each of them.
        EXPECT_EQ(3, clip->GetClipVersion()->GetVersion());
        EXPECT_STREQ("R0001", clip->GetClipName());
        EXPECT_EQ(240, clip->GetDuration());
        // A plain pointer does not release itself, so the reference received from the call is
        // given back by hand.
        clip->Release();
    }

    ComPtr<IClipElement> clip;
    // Read outside the table, whose rows expect the Oriel values. XML turns a carriage return with
    // a line feed into a single line feed, so the place name must come back as it was before the
    // conversion.
    ASSERT_EQ(S_OK, serializer_->Deserialize(true, directory.File("crlf-text.xml").c_str(), clip.Put(), nullptr));
    EXPECT_STREQ("line one\nline two", clip->GetMetadata()->GetShoot()->GetLocation()->GetPlaceName());
}

TEST_F(XmlClipSerializerTest, WritingIsNotImplemented) {
    TemporaryDirectory directory;
    ComPtr<IClipElement> clip = Parse(Clip("<ClipName>x</ClipName>"));
    // The known text here and the -1 below show that a refused write touches neither the buffer
    // nor the size.
    char buffer[16] = "unchanged";
    int32_t needed = -1;
    // The size leaves out the buffer's last byte, because by the serializer's buffer rule the
    // terminator may land one past the size.
    EXPECT_EQ(E_NOTIMPL, serializer_->Serialize(clip.Get(), buffer, sizeof buffer - 1, &needed));
    EXPECT_EQ(E_NOTIMPL, serializer_->Serialize(clip.Get(), nullptr, 0, &needed));
    EXPECT_STREQ("unchanged", buffer);
    EXPECT_EQ(-1, needed);
    EXPECT_EQ(E_NOTIMPL, serializer_->SaveToFile(clip.Get(), directory.File("out.xml").c_str()));
    struct stat status {};
    EXPECT_NE(0, ::stat(directory.File("out.xml").c_str(), &status));  // nothing was created

    // The arguments are checked before the writing is refused: null gives E_POINTER and an empty
    // path E_INVALIDARG, although the same calls with good arguments end in E_NOTIMPL.
    EXPECT_EQ(E_POINTER, serializer_->Serialize(nullptr, buffer, sizeof buffer - 1, &needed));
    EXPECT_EQ(E_POINTER, serializer_->SaveToFile(nullptr, directory.File("out.xml").c_str()));
    EXPECT_EQ(E_POINTER, serializer_->SaveToFile(clip.Get(), nullptr));
    EXPECT_EQ(E_INVALIDARG, serializer_->SaveToFile(clip.Get(), ""));
}

}  // namespace
