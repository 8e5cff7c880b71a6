/*
 * Holds the answers of the metadata and event requests as COM-style elements. A feed has a list of
 * entries, an entry has its content and summary, and the content leads down through the clip
 * metadata to leaves that hold plain texts; an event is one flat element. The state sits in
 * property members and the methods pass straight through to them, so the handling of null, long
 * texts and references is that of the property classes. Classes stand leaf first, because a parent
 * names the concrete classes of its children in its property members.
 */
#pragma once

// The classes of the metadata and event answers (interfaces in
// MetadataEventInterfaces.h).

#include <cstdint>

#include "sdk/element/AtomEntryElements.h"
#include "sdk/element/ElementProperties.h"
#include "sdk/element/MetadataEventInterfaces.h"
#include "sdk/element/SharedTextMembers.h"

namespace Corvane::SDK {

// A leaf with one text. As in the other classes here, the constructor gives the base a type code
// and the owner; the base covers the generic IDataElement part, which leaves just the operations
// of the class's own interface to write. The order of the overrides does not matter to callers,
// since the interface fixes the binary order.
class ClipMetaAccessElement final : public DataElementOf<IClipMetaAccessElement> {
public:
    // The owner is the parent element. The constructor is explicit so that an IDataElement pointer
    // never turns into a new element by implicit conversion.
    explicit ClipMetaAccessElement(IDataElement* owner) : DataElementOf(ElementType::ClipMetaAccess, owner) {}

    // Hands out a pointer, not a copy: a caller that needs the text later should copy it before
    // the next SetCreator or before it lets go of the element.
    const char* GetCreator() override { return creator_.Get(); }
    HRESULT SetCreator(const char* value) override { return creator_.Set(value); }

private:
    TextProperty creator_;
};

// Only the place name is written here; altitude, longitude and latitude of the interface come from
// the PositionTextsOf base. The position is kept as text, so nothing in this class parses it or
// checks a range.
class ClipMetaShootLocationElement final : public PositionTextsOf<IClipMetaShootLocationElement> {
public:
    explicit ClipMetaShootLocationElement(IDataElement* owner)
        : PositionTexts(ElementType::ClipMetaShootLocation, owner) {}

    const char* GetPlaceName() override { return placeName_.Get(); }
    HRESULT SetPlaceName(const char* value) override { return placeName_.Set(value); }

private:
    TextProperty placeName_;
};

// A text plus one optional child. The get, create and remove trio for the location is the pattern
// that the other parents below repeat for their children.
class ClipMetaShootElement final : public DataElementOf<IClipMetaShootElement> {
public:
    explicit ClipMetaShootElement(IDataElement* owner) : DataElementOf(ElementType::ClipMetaShoot, owner) {}

    const char* GetShooter() override { return shooter_.Get(); }
    HRESULT SetShooter(const char* value) override { return shooter_.Set(value); }
    // Lends the child without adding a reference, so the caller must not release it, and must not
    // count on it after RemoveLocation unless it took a reference of its own.
    IClipMetaShootLocationElement* GetLocation() override { return location_.Get(); }
    // Asking twice does not make two locations: the second call hands out the existing one. The
    // caller gets a reference with each success and has to release it, unlike the result of
    // GetLocation.
    HRESULT CreateLocation(IClipMetaShootLocationElement** out) override { return location_.CreateStrict(out); }
    HRESULT RemoveLocation() override { return location_.Remove(); }

private:
    TextProperty shooter_;
    // Passes this element as the owner of the child to come. Bases are built before members, so
    // the IDataElement part already exists at this point, but the element as a whole is still
    // under construction.
    ChildProperty<ClipMetaShootLocationElement> location_{this};
};

// Scene and take are texts here, while IClipMetadata has them as int32_t. Code that carries a
// value from one to the other must convert it, for example 12 to "12", and must expect texts that
// are not numbers in the other direction.
class ClipMetaScenarioElement final : public DataElementOf<IClipMetaScenarioElement> {
public:
    explicit ClipMetaScenarioElement(IDataElement* owner) : DataElementOf(ElementType::ClipMetaScenario, owner) {}

