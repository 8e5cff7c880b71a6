/*
 * Checks entry elements for Atom feeds through their interfaces: the type codes they report, how
 * texts, dates and counters are stored, and how child elements are made and removed. Simple
 * members go through shared helpers that take rows of member pointers, so covering one more member
 * means adding a row. The later tests centre on the content element, which holds a text together
 * with the clip tree read from it. It can be filled from text alone or from an XML element that a
 * feed parse has already produced, and both routes are run side by side and compared by printed
 * tree. Some tests also compare the count of live objects before and after, so their references
 * must be dropped before the last check.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "sdk/element/AtomEntryElements.h"
#include "sdk/element/AtomReader.h"
#include "tests/sdk/element/AtomTestSupport.h"
#include "tests/sdk/element/ClipTreeText.h"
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
    // A list's code is its item's code plus one: links 24 and 25, users 26 and 27, shots 22 and
    // 23, clips 57 and 58. The four lists answer the same IDataElementList::Iid, so the interface
    // alone can't tell one list from another and the code has to.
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
    // The codes in these rows belong to the items, not to the lists: the links list itself reports
    // 25 but must make items that report 24. Get() only lends the lists to the helper, and the
    // ComPtrs above keep them alive during the call.
    ExpectListsMakeTheirItems({
        {"links", links.Get(), &IEntryLinkElement::Iid, 24},
        {"users", users.Get(), &IUserElement::Iid, 26},
        {"shots", shots.Get(), &IShotEntryElement::Iid, 22},
        {"clips", clips.Get(), &IClipEntryElement::Iid, 57},
    });
}

TEST(AtomEntryElements, TextMembersKeepTheirOwnValues) {
    ComPtr<EntryLinkElement> link = New<EntryLinkElement>();
    // All texts of one object go into a single call, so that they can be checked against each
    // other and not just one at a time. The template argument names the interface because the
    // member pointers are the interface's, although the object is the concrete class.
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
    // The two records differ in all but their first value, and their last values have opposite
    // signs. Swapped members or a lost sign therefore fail the comparisons below.
    const AtomDateTime updated{2024, 5, 1, 10, 20, 30, 540};
    const AtomDateTime published{2024, 4, 30, 1, 2, 3, -330};

    ComPtr<ShotEntryElement> shot = New<ShotEntryElement>();
    // This pointer is taken before the set and kept on purpose. A shot returns the address of its
    // own record, so a caller who holds the pointer sees later changes and must copy the record to
    // keep the old date. A date that was never set is a default record, not null.
    const AtomDateTime* lentUpdated = shot->GetUpdated();
    EXPECT_EQ(AtomDateTime{}, *lentUpdated);
    EXPECT_EQ(AtomDateTime{}, *shot->GetPublished());
    ASSERT_EQ(S_OK, shot->SetUpdated(&updated));
    ASSERT_EQ(S_OK, shot->SetPublished(&published));
    EXPECT_EQ(lentUpdated, shot->GetUpdated());  // the element's own record, now holding the new value
    EXPECT_EQ(updated, *lentUpdated);
    EXPECT_EQ(published, *shot->GetPublished());
    // A null date is refused without clearing the member: the date set earlier must still be there
    // on the next line.
    EXPECT_EQ(E_POINTER, shot->SetUpdated(nullptr));
    EXPECT_EQ(updated, *shot->GetUpdated());

    ComPtr<ClipEntryElement> clip = New<ClipEntryElement>();
    // The clip entry's getter yields a record to compare directly where the shot's yields a
    // pointer, so code written for one does not compile unchanged for the other.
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
    // Three different values are stored before one of them is read back, so a setter that writes
    // into a neighbour shows up. If SetItemsPerPage stored into the start index, GetStartIndex
    // would give 25 and not 26.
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
    // The same shot serves all rows, so a row must leave the shot without the child it made. The
    // check after the rows relies on this: an icon left behind here would make it fail.
    ExpectStrictChild<S, IEntryLinkElement>(*shot, {"link", &S::GetLink, &S::CreateLink, &S::RemoveLink});
    ExpectStrictChild<S, IEntryLinkElement>(*shot, {"icon", &S::GetIcon, &S::CreateIcon, &S::RemoveIcon});
    ExpectStrictChild<S, IUserElement>(*shot, {"author", &S::GetAuthor, &S::CreateAuthor, &S::RemoveAuthor});
    ExpectStrictChild<S, IEntryCategoryElement>(
        *shot, {"category", &S::GetCategory, &S::CreateCategory, &S::RemoveCategory});
    ExpectStrictChild<S, IClipContentElement>(*shot,
                                              {"content", &S::GetContent, &S::CreateContent, &S::RemoveContent});

    // Link and icon are two children.
    ComPtr<IEntryLinkElement> link;
    // Both children have the interface IEntryLinkElement, so one shared slot for the two would
    // pass the separate rows above. Only making one while looking at the other reveals it.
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

    // The list is there without a create call, empty and already tied to its clip. The returned
    // pointer is lent, so it is not put into a ComPtr and is not released here.
    IDataElementList* links = clip->GetLinks();
    ASSERT_NE(nullptr, links);
    EXPECT_EQ(0, links->GetCount());
    EXPECT_EQ(25, links->GetElementType());
    // GetOwner returns the base interface. The cast compares pointers of that same type, since an
    // object with several bases can have a different address for each of them.
    EXPECT_EQ(static_cast<IDataElement*>(clip.Get()), links->GetOwner());
    ComPtr<IEntryLinkElement> link;
    ASSERT_EQ(S_OK, links->AddNewAs(-1, IEntryLinkElement::Iid, link.PutVoid()));
    // Adding an item must not make the clip build another list: the pointer taken before the
    // addition still has to be the one returned.
    EXPECT_EQ(links, clip->GetLinks());
}

TEST(AtomEntryElements, ClipFilesHaveOneLenientChildPerKind) {
    ComPtr<ClipFilesElement> files = New<ClipFilesElement>();
    using F = IClipFilesElement;
    // One table drives the helper, the creation and the reading back. The name in a row also
    // becomes the title of that row's file, which is how the last loop recognises it.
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
    // All files are made and titled before one is read, which is why there are two loops. If
    // JPGICON and ICON shared a slot, reading right after writing would still find the right
    // title, but here JPGICON would read back as ICON. The local reference ends with each turn, so
    // the parent has to hold its own for the second loop to find the files.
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
    // An unset content gives an empty string for its text but null for its clip, so callers need a
    // null check only for the clip.
    EXPECT_STREQ("", content->GetContent());
    EXPECT_EQ(nullptr, content->GetClip());

    ASSERT_EQ(S_OK, content->SetContent(ClipMainText));
    // The text is kept exactly as given, with its indentation and line breaks, and is not printed
    // again from the tree.
    EXPECT_STREQ(ClipMainText, content->GetContent());
    IClipElement* clip = content->GetClip();
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("C0042", clip->GetClipName());
    EXPECT_EQ(1798, clip->GetDuration());
    // The expected version is 2 although the namespace ends in v1.0, so the reported version is
    // not simply the number written there.
    EXPECT_EQ(2, clip->GetClipVersion()->GetVersion());
    EXPECT_EQ(static_cast<IDataElement*>(content.Get()), clip->GetOwner());

    // A new text replaces the tree.
    ASSERT_EQ(S_OK, content->SetContent("<ClipContent><ClipName>C0043</ClipName></ClipContent>"));
    // The clip is fetched again because the pointer taken earlier was lent from the tree that has
    // now been replaced. The new text also shows that ClipContent may be the root, with neither
    // ClipMain around it nor a namespace.
    ASSERT_NE(nullptr, content->GetClip());
    EXPECT_STREQ("C0043", content->GetClip()->GetClipName());
}

TEST(ClipContentElement, AFailedSetLeavesNeitherTextNorClip) {
    // An empty text has a result of its own. The other three fail at different stages: the first
    // is not well-formed, the second has an unknown root even though a ClipContent lies inside,
    // and the third has the right root but no ClipContent.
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
        // A good text is set again before every bad one. Otherwise the content would already be
        // empty from the previous row, and the checks for empty text and null clip would prove
        // nothing.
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
    // Taken before the first object is made, so the final comparison covers the shot, the content
    // and the clip tree.
    const int32_t liveBefore = quenna::LiveObjectCount();
    ComPtr<IClipElement> kept;
    {
        ComPtr<ShotEntryElement> shot = New<ShotEntryElement>();
        ComPtr<IClipContentElement> content;
        ASSERT_EQ(S_OK, shot->CreateContent(content.Put()));
        ASSERT_EQ(S_OK, content->SetContent(ClipMainText));
        // This constructor takes a reference of its own on the lent pointer. When the block ends,
        // the content and the shot are released, and this reference is what keeps the clip alive.
        kept = ComPtr<IClipElement>(content->GetClip());
    }
    // The clip does not keep its owner alive, so the content must clear the owner pointer when it
    // goes. Without that, GetOwner would return the address of a destroyed object.
    EXPECT_EQ(nullptr, kept->GetOwner());
    EXPECT_STREQ("C0042", kept->GetClipName());
    // The last reference has to go before the count is compared, or the kept clip would be counted
    // as still alive.
    kept.Reset();
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

// The clip main element of a clip metadata file of tests/sdk/clipxml/data/,
// without the declaration and comments before it.
std::string ClipMainOfDataFile(const std::string& name) {
    // Without the variable the path is relative to the working directory, so the test must then be
    // started from the source root.
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    std::ifstream in(std::string(source != nullptr ? source : ".") + "/tests/sdk/clipxml/data/" + name,
                     std::ios::binary);
    // A file that cannot be opened reads as an empty text. The search below then finds nothing,
    // and the expectation reports the file's name.
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // Searching for the end of the root's name matches any root ending in Main whose first
    // attribute is xmlns, and rfind then steps back to its opening bracket. In a ClipMain tag the
    // match starts five characters after the bracket. Dropping what comes before matters because
    // the result is placed inside a content element, where an XML declaration is not allowed.
    const size_t root = text.find("Main xmlns=");
    EXPECT_NE(std::string::npos, root) << name;
    // The not-found case needs its own return: an ASSERT can't be used in a function that returns
    // a value, so execution continues after the failed expectation.
    return root == std::string::npos ? "" : text.substr(text.rfind('<', root));
}

// What a content element holds: its text and its tree as text.
struct HeldContent {
    HRESULT result;
    std::string text;
    std::string tree;  // "" when it has no clip
};

// The result is passed in so that a call can set the content and capture it in one expression:
// arguments are evaluated before the body runs, so the body sees the content after the set. The
// owner is checked here because it differs between the elements compared and can't be part of the
// comparison. The strings are copies and don't depend on the content afterwards.
HeldContent Held(HRESULT result, IClipContentElement& content) {
    IClipElement* clip = content.GetClip();
    if (clip != nullptr) {
        EXPECT_EQ(static_cast<IDataElement*>(&content), clip->GetOwner());
    }
    return {result, content.GetContent(), clip != nullptr ? cliptreetest::ClipTreeText::Of(*clip) : ""};
}

// The web service hands the clip main element that the feed's parse made to
// the content element; the element must end up as it would from the text.
TEST(ClipContentElement, TakesTheParsedClipMainAsItWouldItsPrintedText) {
    // The cases gather places where a parsed tree and its printed text could drift apart:
    // references, CDATA, a comment before text, blanks around values, text after a child. The
    // BitRate, for instance, is spelled with hexadecimal 33 and decimal 48 and means 30 by either
    // route. The last case has no ClipContent, so there both routes have to fail with the same
    // result.
    const struct {
        const char* name;
        std::string clipMain;
    } cases[] = {
        {"every element the reader knows", ClipMainOfDataFile("clip_full_v31.xml")},
        {"clip main with an unknown child first", ClipMainOfDataFile("clip_fenwa_clipmain.xml")},
        {"escapes, character references, CDATA, comments and blanks",
         R"(<ClipMain xmlns="urn:schemas-Ostrevan:Zedra:ClipMetadata:Oriel:v2.0">
              <ClipContent>
                <ClipName>  spaced &amp; &lt;escaped&gt; &quot;name&quot;&apos;  </ClipName>
                <GlobalClipID><![CDATA[<raw> & text]]></GlobalClipID>
                <Format><!-- a note -->OST</Format>
                <EditUnit>
                  1001/30000
                </EditUnit>
                <Duration timecode="01:02:03:04">-5</Duration>
                <EssenceList>
                  <Video><Codec Class="a &quot;b&quot; &amp; 'c'" BitRate="&#x33;&#48;">X&#xE9;&#9;Y</Codec></Video>
                  <Video><VideoFormat>second</VideoFormat><ActivePixel>  12</ActivePixel></Video>
                  <Audio/><Audio><Channel>2</Channel></Audio>
                </EssenceList>
                <ClipMetadata>
                  <UserClipName>before<b/>after</UserClipName>
                  <DataSource><first/>text</DataSource>
                  <Shoot><Location><PlaceName>&#x6E2F; pier</PlaceName><Altitude>   </Altitude></Location></Shoot>
                  <MemoList><Memo><Text>line one
line two</Text></Memo><Other/><Memo/></MemoList>
                </ClipMetadata>
              </ClipContent>
            </ClipMain>)"},
        {"zedra main without namespace", "<ZedraMain><ClipContent><ClipName>Z1</ClipName></ClipContent></ZedraMain>"},
        {"clip main without clip content", "<ClipMain xmlns=\"urn:x:y:z:v3.1\"><Other/></ClipMain>"},
    };
    const int32_t liveBefore = quenna::LiveObjectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<ClipContentElement> handedOver = New<ClipContentElement>();
        ComPtr<ClipContentElement> fromText = New<ClipContentElement>();
        // Starts as a failure because the real result is assigned inside the block below but read
        // after it.
        HRESULT handedOverResult = E_UNEXPECTED;
        std::string printed;
        {
            // The document goes before the elements are looked at: they keep nothing of it.
            auto page = std::make_unique<atomtest::ParsedAtom>("<feed><entry><title>1</title><content>" +
                                                               c.clipMain + "</content></entry></feed>");
            ShotEntryInfo record;
            ASSERT_TRUE(ReadShotEntry(record, page->Entry(0)));
            // The reader must deliver the element even for the case without ClipContent. Turning
            // that one down is the content element's task, and its result is compared further on.
            ASSERT_NE(nullptr, record.clipMain);
            // Both routes use the reader's text, not the case's own string, so that a difference
            // can only come from how the tree was made. It is copied because the record ends with
            // the block.
            printed = record.content;
            // Has to run while the page exists, since the element passed in belongs to the page's
            // document.
            handedOverResult = SetParsedClipContent(*handedOver, record.content.c_str(), record.clipMain);
        }
        const HeldContent expected = Held(fromText->SetContent(printed.c_str()), *fromText);
        const HeldContent actual = Held(handedOverResult, *handedOver);
        EXPECT_EQ(expected.result, actual.result);
        EXPECT_EQ(expected.text, actual.text);
        // The trees are separate objects, so their printed forms are compared and not their
        // pointers.
        EXPECT_EQ(expected.tree, actual.tree);
    }
    // The elements of each case are released at the end of its turn, so a higher count here means
    // that one of the two routes kept an object alive.
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

// The entries of a feed fixture, handed over as the web service does, against
// their text; a record without the parsed element falls back to the text.
template <class Record>
void ExpectEntriesHandOverTheClipOfTheirText(const char* fixture, bool (*read)(Record&, const tinyxml2::XMLElement*)) {
    SCOPED_TRACE(fixture);
    // The entries and the clip elements in the records point into this page's document, so it has
    // to outlive the loop.
    atomtest::ParsedAtom page(atomtest::ReadAtomFixture(fixture));
    int handedOver = 0;
    for (const tinyxml2::XMLElement* entry : page.Document().entries) {
        Record record;
        // Entries that the reader turns down are skipped, not failed. The counter exists for this
        // reason: a reader that refused all entries would otherwise pass without a single
        // comparison.
        if (!read(record, entry)) continue;
        ComPtr<ClipContentElement> parsed = New<ClipContentElement>();
        ComPtr<ClipContentElement> fromText = New<ClipContentElement>();
        ComPtr<ClipContentElement> withoutElement = New<ClipContentElement>();
        // A failed ASSERT leaves only this function, so the calling test still goes on to its next
        // fixture.
        ASSERT_EQ(S_OK, SetParsedClipContent(*parsed, record.content.c_str(), record.clipMain));
        ASSERT_EQ(S_OK, fromText->SetContent(record.content.c_str()));
        ASSERT_EQ(S_OK, SetParsedClipContent(*withoutElement, record.content.c_str(), nullptr));
        const HeldContent expected = Held(S_OK, *fromText);
        for (IClipContentElement* content : {parsed.Get(), withoutElement.Get()}) {
            const HeldContent actual = Held(S_OK, *content);
            EXPECT_EQ(expected.text, actual.text);
            EXPECT_EQ(expected.tree, actual.tree);
        }
        ++handedOver;
    }
    EXPECT_GT(handedOver, 0);  // the fixture has entries with a clip
}

TEST(ClipContentElement, FeedEntriesHandOverTheClipOfTheirText) {
    ExpectEntriesHandOverTheClipOfTheirText<ShotEntryInfo>("shots_page1.xml", ReadShotEntry);
    ExpectEntriesHandOverTheClipOfTheirText<ClipEntryInfo>("clips_of_shot.xml", ReadClipEntry);
}

// What the feed reader gives for a shot, set into a new item of a shot list,
// reads back from the item, the clip parsed from the content text. The web
// service's own filling is tested against the fake cloud (ShotRequestsTest).
TEST(AtomEntryElements, AShotListItemKeepsTheTitleDateAndClipOfAReadShot) {
    AtomFeedDocument document;
    // The fixture string is a temporary that ends with this statement. That is enough, because
    // tinyxml2 parses its own copy of the text.
    ASSERT_EQ(tinyxml2::XML_SUCCESS, document.Parse(atomtest::ReadAtomFixture("shots_page1.xml").c_str()));
    // Fills the document's entries from the root element, so it must come before entries is used
    // below.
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
    // The item is fetched from the list again, not taken from the pointer that filled it, to show
    // that the list holds the same data. The query returns a raw pointer that carries a reference.
    // Attach takes that reference over, whereas the ordinary constructor would add a second one
    // that nobody releases.
    ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(shots->GetItem(0), &item));
    ComPtr<IShotEntryElement> held = ComPtr<IShotEntryElement>::Attach(item);
    EXPECT_STREQ("1042", item->GetTitle());
    EXPECT_EQ(-330, item->GetUpdated()->offset);
    ASSERT_NE(nullptr, item->GetContent()->GetClip());
    EXPECT_STREQ("060A2B340101010501010D4313000000AB12CD34EF560000", item->GetContent()->GetClip()->GetGlobalClipID());
}

}  // namespace
