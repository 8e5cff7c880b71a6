/*
 * Exercises a tree of clip elements from its bare root to its last release. The earlier tests work
 * on a lone clip from NewClip: what it holds at birth, how Create and Remove answer, and how its
 * version element turns a number into a namespace name and a name back into a number. The later
 * ones build a Tree, whose constructor fills one ComPtr per created element, and check interfaces,
 * types and owners, then stored values, then lifetimes. Parents keep their children alive, while
 * the link back through GetOwner goes null once the parent drops the child or is itself destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "sdk/element/ClipElements.h"

namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

// The nullptr goes to the ClipElement constructor, and a clip made this way reports a null owner,
// which makes it the root of its tree.
ComPtr<ClipElement> NewClip() { return quenna::MakeObject<ClipElement>(nullptr); }

TEST(ClipElement, FreshRootHasAVersionChildAnEmptyAudioListAndNothingElse) {
    ComPtr<ClipElement> clip = NewClip();
    EXPECT_EQ(32, clip->GetElementType());
    EXPECT_EQ(nullptr, clip->GetOwner());

    // Getters hand out plain pointers without adding a reference, so there is no Release here and
    // the pointer is good only while clip lives.
    IClipVersionElement* version = clip->GetClipVersion();
    ASSERT_NE(nullptr, version);
    EXPECT_EQ(0, version->GetVersion());
    EXPECT_STREQ("", version->GetNamespace());
    EXPECT_STREQ("", version->GetVersionText());
    // GetOwner returns an IDataElement pointer, so the clip is cast to that base before the two
    // addresses are compared.
    EXPECT_EQ(static_cast<IDataElement*>(clip.Get()), version->GetOwner());

    // The list is an element in its own right, with a type and an owner, and it exists before any
    // item is added. Callers can therefore add audio without creating the list first.
    IDataElementList* audio = clip->GetAudioList();
    ASSERT_NE(nullptr, audio);
    EXPECT_EQ(0, audio->GetCount());
    EXPECT_EQ(40, audio->GetElementType());
    EXPECT_EQ(static_cast<IDataElement*>(clip.Get()), audio->GetOwner());

    // Optional children read as null until their Create method is called, unlike the version
    // element and the audio list above.
    EXPECT_EQ(nullptr, clip->GetRelation());
    EXPECT_EQ(nullptr, clip->GetVideo());
    EXPECT_EQ(nullptr, clip->GetMetadata());
    EXPECT_STREQ("", clip->GetClipName());
    EXPECT_EQ(0, clip->GetDuration());
}

TEST(ClipElement, CreateReportsAnExistingChildAndRemoveAnAbsentOne) {
    ComPtr<ClipElement> clip = NewClip();
    ComPtr<IVideoElement> first;
    ComPtr<IVideoElement> again;
    // A null out pointer is refused before anything is built: GetVideo still returns null
    // afterwards, so a failed call leaves no half-made child in the tree.
    EXPECT_EQ(E_POINTER, clip->CreateVideo(nullptr));
    EXPECT_EQ(nullptr, clip->GetVideo());
    EXPECT_EQ(S_OK, clip->CreateVideo(first.Put()));
    // S_FALSE is a success code, so a caller testing with SUCCEEDED gets a usable child either
    // way. The second call hands out the existing object instead of replacing it.
    EXPECT_EQ(S_FALSE, clip->CreateVideo(again.Put()));
    EXPECT_EQ(first.Get(), again.Get());
    // The pointer check comes before the check for an existing child; otherwise this call would
    // answer S_FALSE.
    EXPECT_EQ(E_POINTER, clip->CreateVideo(nullptr));
    EXPECT_EQ(S_FALSE, clip->RemoveRelation());
    EXPECT_EQ(S_OK, clip->RemoveVideo());
    // The reference in first keeps the removed video alive, but removal has cut its link to the
    // clip, so it cannot lead to a parent that no longer holds it.
    EXPECT_EQ(nullptr, first->GetOwner());
}

TEST(ClipVersionElement, VersionSetsTheSchemaNamespace) {
    const struct {
        int32_t version;
        const char* name;
        const char* text;
    } cases[] = {
        {1, "urn:schemas-Ostrevan:Zedra:ClipMetadata:v3.1", "v3.1"},
        {2, "urn:schemas-Ostrevan:Zedra:ClipMetadata:Fenwa:v1.0", "v1.0"},
        {3, "urn:schemas-Ostrevan:Zedra:ClipMetadata:Oriel:v2.0", "v2.0"},
    };
    // One clip serves all the rows, so each SetVersion has to replace the number, name and text
    // left by the row before. It ends at version 3, which the refusals below rely on.
    ComPtr<ClipElement> clip = NewClip();
    IClipVersionElement* version = clip->GetClipVersion();
    for (const auto& c : cases) {
        ASSERT_EQ(S_OK, version->SetVersion(c.version));
        EXPECT_EQ(c.version, version->GetVersion());
        EXPECT_STREQ(c.name, version->GetNamespace());
        EXPECT_STREQ(c.text, version->GetVersionText());
    }
    // Only 1 to 3 can be set. Zero is refused too, although a fresh element reports it, and a
    // refusal leaves number, name and text as they were.
    for (int32_t refused : {0, 4, -1}) {
        EXPECT_EQ(E_INVALIDARG, version->SetVersion(refused)) << refused;
        EXPECT_EQ(3, version->GetVersion());
        EXPECT_STREQ("urn:schemas-Ostrevan:Zedra:ClipMetadata:Oriel:v2.0", version->GetNamespace());
        EXPECT_STREQ("v2.0", version->GetVersionText());
    }
}

// The name is split at its colons and the number of parts decides. With five parts the version is
// 1 and the last part is the text. With six, the fifth part chooses, Fenwa giving 2 and Oriel 3,
// and the sixth is the text. So "urn:other:vendor:Metadata:Oriel:v9" gives 3 and "v9". Any other
// count tried here, or an unknown fifth part, gives version 0 and an empty text.
TEST(ClipVersionElement, NamespaceNameGivesVersionByItsParts) {
    const struct {
        const char* name;
        int32_t version;
        const char* text;
    } cases[] = {
        {"urn:schemas-Ostrevan:Zedra:ClipMetadata:Fenwa", 1, "Fenwa"},  // five parts
        {"urn:other:vendor:Metadata:v7.7", 1, "v7.7"},                  // the front parts are not compared
        {"urn:other:vendor:Metadata:Oriel:v9", 3, "v9"},
        {"urn:other:vendor:Metadata:Fenwa:v1.0", 2, "v1.0"},
        {"urn:schemas-Ostrevan:Zedra:ClipMetadata:fenwa:v1.0", 0, ""},  // names are case-sensitive
        {"urn:schemas-Ostrevan:Zedra:ClipMetadata:Other:v1.0", 0, ""},
        {"urn:schemas-Ostrevan:Zedra:ClipMetadata:Oriel:v2.0:extra", 0, ""},
        {"urn:two", 0, ""},
        {"", 0, ""},
        {"urn:schemas:::Zedra:ClipMetadata:v3.1", 1, "v3.1"},  // runs of colons make no empty parts
    };
    ComPtr<ClipElement> clip = NewClip();
    IClipVersionElement* version = clip->GetClipVersion();
    for (const auto& c : cases) {
        ASSERT_EQ(S_OK, version->SetVersion(2));  // something to overwrite
        // An unrecognised name is not an error: the call still returns S_OK and stores the name as
        // given, and only the version and its text are reset.
        ASSERT_EQ(S_OK, version->SetNamespace(c.name)) << c.name;
        EXPECT_EQ(c.version, version->GetVersion()) << c.name;
        EXPECT_STREQ(c.text, version->GetVersionText()) << c.name;
        EXPECT_STREQ(c.name, version->GetNamespace()) << c.name;
    }
    EXPECT_EQ(E_POINTER, version->SetNamespace(nullptr));
    // The null call changed nothing, so the name from the last row is still there, with its run of
    // colons kept as written.
    EXPECT_STREQ("urn:schemas:::Zedra:ClipMetadata:v3.1", version->GetNamespace());
    ASSERT_EQ(S_OK, version->SetVersionText("v0"));  // stored without further effect
    EXPECT_EQ(1, version->GetVersion());
    EXPECT_STREQ("v0", version->GetVersionText());
}

// Every element of the tree, made through the create operations and lists.
struct Tree {
    // Being declared first, the root is built before the constructor body needs it and is released
    // last, after the references to its descendants are gone.
    ComPtr<ClipElement> clip = NewClip();
    ComPtr<IRelationElement> relation;
    ComPtr<IConnectionElement> top;
    ComPtr<IVideoElement> video;
    ComPtr<ICodecElement> codec;
    ComPtr<IFrameRateElement> frameRate;
    ComPtr<IIndexElement> videoIndex;
    ComPtr<IAudioElement> audio;
    ComPtr<IMetadataElement> metadata;
    ComPtr<IAccessElement> access;
    ComPtr<IDeviceElement> device;
    ComPtr<IShootElement> shoot;
    ComPtr<ILocationElement> location;
    ComPtr<IScenarioElement> scenario;
    ComPtr<INewsElement> news;
    ComPtr<IMemoElement> memo;
    ComPtr<IVoiceElement> voice;
    ComPtr<IThumbnailElement> thumbnail;
    ComPtr<IProxyElement> proxy;
    ComPtr<IProxyVideoElement> proxyVideo;
    ComPtr<IProxyAudioElement> proxyAudio;

    // Parents come before their children because each call goes through a pointer filled by an
    // earlier one. EXPECT is used since the fatal ASSERT macros return from the function and
    // cannot be used in a constructor.
    Tree() {
        EXPECT_EQ(S_OK, clip->CreateRelation(relation.Put()));
        EXPECT_EQ(S_OK, relation->CreateTop(top.Put()));
        EXPECT_EQ(S_OK, clip->CreateVideo(video.Put()));
        EXPECT_EQ(S_OK, video->CreateCodec(codec.Put()));
        EXPECT_EQ(S_OK, video->CreateFrameRate(frameRate.Put()));
        EXPECT_EQ(S_OK, video->CreateVideoIndex(videoIndex.Put()));
        // List items are made by the list itself from an interface id, not by a Create method of
        // the clip. Their owner is therefore the list, one level below the clip.
        EXPECT_EQ(S_OK, clip->GetAudioList()->AddNewAs(-1, IAudioElement::Iid, audio.PutVoid()));
        EXPECT_EQ(S_OK, clip->CreateMetadata(metadata.Put()));
        EXPECT_EQ(S_OK, metadata->CreateAccess(access.Put()));
        EXPECT_EQ(S_OK, metadata->CreateDevice(device.Put()));
        EXPECT_EQ(S_OK, metadata->CreateShoot(shoot.Put()));
        EXPECT_EQ(S_OK, shoot->CreateLocation(location.Put()));
        EXPECT_EQ(S_OK, metadata->CreateScenario(scenario.Put()));
        EXPECT_EQ(S_OK, metadata->CreateNews(news.Put()));
        EXPECT_EQ(S_OK, metadata->GetMemoList()->AddNewAs(-1, IMemoElement::Iid, memo.PutVoid()));
        EXPECT_EQ(S_OK, memo->CreateVoice(voice.Put()));
        EXPECT_EQ(S_OK, metadata->CreateThumbnail(thumbnail.Put()));
        EXPECT_EQ(S_OK, metadata->CreateProxy(proxy.Put()));
        EXPECT_EQ(S_OK, proxy->CreateProxyVideo(proxyVideo.Put()));
        EXPECT_EQ(S_OK, proxy->GetProxyAudioList()->AddNewAs(-1, IProxyAudioElement::Iid, proxyAudio.PutVoid()));
    }
};

// Every row is queried for the interface of every row, 25 by 25, so a class that answers for a
// neighbour's interface is caught as well as one that misses its own.
TEST(ClipElementTree, EveryClassAnswersItsOwnInterfaceAndNoOther) {
    Tree tree;
    const struct {
        const char* name;
        IDataElement* element;
        const GUID* iid;
        // Not a unique key: six of the rows share type 55, so code that must tell classes apart
        // has to ask for the interface.
        int32_t type;
        // The direct parent, which for the audio, memo and proxy audio items is their list. Only
        // the root has none.
        IDataElement* owner;
    } classes[] = {
        {"Clip", tree.clip.Get(), &IClipElement::Iid, 32, nullptr},
        {"ClipVersion", tree.clip->GetClipVersion(), &IClipVersionElement::Iid, 33, tree.clip.Get()},
        {"Relation", tree.relation.Get(), &IRelationElement::Iid, 34, tree.clip.Get()},
        {"Connection", tree.top.Get(), &IConnectionElement::Iid, 35, tree.relation.Get()},
        {"Video", tree.video.Get(), &IVideoElement::Iid, 55, tree.clip.Get()},
        {"Codec", tree.codec.Get(), &ICodecElement::Iid, 38, tree.video.Get()},
        {"FrameRate", tree.frameRate.Get(), &IFrameRateElement::Iid, 37, tree.video.Get()},
        {"Index", tree.videoIndex.Get(), &IIndexElement::Iid, 41, tree.video.Get()},
        {"Audio", tree.audio.Get(), &IAudioElement::Iid, 39, tree.clip->GetAudioList()},
        {"Metadata", tree.metadata.Get(), &IMetadataElement::Iid, 42, tree.clip.Get()},
        {"Access", tree.access.Get(), &IAccessElement::Iid, 43, tree.metadata.Get()},
        {"Device", tree.device.Get(), &IDeviceElement::Iid, 44, tree.metadata.Get()},
        {"Shoot", tree.shoot.Get(), &IShootElement::Iid, 55, tree.metadata.Get()},
        {"Location", tree.location.Get(), &ILocationElement::Iid, 46, tree.shoot.Get()},
        {"Scenario", tree.scenario.Get(), &IScenarioElement::Iid, 55, tree.metadata.Get()},
        {"News", tree.news.Get(), &INewsElement::Iid, 48, tree.metadata.Get()},
        {"Memo", tree.memo.Get(), &IMemoElement::Iid, 49, tree.metadata->GetMemoList()},
        {"Voice", tree.voice.Get(), &IVoiceElement::Iid, 55, tree.memo.Get()},
        {"Thumbnail", tree.thumbnail.Get(), &IThumbnailElement::Iid, 55, tree.metadata.Get()},
        {"Proxy", tree.proxy.Get(), &IProxyElement::Iid, 53, tree.metadata.Get()},
        {"ProxyVideo", tree.proxyVideo.Get(), &IProxyVideoElement::Iid, 54, tree.proxy.Get()},
        {"ProxyAudio", tree.proxyAudio.Get(), &IProxyAudioElement::Iid, 55, tree.proxy->GetProxyAudioList()},
        {"AudioList", tree.clip->GetAudioList(), &IDataElementList::Iid, 40, tree.clip.Get()},
        {"MemoList", tree.metadata->GetMemoList(), &IDataElementList::Iid, 50, tree.metadata.Get()},
        {"ProxyAudioList", tree.proxy->GetProxyAudioList(), &IDataElementList::Iid, 56, tree.proxy.Get()},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type, c.element->GetElementType());
        EXPECT_EQ(c.owner, c.element->GetOwner());
        for (const auto& other : classes) {
            // Starts as a non-null dummy so that the null check below proves that a failed query
            // cleared it.
            void* out = reinterpret_cast<void*>(0x1);
            const HRESULT result = c.element->QueryInterface(*other.iid, &out);
            // Compares the GUID values, not the rows, because the three lists share one interface:
            // AudioList must also answer the query taken from the MemoList row.
            if (*other.iid == *c.iid) {
                EXPECT_EQ(S_OK, result) << other.name;
                // A successful query adds a reference, which has to be given back or the element
                // would outlive the tree.
                static_cast<IUnknown*>(out)->Release();
            } else {
                EXPECT_EQ(E_NOINTERFACE, result) << other.name;
                EXPECT_EQ(nullptr, out);
            }
        }
    }
}

TEST(ClipElementTree, PropertiesReadBackWhatWasSet) {
    Tree tree;
    // The memo text and the generic text are separate values. Setting one after the other shows
    // that neither overwrites the other.
    ASSERT_EQ(S_OK, tree.memo->SetMemoText("memo"));
    tree.memo->SetText("generic");
    EXPECT_STREQ("memo", tree.memo->GetMemoText());
    EXPECT_STREQ("generic", tree.memo->GetText());
    tree.frameRate->SetDropFrameFlag(true);
    EXPECT_TRUE(tree.frameRate->GetDropFrameFlag());
    // Offsets may be negative, and the video and the clip each keep their own although the methods
    // share a name.
    ASSERT_EQ(S_OK, tree.video->SetUnusedOffset(-7));
    ASSERT_EQ(S_OK, tree.clip->SetUnusedOffset(9));
    EXPECT_EQ(-7, tree.video->GetUnusedOffset());
    EXPECT_EQ(9, tree.clip->GetUnusedOffset());
    // Values that were never set read as false, empty text and zero; the text is not null.
    EXPECT_FALSE(tree.video->GetFlag());
    EXPECT_STREQ("", tree.video->GetNote());
    EXPECT_EQ(0, tree.memo->GetNumber());
}

TEST(ClipElementTree, ReleasingTheRootLetsGoOfEverything) {
    // A baseline, since objects made elsewhere may be alive already; only differences from it are
    // checked.
    const int32_t liveBefore = quenna::LiveObjectCount();
    ComPtr<IVideoElement> video;
    {
        Tree tree;
        // Copying the ComPtr adds a reference, so the video survives the end of this block. Four
        // objects then remain: the video and the codec, frame rate and index made under it.
        video = tree.video;
    }
    // The kept video and the children it holds remain; nothing leads back to the root.
    EXPECT_EQ(liveBefore + 4, quenna::LiveObjectCount());
    // The root is gone, so the owner link must be null and not a dangling address.
    EXPECT_EQ(nullptr, video->GetOwner());
    // Links inside the surviving part stay intact: the codec still names the video as its owner.
    EXPECT_EQ(static_cast<IDataElement*>(video.Get()), video->GetCodec()->GetOwner());
    // This is the last reference to the video, and its three children go with it, which brings the
    // count back to the baseline.
    video.Reset();
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

}  // namespace