    const char* GetProgramName() override { return programName_.Get(); }
    HRESULT SetProgramName(const char* value) override { return programName_.Set(value); }
    const char* GetSceneNo() override { return sceneNo_.Get(); }
    HRESULT SetSceneNo(const char* value) override { return sceneNo_.Set(value); }
    const char* GetTakeNo() override { return takeNo_.Get(); }
    HRESULT SetTakeNo(const char* value) override { return takeNo_.Set(value); }

private:
    TextProperty programName_;
    TextProperty sceneNo_;
    TextProperty takeNo_;
};

// Needs no members of its own: reporter, purpose and object all come from the NewsTextsOf base,
// and the class adds just the type code. A change to those texts belongs in the base and reaches
// its other users too.
class ClipMetaNewsElement final : public NewsTextsOf<IClipMetaNewsElement> {
public:
    explicit ClipMetaNewsElement(IDataElement* owner) : NewsTextsOf(ElementType::ClipMetaNews, owner) {}
};

class ClipMetaMemoElement final : public DataElementOf<IClipMetaMemoElement> {
public:
    explicit ClipMetaMemoElement(IDataElement* owner) : DataElementOf(ElementType::ClipMetaMemo, owner) {}

    const char* GetMemoText() override { return memoText_.Get(); }
    HRESULT SetMemoText(const char* value) override { return memoText_.Set(value); }

private:
    TextProperty memoText_;
};

// Despite the name there is room for one memo, held as a child property and not as an element
// list.
class ClipMetaMemoListElement final : public DataElementOf<IClipMetaMemoListElement> {
public:
    explicit ClipMetaMemoListElement(IDataElement* owner) : DataElementOf(ElementType::ClipMetaMemoList, owner) {}

    IClipMetaMemoElement* GetMemo() override { return memo_.Get(); }
    // Because an existing memo is handed out again, filling the element from two memos "A" and "B"
    // through this call writes both into the same child, and "B" is what remains.
    HRESULT CreateMemo(IClipMetaMemoElement** out) override { return memo_.CreateStrict(out); }
    HRESULT RemoveMemo() override { return memo_.Remove(); }

private:
    ChildProperty<ClipMetaMemoElement> memo_{this};
};

// Joins two flags, two texts and five independent child groups. Creating or removing one group
// leaves the others as they are, so a caller must be ready for any mix of them.
class EntryContentClipMetadataElement final : public DataElementOf<IEntryContentClipMetadataElement> {
public:
    explicit EntryContentClipMetadataElement(IDataElement* owner)
        : DataElementOf(ElementType::EntryContentClipMetadata, owner) {}

