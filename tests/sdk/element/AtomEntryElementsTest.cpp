#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "sdk/element/AtomEntryElements.h"
#include "sdk/element/AtomReader.h"
#include "tests/sdk/element/AtomTestSupport.h"
#include "tests/sdk/element/ElementTestSupport.h"

namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

using elementtest::ChildMember;
using elementtest::ElementClass;
using elementtest::ExpectClassesToldApart;
using elementtest::ExpectListsMakeTheirItems;
using elementtest::ExpectLenientChild;
using elementtest::ExpectStrictChild;
using elementtest::ExpectTextsKeptApart;
using elementtest::New;
using elementtest::NewElement;

TEST(AtomEntryElements, AnswerTheirInterfaceAndReportTheirTypeCode) {
    const std::vector<ElementClass> classes = {
        {"EntryLinkElement", NewElement<EntryLinkElement>, &IEntryLinkElement::Iid, 24},
        {"EntryCategoryElement", NewElement<EntryCategoryElement>, &IEntryCategoryElement::Iid, 28},
        {"UserElement", NewElement<UserElement>, &IUserElement::Iid, 26},
        {"ClipContentElement", NewElement<ClipContentElement>, &IClipContentElement::Iid, 31},
        {"ShotEntryElement", NewElement<ShotEntryElement>, &IShotEntryElement::Iid, 22},
        {"ClipEntryElement", NewElement<ClipEntryElement>, &IClipEntryElement::Iid, 57},
        {"FileEntryElement", NewElement<FileEntryElement>, &IFileEntryElement::Iid, 60},
        {"ClipFilesElement", NewElement<ClipFilesElement>, &IClipFilesElement::Iid, 59},
        {"ShotNumberElement", NewElement<ShotNumberElement>, &IShotNumberElement::Iid, 22},
        {"EntryLinkElementList", NewElement<EntryLinkElementList>, &IDataElementList::Iid, 25},
        {"UserElementList", NewElement<UserElementList>, &IDataElementList::Iid, 27},
        {"ShotEntryElementList", NewElement<ShotEntryElementList>, &IDataElementList::Iid, 23},
        {"ClipEntryElementList", NewElement<ClipEntryElementList>, &IDataElementList::Iid, 58},
    };
    // Shot entries and shot numbers share a type code; QueryInterface tells them apart.
    ExpectClassesToldApart(classes, {&IShotEntryElement::Iid, &IShotNumberElement::Iid, &IEntryLinkElement::Iid,
                                     &IClipElement::Iid});
}

TEST(AtomEntryElements, ListsMakeItemsOfTheirClass) {
    ComPtr<EntryLinkElementList> links = New<EntryLinkElementList>();
    ComPtr<UserElementList> users = New<UserElementList>();
    ComPtr<ShotEntryElementList> shots = New<ShotEntryElementList>();
    ComPtr<ClipEntryElementList> clips = New<ClipEntryElementList>();
    ExpectListsMakeTheirItems({
        {"links", links.Get(), &IEntryLinkElement::Iid, 24},
        {"users", users.Get(), &IUserElement::Iid, 26},
        {"shots", shots.Get(), &IShotEntryElement::Iid, 22},
        {"clips", clips.Get(), &IClipEntryElement::Iid, 57},
    });
}

