/*
 * Checks the element classes that carry clip metadata, metadata entries and feeds, and events. The
 * early tests hand tables of factories, lists, text accessors and child accessors to shared
 * helpers, so a new class or member is covered by a new row. Flags and dates are checked by hand,
 * since their start values and the way a date is returned matter there. The last test joins the
 * parts: a parsed Atom document is read into records, the records are set into nested elements,
 * and the elements are read back through their interfaces. Each test builds its own elements, so
 * no state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/object/ComPtr.h"
#include "sdk/element/AtomMetadataReader.h"
#include "sdk/element/MetadataEventElements.h"
#include "tests/sdk/element/AtomTestSupport.h"
#include "tests/sdk/element/ElementTestSupport.h"

namespace {

using namespace Corvane::SDK;
using elementtest::ExpectStrictChild;
using elementtest::ExpectTextsKeptApart;
using elementtest::ElementClass;
using elementtest::ExpectClassesToldApart;
using elementtest::ExpectListsMakeTheirItems;
using elementtest::New;
using elementtest::NewElement;
using quenna::ComPtr;

// Each row ties a factory to the interface it must answer and the type code it must report. The
// three list classes at the end all answer IDataElementList, so in their rows only the codes 61,
// 64 and 76 differ.
TEST(MetadataEventElements, AnswerTheirInterfaceAndReportTheirTypeCode) {
    const std::vector<ElementClass> classes = {
        {"ClipMetaAccessElement", NewElement<ClipMetaAccessElement>, &IClipMetaAccessElement::Iid, 68},
        {"ClipMetaShootLocationElement", NewElement<ClipMetaShootLocationElement>,
         &IClipMetaShootLocationElement::Iid, 70},
        {"ClipMetaShootElement", NewElement<ClipMetaShootElement>, &IClipMetaShootElement::Iid, 69},
        {"ClipMetaScenarioElement", NewElement<ClipMetaScenarioElement>, &IClipMetaScenarioElement::Iid, 71},
        {"ClipMetaNewsElement", NewElement<ClipMetaNewsElement>, &IClipMetaNewsElement::Iid, 72},
        {"ClipMetaMemoElement", NewElement<ClipMetaMemoElement>, &IClipMetaMemoElement::Iid, 74},
        {"ClipMetaMemoListElement", NewElement<ClipMetaMemoListElement>, &IClipMetaMemoListElement::Iid, 73},
        {"EntryContentClipMetadataElement", NewElement<EntryContentClipMetadataElement>,
         &IEntryContentClipMetadataElement::Iid, 67},
        {"EntryContentExpirationElement", NewElement<EntryContentExpirationElement>,
         &IEntryContentExpirationElement::Iid, 66},
        {"EntryContentElement", NewElement<EntryContentElement>, &IEntryContentElement::Iid, 65},
        {"EntrySummaryStatusElement", NewElement<EntrySummaryStatusElement>, &IEntrySummaryStatusElement::Iid, 30},
        {"EntrySummaryElement", NewElement<EntrySummaryElement>, &IEntrySummaryElement::Iid, 29},
        {"MetadataEntryElement", NewElement<MetadataEntryElement>, &IMetadataEntryElement::Iid, 22},
        {"MetadataFeedElement", NewElement<MetadataFeedElement>, &IMetadataFeedElement::Iid, 63},
        {"EventEntryElement", NewElement<EventEntryElement>, &IEventEntryElement::Iid, 75},
        {"MetadataEntryElementList", NewElement<MetadataEntryElementList>, &IDataElementList::Iid, 61},
        {"MetadataFeedEntryElementList", NewElement<MetadataFeedEntryElementList>, &IDataElementList::Iid, 64},
        {"EventEntryElementList", NewElement<EventEntryElementList>, &IDataElementList::Iid, 76},
    };
    // A metadata entry shares its type code with a shot entry; QueryInterface tells them apart.
    ExpectClassesToldApart(classes, {&IShotEntryElement::Iid, &IMetadataEntryElement::Iid, &IMetadataFeedElement::Iid});
}

// Checks which class of item a list makes, by interface and by type code. The codes repeat those
// of the class table above where the item class is in it: 22 for entries, 63 for feeds and 75 for
// events. Links and contributors are items of classes that the table does not have.
TEST(MetadataEventElements, ListsMakeItemsOfTheirClass) {
    // The four elements stay in named pointers for the whole test, because the lists given to the
    // helper are reached through them. Two lists belong to a feed, one to an entry, and the last
    // two stand alone.
    ComPtr<MetadataFeedElement> feed = New<MetadataFeedElement>();
    ComPtr<MetadataEntryElement> entry = New<MetadataEntryElement>();
    ComPtr<MetadataFeedEntryElementList> feeds = New<MetadataFeedEntryElementList>();
    ComPtr<EventEntryElementList> events = New<EventEntryElementList>();
    // For the feed entries the code 22 is not enough by itself, since a shot entry reports it too.
    // The interface in the same row settles which class the list has made.
    ExpectListsMakeTheirItems({
        {"feed links", feed->GetLinks(), &IEntryLinkElement::Iid, 24},
        {"feed entries", feed->GetEntries(), &IMetadataEntryElement::Iid, 22},
        {"contributors", entry->GetContributors(), &IUserElement::Iid, 26},
        {"metadata feeds", feeds.Get(), &IMetadataFeedElement::Iid, 63},
        {"events", events.Get(), &IEventEntryElement::Iid, 75},
    });
}

// The accessor pairs of one interface go into one call, since a setter that writes into a
// neighbour's member can only show when both members are in the same list. A class with a single
// pair has no neighbour here and is merely checked for that one text.
TEST(MetadataEventElements, TextMembersKeepTheirOwnValues) {
    ComPtr<ClipMetaAccessElement> access = New<ClipMetaAccessElement>();
    using A = IClipMetaAccessElement;
    // The template argument names the interface although the object is of the concrete class. The
    // accessors are thus taken from the interface, which is what a caller of the element holds.
    ExpectTextsKeptApart<A>(*access, {{&A::GetCreator, &A::SetCreator}});

    ComPtr<ClipMetaShootLocationElement> location = New<ClipMetaShootLocationElement>();
    using L = IClipMetaShootLocationElement;
    // Altitude, longitude and latitude are texts here just as the place name is, so a test that
    // expects numbers from them would not fit this interface.
    ExpectTextsKeptApart<L>(*location, {{&L::GetPlaceName, &L::SetPlaceName},
                                        {&L::GetAltitude, &L::SetAltitude},
                                        {&L::GetLongitude, &L::SetLongitude},
                                        {&L::GetLatitude, &L::SetLatitude}});

    ComPtr<ClipMetaShootElement> shoot = New<ClipMetaShootElement>();
    using H = IClipMetaShootElement;
    ExpectTextsKeptApart<H>(*shoot, {{&H::GetShooter, &H::SetShooter}});

    ComPtr<ClipMetaScenarioElement> scenario = New<ClipMetaScenarioElement>();
    using S = IClipMetaScenarioElement;
    // The scene and take numbers are texts too, whatever their names suggest.
    ExpectTextsKeptApart<S>(*scenario, {{&S::GetProgramName, &S::SetProgramName},
                                        {&S::GetSceneNo, &S::SetSceneNo},
                                        {&S::GetTakeNo, &S::SetTakeNo}});

    ComPtr<ClipMetaNewsElement> news = New<ClipMetaNewsElement>();
    using N = IClipMetaNewsElement;
    // The three texts of the news element have nothing in their types to tell them apart, so an
    // exchange of two members would compile and has to be caught at run time.
    ExpectTextsKeptApart<N>(*news, {{&N::GetReporter, &N::SetReporter},
                                    {&N::GetPurpose, &N::SetPurpose},
                                    {&N::GetObject, &N::SetObject}});

    // The memo's text is apart from the element's generic text.
    ComPtr<ClipMetaMemoElement> memo = New<ClipMetaMemoElement>();
    using M = IClipMetaMemoElement;
    ExpectTextsKeptApart<M>(*memo, {{&M::GetMemoText, &M::SetMemoText}});

    ComPtr<EntryContentClipMetadataElement> clip = New<EntryContentClipMetadataElement>();
    using C = IEntryContentClipMetadataElement;
    // The two other plain members of this class, the confirm and immediate flags, are not texts
    // and have a test of their own further down.
    ExpectTextsKeptApart<C>(*clip, {{&C::GetMetaName, &C::SetMetaName}, {&C::GetUserClipName, &C::SetUserClipName}});

    ComPtr<EntryContentExpirationElement> expiration = New<EntryContentExpirationElement>();
    using X = IEntryContentExpirationElement;
    // Hours and deadline are held as texts, not as a number and a date record. They therefore take
    // no part in the date test below.
    ExpectTextsKeptApart<X>(*expiration,
                            {{&X::GetRecordHours, &X::SetRecordHours}, {&X::GetDeadline, &X::SetDeadline}});

    ComPtr<EntrySummaryStatusElement> status = New<EntrySummaryStatusElement>();
    using T = IEntrySummaryStatusElement;
    // The summary element below has an error and a message as well. They are separate members of
    // separate interfaces: a status is a child of a summary, and setting one of its texts is not
    // the way to set the summary's.
    ExpectTextsKeptApart<T>(*status, {{&T::GetProgress, &T::SetProgress},
                                      {&T::GetError, &T::SetError},
                                      {&T::GetMessage, &T::SetMessage}});

    ComPtr<EntrySummaryElement> summary = New<EntrySummaryElement>();
    using U = IEntrySummaryElement;
    ExpectTextsKeptApart<U>(*summary, {{&U::GetPreparing, &U::SetPreparing},
                                       {&U::GetSent, &U::SetSent},
                                       {&U::GetError, &U::SetError},
                                       {&U::GetMessage, &U::SetMessage}});

    ComPtr<MetadataEntryElement> entry = New<MetadataEntryElement>();
    using E = IMetadataEntryElement;
    // Title and id are the only texts given here. The updated and published dates of an entry are
    // covered by the date test, and its children by the child test.
    ExpectTextsKeptApart<E>(*entry, {{&E::GetTitle, &E::SetTitle}, {&E::GetId, &E::SetId}});

    ComPtr<MetadataFeedElement> feed = New<MetadataFeedElement>();
    using F = IMetadataFeedElement;
    ExpectTextsKeptApart<F>(*feed, {{&F::GetTitle, &F::SetTitle}, {&F::GetId, &F::SetId}});

    ComPtr<EventEntryElement> event = New<EventEntryElement>();
    using V = IEventEntryElement;
    // Eleven pairs go into one call because the names are so alike. A program id and a target item
    // program id, or a coverage name and a target item coverage name, are easily exchanged when a
    // member is added, and the compiler accepts it since the types are the same.
    ExpectTextsKeptApart<V>(*event, {{&V::GetProgramId, &V::SetProgramId},
                                     {&V::GetProgramName, &V::SetProgramName},
                                     {&V::GetTargetItemProgramId, &V::SetTargetItemProgramId},
                                     {&V::GetTargetItemProgramName, &V::SetTargetItemProgramName},
                                     {&V::GetCoverageId, &V::SetCoverageId},
                                     {&V::GetCoverageName, &V::SetCoverageName},
                                     {&V::GetTargetItemCoverageId, &V::SetTargetItemCoverageId},
                                     {&V::GetTargetItemCoverageName, &V::SetTargetItemCoverageName},
                                     {&V::GetMedia, &V::SetMedia},
                                     {&V::GetData1, &V::SetData1},
                                     {&V::GetData2, &V::SetData2}});
}

// Each call names the owner's interface first and the child's second, then gives a label and the
// get, create and remove members that belong together. A trio mixed from two children of different
// interfaces would not fit the types, but one mixed from two children of the same interface would.
TEST(MetadataEventElements, EveryChildIsCreatedStrictly) {
    ComPtr<ClipMetaShootElement> shoot = New<ClipMetaShootElement>();
    using H = IClipMetaShootElement;
    ExpectStrictChild<H, IClipMetaShootLocationElement>(
        *shoot, {"location", &H::GetLocation, &H::CreateLocation, &H::RemoveLocation});

    ComPtr<ClipMetaMemoListElement> memos = New<ClipMetaMemoListElement>();
    using M = IClipMetaMemoListElement;
    // Despite its name the memo list element is no IDataElementList: it has one memo, reached
    // without an index, and so it is checked here and not among the lists.
    ExpectStrictChild<M, IClipMetaMemoElement>(*memos, {"memo", &M::GetMemo, &M::CreateMemo, &M::RemoveMemo});

    ComPtr<EntryContentClipMetadataElement> clip = New<EntryContentClipMetadataElement>();
    using C = IEntryContentClipMetadataElement;
    // The five child checks of the clip run on the same object, so each later one works on an
    // element that the earlier ones have already used. That is wanted: creating or removing one
    // child must not disturb the others.
    ExpectStrictChild<C, IClipMetaAccessElement>(*clip, {"access", &C::GetAccess, &C::CreateAccess, &C::RemoveAccess});
    ExpectStrictChild<C, IClipMetaShootElement>(*clip, {"shoot", &C::GetShoot, &C::CreateShoot, &C::RemoveShoot});
    ExpectStrictChild<C, IClipMetaScenarioElement>(
        *clip, {"scenario", &C::GetScenario, &C::CreateScenario, &C::RemoveScenario});
    ExpectStrictChild<C, IClipMetaNewsElement>(*clip, {"news", &C::GetNews, &C::CreateNews, &C::RemoveNews});
    ExpectStrictChild<C, IClipMetaMemoListElement>(
        *clip, {"memo list", &C::GetMemoList, &C::CreateMemoList, &C::RemoveMemoList});

    ComPtr<EntryContentElement> content = New<EntryContentElement>();
    using T = IEntryContentElement;
    ExpectStrictChild<T, IEntryContentExpirationElement>(
        *content, {"expiration", &T::GetExpiration, &T::CreateExpiration, &T::RemoveExpiration});
    // Clip metadata hangs below the content, not directly below the entry. A caller goes from
    // entry to content to clip metadata, and the last test of this suite takes that path.
    ExpectStrictChild<T, IEntryContentClipMetadataElement>(
        *content, {"clip metadata", &T::GetClipMetadata, &T::CreateClipMetadata, &T::RemoveClipMetadata});

    ComPtr<EntrySummaryElement> summary = New<EntrySummaryElement>();
    using S = IEntrySummaryElement;
    ExpectStrictChild<S, IEntrySummaryStatusElement>(
        *summary, {"status", &S::GetStatus, &S::CreateStatus, &S::RemoveStatus});

    ComPtr<MetadataEntryElement> entry = New<MetadataEntryElement>();
    using E = IMetadataEntryElement;
    // Contributors are a list and not a created child. The list is there from the start with a
    // count of 0, so there is no create call to make before adding to it.
    EXPECT_EQ(0, entry->GetContributors()->GetCount());
    ExpectStrictChild<E, IEntryLinkElement>(*entry, {"link", &E::GetLink, &E::CreateLink, &E::RemoveLink});
    // The author of a metadata entry is created strictly, as is the author of a feed below. This
    // is not so everywhere: the authors of user and device entries are lenient, so the two helpers
    // cannot be exchanged freely.
    ExpectStrictChild<E, IUserElement>(*entry, {"author", &E::GetAuthor, &E::CreateAuthor, &E::RemoveAuthor});
    ExpectStrictChild<E, IEntryCategoryElement>(
        *entry, {"category", &E::GetCategory, &E::CreateCategory, &E::RemoveCategory});
    ExpectStrictChild<E, IEntryContentElement>(*entry,
                                               {"content", &E::GetContent, &E::CreateContent, &E::RemoveContent});
    ExpectStrictChild<E, IEntrySummaryElement>(*entry,
                                               {"summary", &E::GetSummary, &E::CreateSummary, &E::RemoveSummary});

    ComPtr<MetadataFeedElement> feed = New<MetadataFeedElement>();
    using F = IMetadataFeedElement;
    ExpectStrictChild<F, IUserElement>(*feed, {"author", &F::GetAuthor, &F::CreateAuthor, &F::RemoveAuthor});
}

// Written as confirm and immediate, the pair goes from false, false to false, true and then to
// true, false. Each flag is thereby seen true while the other is false, which a shared storage
// place could not give.
TEST(MetadataEventElements, FlagsAreIndependent) {
    ComPtr<EntryContentClipMetadataElement> clip = New<EntryContentClipMetadataElement>();
    EXPECT_FALSE(clip->GetConfirm());
    EXPECT_FALSE(clip->GetImmediate());
    ASSERT_EQ(S_OK, clip->SetImmediate(true));
    EXPECT_TRUE(clip->GetImmediate());
    EXPECT_FALSE(clip->GetConfirm());
    ASSERT_EQ(S_OK, clip->SetConfirm(true));
    // Immediate is cleared after confirm was set. If clearing one flag wiped both, the next check
    // of confirm would fail.
    ASSERT_EQ(S_OK, clip->SetImmediate(false));
    EXPECT_TRUE(clip->GetConfirm());
    EXPECT_FALSE(clip->GetImmediate());
}

// Two ways of returning a date are fixed here. An event gives its dates by value, while entries
// and feeds give a pointer to the date they hold. Callers depend on the difference, since a copy
// stays as it was and a lent date changes with the element.
TEST(MetadataEventElements, DatesAreLentOrCopiedAsEachClassHasThem) {
    // The two dates differ in several fields, so a start stored as the end, or a published date
    // stored as the updated one, cannot pass unnoticed.
    const AtomDateTime start{2024, 5, 1, 10, 20, 30, 540};
    const AtomDateTime end{2024, 5, 1, 11, 0, 0, 0};

    ComPtr<EventEntryElement> event = New<EventEntryElement>();
    // A date that was never set equals a value-initialized AtomDateTime. There is no separate way
    // here to ask whether a date has been set.
    EXPECT_EQ(AtomDateTime{}, event->GetStartDate());
    EXPECT_EQ(AtomDateTime{}, event->GetEndDate());
    ASSERT_EQ(S_OK, event->SetStartDate(&start));
    ASSERT_EQ(S_OK, event->SetEndDate(&end));
    EXPECT_EQ(start, event->GetStartDate());
    EXPECT_EQ(end, event->GetEndDate());
    // The setters take the date by pointer, so null is a possible argument. It is answered with
    // E_POINTER and not with S_OK.
    EXPECT_EQ(E_POINTER, event->SetEndDate(nullptr));

    ComPtr<MetadataEntryElement> entry = New<MetadataEntryElement>();
    // The pointer is taken before the date is set and compared again afterwards. Getting the same
    // address back, with the new value behind it, means that the setter writes in place and that a
    // pointer a caller kept goes on showing the current date.
    const AtomDateTime* updated = entry->GetUpdated();
    ASSERT_EQ(S_OK, entry->SetUpdated(&start));
    ASSERT_EQ(S_OK, entry->SetPublished(&end));
    EXPECT_EQ(updated, entry->GetUpdated());
    EXPECT_EQ(start, *updated);
    EXPECT_EQ(end, *entry->GetPublished());

    ComPtr<MetadataFeedElement> feed = New<MetadataFeedElement>();
    // The getter is dereferenced on a fresh feed, so it must give a valid pointer even before a
    // date has been set.
    EXPECT_EQ(AtomDateTime{}, *feed->GetUpdated());
    ASSERT_EQ(S_OK, feed->SetUpdated(&end));
    EXPECT_EQ(end, *feed->GetUpdated());
}

// Feed elements of one list keep apart the entry set into each, with its
// contributors and clip metadata. The web service's own filling of the
// metadata list is tested against the fake cloud (MetadataRequestsTest).
TEST(MetadataEventElements, EachFeedElementKeepsTheEntrySetIntoIt) {
    // The parsed answer needs a name and must outlive the loop, because the feed values and the
    // XML elements used there are reached through its document and are not copied first.
    const atomtest::ParsedAtom answer(atomtest::ReadAtomFixture("metadata_feed.xml"));
    const AtomFeedInfo& feedValues = answer.Document().info;
    ComPtr<MetadataFeedEntryElementList> feeds = New<MetadataFeedEntryElementList>();
    for (const tinyxml2::XMLElement* reference : answer.Document().entries) {
        // The record is declared inside the loop, so each reference is read into an empty one and
        // no entries are carried over from the feed before.
        MetadataFeedInfo info;
        ASSERT_TRUE(ReadMetadataFeedEntry(info, reference));
        ComPtr<IMetadataFeedElement> feed;
        // The new item comes back through an untyped pointer, so the interface id and the type of
        // the smart pointer must agree; the compiler cannot check it. The position -1 stands for
        // no given index.
        ASSERT_EQ(S_OK, feeds->AddNewAs(-1, IMetadataFeedElement::Iid, feed.PutVoid()));
        // Every feed gets the same title, taken from the outer document. The title therefore
        // cannot tell the feeds apart, and the ids of the entries have to.
        ASSERT_EQ(S_OK, feed->SetTitle(feedValues.title.c_str()));
        for (const MetadataEntryInfo& record : info.entries) {
            ComPtr<IMetadataEntryElement> entry;
            ASSERT_EQ(S_OK, feed->GetEntries()->AddNewAs(-1, IMetadataEntryElement::Iid, entry.PutVoid()));
            ASSERT_EQ(S_OK, entry->SetId(record.id.c_str()));
            for (const AtomPersonInfo& person : record.contributors) {
                ComPtr<IUserElement> contributor;
                ASSERT_EQ(S_OK, entry->GetContributors()->AddNewAs(-1, IUserElement::Iid, contributor.PutVoid()));
                ASSERT_EQ(S_OK, contributor->SetName(person.name.c_str()));
            }
            ComPtr<IEntryContentElement> content;
            ComPtr<IEntryContentClipMetadataElement> clip;
            ComPtr<IClipMetaMemoListElement> memos;
            ComPtr<IClipMetaMemoElement> memo;
            // The order of the create calls is fixed by the nesting: each one hands out the object
            // on which the next is called, from content to clip metadata, memo list and memo. The
            // pointers are declared inside the loop, so each entry starts with empty ones.
            ASSERT_EQ(S_OK, entry->CreateContent(content.Put()));
            ASSERT_EQ(S_OK, content->CreateClipMetadata(clip.Put()));
            ASSERT_EQ(S_OK, clip->SetConfirm(record.content.clipMetadata.confirm));
            ASSERT_EQ(S_OK, clip->CreateMemoList(memos.Put()));
            ASSERT_EQ(S_OK, memos->CreateMemo(memo.Put()));
            ASSERT_EQ(S_OK, memo->SetMemoText(record.content.clipMetadata.memo.text.c_str()));
        }
    }

    // This has to stop the test on failure, because the loop below runs to the count of the list
    // and uses the same index on an array of three ids. A fourth feed would read past its end.
    ASSERT_EQ(3, feeds->GetCount());
    const char* const ids[] = {"urn:example:metadata:301", "urn:example:metadata:302", "urn:example:metadata:303"};
    for (int32_t i = 0; i < feeds->GetCount(); ++i) {
        IMetadataFeedElement* feed = nullptr;
        // QueryInterfaceAs hands out a reference that the caller owns. Attach takes it over
        // without adding another, so it is released when the held pointer leaves the loop body,
        // also when an assertion returns early. The raw pointer is valid just as long.
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(feeds->GetItem(i), &feed));
        ComPtr<IMetadataFeedElement> held = ComPtr<IMetadataFeedElement>::Attach(feed);
        EXPECT_STREQ("Metadata of harbour-team", feed->GetTitle());
        // A count of exactly 1 is the point of the test: if the feeds shared their entries, the
        // count would be 3. It also guards the access to item 0 below.
        ASSERT_EQ(1, feed->GetEntries()->GetCount()) << "feed " << i;
        IMetadataEntryElement* entry = nullptr;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(feed->GetEntries()->GetItem(0), &entry));
        ComPtr<IMetadataEntryElement> heldEntry = ComPtr<IMetadataEntryElement>::Attach(entry);
        EXPECT_STREQ(ids[i], entry->GetId());
        if (i == 0) {
            EXPECT_EQ(3, entry->GetContributors()->GetCount());
            // The getters lend their pointers, so nothing is released here. The chain has no null
            // checks because the filling loop created content, clip metadata, memo list and memo
            // for each entry it added.
            IEntryContentClipMetadataElement* clip = entry->GetContent()->GetClipMetadata();
            EXPECT_TRUE(clip->GetConfirm());
            EXPECT_STREQ("second", clip->GetMemoList()->GetMemo()->GetMemoText());  // the last memo wins
        }
    }
}

}  // namespace