    // A bool has no room for "absent", so a caller cannot tell from this result whether the
    // attribute was given or the flag just has its initial value.
    bool GetConfirm() override { return confirm_.Get(); }
    HRESULT SetConfirm(bool value) override { return confirm_.Set(value); }
    bool GetImmediate() override { return immediate_.Get(); }
    HRESULT SetImmediate(bool value) override { return immediate_.Set(value); }
    const char* GetMetaName() override { return metaName_.Get(); }
    HRESULT SetMetaName(const char* value) override { return metaName_.Set(value); }
    const char* GetUserClipName() override { return userClipName_.Get(); }
    HRESULT SetUserClipName(const char* value) override { return userClipName_.Set(value); }
    IClipMetaAccessElement* GetAccess() override { return access_.Get(); }
    HRESULT CreateAccess(IClipMetaAccessElement** out) override { return access_.CreateStrict(out); }
    HRESULT RemoveAccess() override { return access_.Remove(); }
    IClipMetaShootElement* GetShoot() override { return shoot_.Get(); }
    HRESULT CreateShoot(IClipMetaShootElement** out) override { return shoot_.CreateStrict(out); }
    HRESULT RemoveShoot() override { return shoot_.Remove(); }
    IClipMetaScenarioElement* GetScenario() override { return scenario_.Get(); }
    HRESULT CreateScenario(IClipMetaScenarioElement** out) override { return scenario_.CreateStrict(out); }
    HRESULT RemoveScenario() override { return scenario_.Remove(); }
    IClipMetaNewsElement* GetNews() override { return news_.Get(); }
    HRESULT CreateNews(IClipMetaNewsElement** out) override { return news_.CreateStrict(out); }
    HRESULT RemoveNews() override { return news_.Remove(); }
    IClipMetaMemoListElement* GetMemoList() override { return memoList_.Get(); }
    HRESULT CreateMemoList(IClipMetaMemoListElement** out) override { return memoList_.CreateStrict(out); }
    HRESULT RemoveMemoList() override { return memoList_.Remove(); }

private:
    BoolProperty confirm_;
    BoolProperty immediate_;
    TextProperty metaName_;
    TextProperty userClipName_;
    ChildProperty<ClipMetaAccessElement> access_{this};
    ChildProperty<ClipMetaShootElement> shoot_{this};
    ChildProperty<ClipMetaScenarioElement> scenario_{this};
    ChildProperty<ClipMetaNewsElement> news_{this};
    ChildProperty<ClipMetaMemoListElement> memoList_{this};
};

// Both values are plain texts, the deadline too: it is not an AtomDateTime like the dates of the
// entries, so a caller that compares deadlines has to parse them first.
class EntryContentExpirationElement final : public DataElementOf<IEntryContentExpirationElement> {
public:
    explicit EntryContentExpirationElement(IDataElement* owner)
        : DataElementOf(ElementType::EntryContentExpiration, owner) {}

    const char* GetRecordHours() override { return recordHours_.Get(); }
    HRESULT SetRecordHours(const char* value) override { return recordHours_.Set(value); }
    const char* GetDeadline() override { return deadline_.Get(); }
    HRESULT SetDeadline(const char* value) override { return deadline_.Set(value); }

private:
    TextProperty recordHours_;
    TextProperty deadline_;
};

// Only groups its two children and has no text property of its own. They are separate, so an entry
// may carry an expiration without clip metadata, or the reverse.
class EntryContentElement final : public DataElementOf<IEntryContentElement> {
public:
    explicit EntryContentElement(IDataElement* owner) : DataElementOf(ElementType::EntryContent, owner) {}

    IEntryContentExpirationElement* GetExpiration() override { return expiration_.Get(); }
    HRESULT CreateExpiration(IEntryContentExpirationElement** out) override { return expiration_.CreateStrict(out); }
    HRESULT RemoveExpiration() override { return expiration_.Remove(); }
    IEntryContentClipMetadataElement* GetClipMetadata() override { return clipMetadata_.Get(); }
    HRESULT CreateClipMetadata(IEntryContentClipMetadataElement** out) override {
        return clipMetadata_.CreateStrict(out);
    }
    HRESULT RemoveClipMetadata() override { return clipMetadata_.Remove(); }

private:
    ChildProperty<EntryContentExpirationElement> expiration_{this};
    ChildProperty<EntryContentClipMetadataElement> clipMetadata_{this};
};

// Progress, error and message are kept as texts and are not checked against each other; setting an
// error does not change the progress.
class EntrySummaryStatusElement final : public DataElementOf<IEntrySummaryStatusElement> {
public:
    explicit EntrySummaryStatusElement(IDataElement* owner) : DataElementOf(ElementType::EntrySummaryStatus, owner) {}