TEST(AtomEntryElements, TextMembersKeepTheirOwnValues) {
    ComPtr<EntryLinkElement> link = New<EntryLinkElement>();
    ExpectTextsKeptApart<IEntryLinkElement>(*link, {{&IEntryLinkElement::GetRel, &IEntryLinkElement::SetRel},
                                                    {&IEntryLinkElement::GetHref, &IEntryLinkElement::SetHref},
                                                    {&IEntryLinkElement::GetSrc, &IEntryLinkElement::SetSrc},
                                                    {&IEntryLinkElement::GetType, &IEntryLinkElement::SetType}});
    ComPtr<EntryCategoryElement> category = New<EntryCategoryElement>();
    ExpectTextsKeptApart<IEntryCategoryElement>(
        *category, {{&IEntryCategoryElement::GetScheme, &IEntryCategoryElement::SetScheme},
                    {&IEntryCategoryElement::GetTerm, &IEntryCategoryElement::SetTerm},
                    {&IEntryCategoryElement::GetOptions, &IEntryCategoryElement::SetOptions}});
    ComPtr<UserElement> user = New<UserElement>();
    ExpectTextsKeptApart<IUserElement>(
        *user, {{&IUserElement::GetName, &IUserElement::SetName}, {&IUserElement::GetUri, &IUserElement::SetUri}});
    ComPtr<ShotEntryElement> shot = New<ShotEntryElement>();
    ExpectTextsKeptApart<IShotEntryElement>(*shot, {{&IShotEntryElement::GetTitle, &IShotEntryElement::SetTitle},
                                                    {&IShotEntryElement::GetId, &IShotEntryElement::SetId}});
    ComPtr<ClipEntryElement> clip = New<ClipEntryElement>();
    ExpectTextsKeptApart<IClipEntryElement>(*clip, {{&IClipEntryElement::GetTitle, &IClipEntryElement::SetTitle},
                                                    {&IClipEntryElement::GetId, &IClipEntryElement::SetId}});
    ComPtr<FileEntryElement> file = New<FileEntryElement>();
    ExpectTextsKeptApart<IFileEntryElement>(
        *file, {{&IFileEntryElement::GetTitle, &IFileEntryElement::SetTitle},
                {&IFileEntryElement::GetId, &IFileEntryElement::SetId},
                {&IFileEntryElement::GetContentType, &IFileEntryElement::SetContentType},
                {&IFileEntryElement::GetContentSrc, &IFileEntryElement::SetContentSrc}});
}

TEST(AtomEntryElements, ShotDatesAreLentClipAndFileDatesCopied) {
    const AtomDateTime updated{2024, 5, 1, 10, 20, 30, 540};
    const AtomDateTime published{2024, 4, 30, 1, 2, 3, -330};

    ComPtr<ShotEntryElement> shot = New<ShotEntryElement>();
    const AtomDateTime* lentUpdated = shot->GetUpdated();
    EXPECT_EQ(AtomDateTime{}, *lentUpdated);
    EXPECT_EQ(AtomDateTime{}, *shot->GetPublished());
    ASSERT_EQ(S_OK, shot->SetUpdated(&updated));
    ASSERT_EQ(S_OK, shot->SetPublished(&published));
    EXPECT_EQ(lentUpdated, shot->GetUpdated());  // the element's own record, now holding the new value
    EXPECT_EQ(updated, *lentUpdated);
    EXPECT_EQ(published, *shot->GetPublished());
    EXPECT_EQ(E_POINTER, shot->SetUpdated(nullptr));
    EXPECT_EQ(updated, *shot->GetUpdated());

    ComPtr<ClipEntryElement> clip = New<ClipEntryElement>();
    EXPECT_EQ(AtomDateTime{}, clip->GetUpdated());
    ASSERT_EQ(S_OK, clip->SetUpdated(&updated));
    ASSERT_EQ(S_OK, clip->SetPublished(&published));
    EXPECT_EQ(updated, clip->GetUpdated());
    EXPECT_EQ(published, clip->GetPublished());
    EXPECT_EQ(E_POINTER, clip->SetPublished(nullptr));

    ComPtr<FileEntryElement> file = New<FileEntryElement>();
    EXPECT_EQ(AtomDateTime{}, file->GetUpdated());
    ASSERT_EQ(S_OK, file->SetUpdated(&published));
    EXPECT_EQ(published, file->GetUpdated());
}

TEST(AtomEntryElements, ShotNumberKeepsTheThreeCounters) {
    ComPtr<ShotNumberElement> number = New<ShotNumberElement>();
    EXPECT_EQ(0, number->GetTotalResults());
    ASSERT_EQ(S_OK, number->SetTotalResults(125));
    ASSERT_EQ(S_OK, number->SetStartIndex(26));
    ASSERT_EQ(S_OK, number->SetItemsPerPage(25));
    EXPECT_EQ(125, number->GetTotalResults());
    EXPECT_EQ(26, number->GetStartIndex());
    EXPECT_EQ(25, number->GetItemsPerPage());
}