    const char* GetProgress() override { return progress_.Get(); }
    HRESULT SetProgress(const char* value) override { return progress_.Set(value); }
    const char* GetError() override { return error_.Get(); }
    HRESULT SetError(const char* value) override { return error_.Set(value); }
    const char* GetMessage() override { return message_.Get(); }
    HRESULT SetMessage(const char* value) override { return message_.Set(value); }

private:
    TextProperty progress_;
    TextProperty error_;
    TextProperty message_;
};

// Error and message exist on two levels, here and in the status child, in separate properties.
// Setting one does not update the other, so a caller must choose the level it means.
class EntrySummaryElement final : public DataElementOf<IEntrySummaryElement> {
public:
    explicit EntrySummaryElement(IDataElement* owner) : DataElementOf(ElementType::EntrySummary, owner) {}

    IEntrySummaryStatusElement* GetStatus() override { return status_.Get(); }
    HRESULT CreateStatus(IEntrySummaryStatusElement** out) override { return status_.CreateStrict(out); }
    HRESULT RemoveStatus() override { return status_.Remove(); }
    const char* GetPreparing() override { return preparing_.Get(); }
    HRESULT SetPreparing(const char* value) override { return preparing_.Set(value); }
    const char* GetSent() override { return sent_.Get(); }
    HRESULT SetSent(const char* value) override { return sent_.Set(value); }
    const char* GetError() override { return error_.Get(); }
    HRESULT SetError(const char* value) override { return error_.Set(value); }
    // GetMessage is also a macro of windows.h. This header and the interface header must see the
    // same state of that macro, or the names differ and the override no longer compiles.
    const char* GetMessage() override { return message_.Get(); }
    HRESULT SetMessage(const char* value) override { return message_.Set(value); }

private:
    ChildProperty<EntrySummaryStatusElement> status_{this};
    TextProperty preparing_;
    TextProperty sent_;
    TextProperty error_;
    TextProperty message_;
};

// Title, id, updated, published, author and category come from the base. ChildCreate::Strict gives
// the base's author and category the same create rule as the CreateStrict calls below. The type
// code is 22, which ShotEntry and ShotNumber share, so use QueryInterface to recognise a metadata
// entry.
class MetadataEntryElement final : public PublishedAtomEntryOf<IMetadataEntryElement, ChildCreate::Strict> {
public:
    explicit MetadataEntryElement(IDataElement* owner) : PublishedAtomEntryOf(ElementType::MetadataEntry, owner) {}

    IEntryLinkElement* GetLink() override { return link_.Get(); }
    HRESULT CreateLink(IEntryLinkElement** out) override { return link_.CreateStrict(out); }
    HRESULT RemoveLink() override { return link_.Remove(); }
    // The list has no create or remove call in the interface; callers work on its items through
    // the lent list.
    IDataElementList* GetContributors() override { return contributors_.Get(); }
    IEntryContentElement* GetContent() override { return content_.Get(); }
    HRESULT CreateContent(IEntryContentElement** out) override { return content_.CreateStrict(out); }
    HRESULT RemoveContent() override { return content_.Remove(); }
    IEntrySummaryElement* GetSummary() override { return summary_.Get(); }
    HRESULT CreateSummary(IEntrySummaryElement** out) override { return summary_.CreateStrict(out); }
    HRESULT RemoveSummary() override { return summary_.Remove(); }

private:
    ChildProperty<EntryLinkElement> link_{this};
    ListProperty<UserElementList> contributors_{this};
    ChildProperty<EntryContentElement> content_{this};
    ChildProperty<EntrySummaryElement> summary_{this};
};

using MetadataEntryElementList = ElementList<MetadataEntryElement, ElementType::MetadataEntryList>;

// Takes title, author, updated and id from the base and adds two lists. Unlike an entry, which has
// one link child, a feed keeps a list of links. MetadataFeedEntryElementList below is a list of
// whole feeds; the entries of one feed are in a MetadataEntryElementList.
class MetadataFeedElement final : public AtomEntryOf<IMetadataFeedElement, ChildCreate::Strict> {
public:
    explicit MetadataFeedElement(IDataElement* owner) : AtomEntryOf(ElementType::MetadataFeed, owner) {}