TEST(AtomEntryElements, ShotChildrenAreCreatedStrictly) {
    ComPtr<ShotEntryElement> shot = New<ShotEntryElement>();
    using S = IShotEntryElement;
    ExpectStrictChild<S, IEntryLinkElement>(*shot, {"link", &S::GetLink, &S::CreateLink, &S::RemoveLink});
    ExpectStrictChild<S, IEntryLinkElement>(*shot, {"icon", &S::GetIcon, &S::CreateIcon, &S::RemoveIcon});
    ExpectStrictChild<S, IUserElement>(*shot, {"author", &S::GetAuthor, &S::CreateAuthor, &S::RemoveAuthor});
    ExpectStrictChild<S, IEntryCategoryElement>(
        *shot, {"category", &S::GetCategory, &S::CreateCategory, &S::RemoveCategory});
    ExpectStrictChild<S, IClipContentElement>(*shot,
                                              {"content", &S::GetContent, &S::CreateContent, &S::RemoveContent});

    // Link and icon are two children.
    ComPtr<IEntryLinkElement> link;
    ASSERT_EQ(S_OK, shot->CreateLink(link.Put()));
    EXPECT_EQ(nullptr, shot->GetIcon());
}

TEST(AtomEntryElements, ClipChildrenAreCreatedLenientlyAndLinksAreAList) {
    ComPtr<ClipEntryElement> clip = New<ClipEntryElement>();
    using C = IClipEntryElement;
    ExpectLenientChild<C, IUserElement>(*clip, {"author", &C::GetAuthor, &C::CreateAuthor, &C::RemoveAuthor});
    ExpectLenientChild<C, IEntryCategoryElement>(
        *clip, {"category", &C::GetCategory, &C::CreateCategory, &C::RemoveCategory});
    ExpectLenientChild<C, IClipContentElement>(*clip,
                                               {"content", &C::GetContent, &C::CreateContent, &C::RemoveContent});

    IDataElementList* links = clip->GetLinks();
    ASSERT_NE(nullptr, links);
    EXPECT_EQ(0, links->GetCount());
    EXPECT_EQ(25, links->GetElementType());
    EXPECT_EQ(static_cast<IDataElement*>(clip.Get()), links->GetOwner());
    ComPtr<IEntryLinkElement> link;
    ASSERT_EQ(S_OK, links->AddNewAs(-1, IEntryLinkElement::Iid, link.PutVoid()));
    EXPECT_EQ(links, clip->GetLinks());
}

TEST(AtomEntryElements, ClipFilesHaveOneLenientChildPerKind) {
    ComPtr<ClipFilesElement> files = New<ClipFilesElement>();
    using F = IClipFilesElement;
    const ChildMember<F, IFileEntryElement> kinds[] = {
        {"JPGICON", &F::GetJpgIcon, &F::CreateJpgIcon, &F::RemoveJpgIcon},
        {"ICON", &F::GetIcon, &F::CreateIcon, &F::RemoveIcon},
        {"BIN", &F::GetBin, &F::CreateBin, &F::RemoveBin},
        {"PREVIEW", &F::GetPreview, &F::CreatePreview, &F::RemovePreview},
        {"PROXY", &F::GetProxy, &F::CreateProxy, &F::RemoveProxy},
        {"CLIP", &F::GetClip, &F::CreateClip, &F::RemoveClip},
        {"VIDEO", &F::GetVideo, &F::CreateVideo, &F::RemoveVideo},
    };
    for (const auto& kind : kinds) ExpectLenientChild<F, IFileEntryElement>(*files, kind);

    // Each kind is a child of its own.
    IClipFilesElement& parent = *files;
    for (const auto& kind : kinds) {
        ComPtr<IFileEntryElement> file;
        ASSERT_EQ(S_OK, (parent.*kind.create)(file.Put()));
        ASSERT_EQ(S_OK, file->SetTitle(kind.name));
    }
    for (const auto& kind : kinds) EXPECT_STREQ(kind.name, (parent.*kind.get)()->GetTitle());
}

constexpr const char* ClipMainText =
    "<ClipMain xmlns=\"urn:schemas-Ostrevan:Zedra:ClipMetadata:Fenwa:v1.0\">\n"
    "    <ClipContent>\n"
    "        <ClipName>C0042</ClipName>\n"
    "        <Duration>1798</Duration>\n"
    "    </ClipContent>\n"
    "</ClipMain>\n";

TEST(ClipContentElement, ReadsItsTextIntoAClipTree) {
    ComPtr<ClipContentElement> content = New<ClipContentElement>();
    EXPECT_STREQ("", content->GetContent());
    EXPECT_EQ(nullptr, content->GetClip());

    ASSERT_EQ(S_OK, content->SetContent(ClipMainText));
    EXPECT_STREQ(ClipMainText, content->GetContent());
    IClipElement* clip = content->GetClip();
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("C0042", clip->GetClipName());
    EXPECT_EQ(1798, clip->GetDuration());
    EXPECT_EQ(2, clip->GetClipVersion()->GetVersion());
    EXPECT_EQ(static_cast<IDataElement*>(content.Get()), clip->GetOwner());

    // A new text replaces the tree.
    ASSERT_EQ(S_OK, content->SetContent("<ClipContent><ClipName>C0043</ClipName></ClipContent>"));
    ASSERT_NE(nullptr, content->GetClip());
    EXPECT_STREQ("C0043", content->GetClip()->GetClipName());
}

TEST(ClipContentElement, AFailedSetLeavesNeitherTextNorClip) {
    const struct {
        const char* text;
        HRESULT result;
    } failures[] = {
        {"", E_INVALIDARG},
        {"<ClipMain>", E_FAIL},
        {"<NotAClip><ClipContent/></NotAClip>", E_FAIL},
        {"<ClipMain><Other/></ClipMain>", E_FAIL},
    };
    ComPtr<ClipContentElement> content = New<ClipContentElement>();
    for (const auto& f : failures) {
        ASSERT_EQ(S_OK, content->SetContent(ClipMainText));
        EXPECT_EQ(f.result, content->SetContent(f.text)) << f.text;
        EXPECT_STREQ("", content->GetContent()) << f.text;
        EXPECT_EQ(nullptr, content->GetClip()) << f.text;
    }

    // Null is refused before anything changes.
    ASSERT_EQ(S_OK, content->SetContent(ClipMainText));
    EXPECT_EQ(E_POINTER, content->SetContent(nullptr));
    EXPECT_STREQ(ClipMainText, content->GetContent());
    EXPECT_NE(nullptr, content->GetClip());
}

TEST(ClipContentElement, AClipKeptByACallerOutlivesTheContentWithoutOwner) {
    const int32_t liveBefore = quenna::LiveObjectCount();
    ComPtr<IClipElement> kept;
    {
        ComPtr<ShotEntryElement> shot = New<ShotEntryElement>();
        ComPtr<IClipContentElement> content;
        ASSERT_EQ(S_OK, shot->CreateContent(content.Put()));
        ASSERT_EQ(S_OK, content->SetContent(ClipMainText));
        kept = ComPtr<IClipElement>(content->GetClip());
    }
    EXPECT_EQ(nullptr, kept->GetOwner());
    EXPECT_STREQ("C0042", kept->GetClipName());
    kept.Reset();
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

// The web service's path from answer to element: a shot read from the feed
// and copied field by field into a new item of a shot list.
TEST(AtomEntryElements, AShotReadFromTheFeedFillsAShotElement) {
    AtomFeedDocument document;
    ASSERT_EQ(tinyxml2::XML_SUCCESS, document.Parse(atomtest::ReadAtomFixture("shots_page1.xml").c_str()));
    ASSERT_TRUE(ReadAtomFeed(document, document.FirstChildElement()));
    ShotEntryInfo record;
    ASSERT_TRUE(ReadShotEntry(record, document.entries.at(0)));

    ComPtr<ShotEntryElementList> shots = New<ShotEntryElementList>();
    ComPtr<IShotEntryElement> shot;
    ASSERT_EQ(S_OK, shots->AddNewAs(-1, IShotEntryElement::Iid, shot.PutVoid()));
    ASSERT_EQ(S_OK, shot->SetTitle(record.title.c_str()));
    ASSERT_EQ(S_OK, shot->SetUpdated(&record.updated));
    ComPtr<IClipContentElement> content;
    ASSERT_EQ(S_OK, shot->CreateContent(content.Put()));
    ASSERT_EQ(S_OK, content->SetContent(record.content.c_str()));

    IShotEntryElement* item = nullptr;
    ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(shots->GetItem(0), &item));
    ComPtr<IShotEntryElement> held = ComPtr<IShotEntryElement>::Attach(item);
    EXPECT_STREQ("1042", item->GetTitle());
    EXPECT_EQ(-330, item->GetUpdated()->offset);
    ASSERT_NE(nullptr, item->GetContent()->GetClip());
    EXPECT_STREQ("060A2B340101010501010D4313000000AB12CD34EF560000", item->GetContent()->GetClip()->GetGlobalClipID());
}

}  // namespace