    IDataElementList* GetLinks() override { return links_.Get(); }
    IDataElementList* GetEntries() override { return entries_.Get(); }

private:
    ListProperty<EntryLinkElementList> links_{this};
    ListProperty<MetadataEntryElementList> entries_{this};
};

using MetadataFeedEntryElementList = ElementList<MetadataFeedElement, ElementType::MetadataFeedEntryList>;

// Flat, with no children, so there is nothing to create or release below it. Program and coverage
// each appear twice, once for the event and once for the target item, in separate properties;
// nothing here copies one to the other or keeps an id in step with its name.
class EventEntryElement final : public DataElementOf<IEventEntryElement> {
public:
    explicit EventEntryElement(IDataElement* owner) : DataElementOf(ElementType::EventEntry, owner) {}

    const char* GetProgramId() override { return programId_.Get(); }
    HRESULT SetProgramId(const char* value) override { return programId_.Set(value); }
    const char* GetProgramName() override { return programName_.Get(); }
    HRESULT SetProgramName(const char* value) override { return programName_.Set(value); }
    const char* GetTargetItemProgramId() override { return targetItemProgramId_.Get(); }
    HRESULT SetTargetItemProgramId(const char* value) override { return targetItemProgramId_.Set(value); }
    const char* GetTargetItemProgramName() override { return targetItemProgramName_.Get(); }
    HRESULT SetTargetItemProgramName(const char* value) override { return targetItemProgramName_.Set(value); }
    const char* GetCoverageId() override { return coverageId_.Get(); }
    HRESULT SetCoverageId(const char* value) override { return coverageId_.Set(value); }
    const char* GetCoverageName() override { return coverageName_.Get(); }
    HRESULT SetCoverageName(const char* value) override { return coverageName_.Set(value); }
    const char* GetTargetItemCoverageId() override { return targetItemCoverageId_.Get(); }
    HRESULT SetTargetItemCoverageId(const char* value) override { return targetItemCoverageId_.Set(value); }
    const char* GetTargetItemCoverageName() override { return targetItemCoverageName_.Get(); }
    HRESULT SetTargetItemCoverageName(const char* value) override { return targetItemCoverageName_.Set(value); }
    // Returns a copy, so a later SetStartDate does not change a date already fetched. The metadata
    // entry differs: its date getters return a pointer to the element's own record.
    AtomDateTime GetStartDate() override { return startDate_.GetCopy(); }
    // Takes a pointer although the getter returns a value, so to copy a date between events, store
    // the getter's result in a local variable and pass the address of that.
    HRESULT SetStartDate(const AtomDateTime* value) override { return startDate_.Set(value); }
    AtomDateTime GetEndDate() override { return endDate_.GetCopy(); }
    HRESULT SetEndDate(const AtomDateTime* value) override { return endDate_.Set(value); }
    const char* GetMedia() override { return media_.Get(); }
    HRESULT SetMedia(const char* value) override { return media_.Set(value); }
    const char* GetData1() override { return data1_.Get(); }
    HRESULT SetData1(const char* value) override { return data1_.Set(value); }
    const char* GetData2() override { return data2_.Get(); }
    HRESULT SetData2(const char* value) override { return data2_.Set(value); }

private:
    TextProperty programId_;
    TextProperty programName_;
    TextProperty targetItemProgramId_;
    TextProperty targetItemProgramName_;
    TextProperty coverageId_;
    TextProperty coverageName_;
    TextProperty targetItemCoverageId_;
    TextProperty targetItemCoverageName_;
    DateProperty<AtomDateTime> startDate_;
    DateProperty<AtomDateTime> endDate_;
    TextProperty media_;
    TextProperty data1_;
    TextProperty data2_;
};

using EventEntryElementList = ElementList<EventEntryElement, ElementType::EventEntryList>;

}  // namespace Corvane::SDK
