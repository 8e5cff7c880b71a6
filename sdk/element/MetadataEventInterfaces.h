#pragma once

// The elements of the metadata answers of the cloud service (metadata presets
// with their processing state, their feed, a member's assigned metadata) and
// of its event list. The web service fills them from the records of
// AtomMetadataReader.h, and reads a metadata or event entry that a caller
// filled for a request. The operations of each interface are in their binary
// order; child and list getters lend their result, text getters never return
// null. Every child create here is strict: it needs an out pointer, and hands
// out the child (new or existing) with a reference and S_OK.

#include <cstdint>

#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/AtomValues.h"
#include "sdk/element/DataElementInterfaces.h"

namespace Corvane::SDK {

// "Access" of a metadata preset's clip metadata.
struct IClipMetaAccessElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{9BBFDDE3-7B43-40B6-881D-3C80554995BE}");

    virtual const char* GetCreator() = 0;
    virtual HRESULT SetCreator(const char* value) = 0;

protected:
    ~IClipMetaAccessElement() = default;
};

// "Location" inside "Shoot".
struct IClipMetaShootLocationElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{76534794-764A-4581-B20E-AA793633B8EA}");

    virtual const char* GetPlaceName() = 0;
    virtual HRESULT SetPlaceName(const char* value) = 0;
    virtual const char* GetAltitude() = 0;
    virtual HRESULT SetAltitude(const char* value) = 0;
    virtual const char* GetLongitude() = 0;
    virtual HRESULT SetLongitude(const char* value) = 0;
    virtual const char* GetLatitude() = 0;
    virtual HRESULT SetLatitude(const char* value) = 0;

protected:
    ~IClipMetaShootLocationElement() = default;
};

// "Shoot".
struct IClipMetaShootElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{CBC90517-1FF4-4C18-8C69-E884DE48603E}");

    virtual const char* GetShooter() = 0;
    virtual HRESULT SetShooter(const char* value) = 0;
    virtual IClipMetaShootLocationElement* GetLocation() = 0;
    virtual HRESULT CreateLocation(IClipMetaShootLocationElement** out) = 0;
    virtual HRESULT RemoveLocation() = 0;

protected:
    ~IClipMetaShootElement() = default;
};

// "Scenario": SceneNo and TakeNo hold the texts of "SceneNo." and "TakeNo.".
struct IClipMetaScenarioElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{5C455027-035D-4CB2-9AA6-CEB32F8B287F}");

    virtual const char* GetProgramName() = 0;
    virtual HRESULT SetProgramName(const char* value) = 0;
    virtual const char* GetSceneNo() = 0;
    virtual HRESULT SetSceneNo(const char* value) = 0;
    virtual const char* GetTakeNo() = 0;
    virtual HRESULT SetTakeNo(const char* value) = 0;

protected:
    ~IClipMetaScenarioElement() = default;
};

// "News".
struct IClipMetaNewsElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{4FF9B15B-699F-48E5-881E-37763EE3C342}");

    virtual const char* GetReporter() = 0;
    virtual HRESULT SetReporter(const char* value) = 0;
    virtual const char* GetPurpose() = 0;
    virtual HRESULT SetPurpose(const char* value) = 0;
    virtual const char* GetObject() = 0;
    virtual HRESULT SetObject(const char* value) = 0;

protected:
    ~IClipMetaNewsElement() = default;
};

// One "Memo". Its "Text" is MemoText, because GetText and SetText are the
// element's generic text of IDataElement.
struct IClipMetaMemoElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{11E4919C-314A-487C-904B-2103D517BDD2}");

    virtual const char* GetMemoText() = 0;
    virtual HRESULT SetMemoText(const char* value) = 0;

protected:
    ~IClipMetaMemoElement() = default;
};

// "MemoList": one memo, the last of the answer.
struct IClipMetaMemoListElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{A686B73D-1333-42E4-B750-9D1F22A95233}");

    virtual IClipMetaMemoElement* GetMemo() = 0;
    virtual HRESULT CreateMemo(IClipMetaMemoElement** out) = 0;
    virtual HRESULT RemoveMemo() = 0;

protected:
    ~IClipMetaMemoListElement() = default;
};

// "ClipMetadata" of a metadata preset; Confirm and Immediate are its
// attributes "confirm" and "immediate".
struct IEntryContentClipMetadataElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{5C449A06-A237-4414-8A37-49F6CF0D831C}");

    virtual bool GetConfirm() = 0;
    virtual HRESULT SetConfirm(bool value) = 0;
    virtual bool GetImmediate() = 0;
    virtual HRESULT SetImmediate(bool value) = 0;
    virtual const char* GetMetaName() = 0;
    virtual HRESULT SetMetaName(const char* value) = 0;
    virtual const char* GetUserClipName() = 0;
    virtual HRESULT SetUserClipName(const char* value) = 0;
    virtual IClipMetaAccessElement* GetAccess() = 0;
    virtual HRESULT CreateAccess(IClipMetaAccessElement** out) = 0;
    virtual HRESULT RemoveAccess() = 0;
    virtual IClipMetaShootElement* GetShoot() = 0;
    virtual HRESULT CreateShoot(IClipMetaShootElement** out) = 0;
    virtual HRESULT RemoveShoot() = 0;
    virtual IClipMetaScenarioElement* GetScenario() = 0;
    virtual HRESULT CreateScenario(IClipMetaScenarioElement** out) = 0;
    virtual HRESULT RemoveScenario() = 0;
    virtual IClipMetaNewsElement* GetNews() = 0;
    virtual HRESULT CreateNews(IClipMetaNewsElement** out) = 0;
    virtual HRESULT RemoveNews() = 0;
    virtual IClipMetaMemoListElement* GetMemoList() = 0;
    virtual HRESULT CreateMemoList(IClipMetaMemoListElement** out) = 0;
    virtual HRESULT RemoveMemoList() = 0;

protected:
    ~IEntryContentClipMetadataElement() = default;
};

// "Expiration" of a metadata preset.
struct IEntryContentExpirationElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{BA5092E4-B53E-44F9-ABBF-4C7EC5D59B3A}");

    virtual const char* GetRecordHours() = 0;
    virtual HRESULT SetRecordHours(const char* value) = 0;
    virtual const char* GetDeadline() = 0;
    virtual HRESULT SetDeadline(const char* value) = 0;

protected:
    ~IEntryContentExpirationElement() = default;
};

// The "content" of a metadata entry.
struct IEntryContentElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{3756F43A-BC94-46FF-B765-A92EC156AF73}");

    virtual IEntryContentExpirationElement* GetExpiration() = 0;
    virtual HRESULT CreateExpiration(IEntryContentExpirationElement** out) = 0;
    virtual HRESULT RemoveExpiration() = 0;
    virtual IEntryContentClipMetadataElement* GetClipMetadata() = 0;
    virtual HRESULT CreateClipMetadata(IEntryContentClipMetadataElement** out) = 0;
    virtual HRESULT RemoveClipMetadata() = 0;

protected:
    ~IEntryContentElement() = default;
};

// "Status" inside a metadata entry's "summary".
struct IEntrySummaryStatusElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{50BF464F-235B-4908-B08A-AED687FDFC3F}");

    virtual const char* GetProgress() = 0;
    virtual HRESULT SetProgress(const char* value) = 0;
    virtual const char* GetError() = 0;
    virtual HRESULT SetError(const char* value) = 0;
    virtual const char* GetMessage() = 0;
    virtual HRESULT SetMessage(const char* value) = 0;

protected:
    ~IEntrySummaryStatusElement() = default;
};

// The "summary" of a metadata entry: its processing state.
struct IEntrySummaryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{6C8BF4BA-2FD7-4DFE-B222-677DB91809AA}");

    virtual IEntrySummaryStatusElement* GetStatus() = 0;
    virtual HRESULT CreateStatus(IEntrySummaryStatusElement** out) = 0;
    virtual HRESULT RemoveStatus() = 0;
    virtual const char* GetPreparing() = 0;
    virtual HRESULT SetPreparing(const char* value) = 0;
    virtual const char* GetSent() = 0;
    virtual HRESULT SetSent(const char* value) = 0;
    virtual const char* GetError() = 0;
    virtual HRESULT SetError(const char* value) = 0;
    virtual const char* GetMessage() = 0;
    virtual HRESULT SetMessage(const char* value) = 0;

protected:
    ~IEntrySummaryElement() = default;
};

// One metadata entry. Contributors holds IUserElement items.
struct IMetadataEntryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{92775932-0E30-4AFC-99EF-08D406A37841}");

    virtual const char* GetTitle() = 0;
    virtual HRESULT SetTitle(const char* value) = 0;
    virtual IEntryLinkElement* GetLink() = 0;
    virtual HRESULT CreateLink(IEntryLinkElement** out) = 0;
    virtual HRESULT RemoveLink() = 0;
    virtual const char* GetId() = 0;
    virtual HRESULT SetId(const char* value) = 0;
    // The element's own records, all zero when there is no date.
    virtual const AtomDateTime* GetUpdated() = 0;
    virtual HRESULT SetUpdated(const AtomDateTime* value) = 0;
    virtual const AtomDateTime* GetPublished() = 0;
    virtual HRESULT SetPublished(const AtomDateTime* value) = 0;
    virtual IUserElement* GetAuthor() = 0;
    virtual HRESULT CreateAuthor(IUserElement** out) = 0;
    virtual HRESULT RemoveAuthor() = 0;
    virtual IDataElementList* GetContributors() = 0;
    virtual IEntryCategoryElement* GetCategory() = 0;
    virtual HRESULT CreateCategory(IEntryCategoryElement** out) = 0;
    virtual HRESULT RemoveCategory() = 0;
    virtual IEntryContentElement* GetContent() = 0;
    virtual HRESULT CreateContent(IEntryContentElement** out) = 0;
    virtual HRESULT RemoveContent() = 0;
    virtual IEntrySummaryElement* GetSummary() = 0;
    virtual HRESULT CreateSummary(IEntrySummaryElement** out) = 0;
    virtual HRESULT RemoveSummary() = 0;

protected:
    ~IMetadataEntryElement() = default;
};

// A metadata feed. Links holds IEntryLinkElement items, Entries
// IMetadataEntryElement items.
struct IMetadataFeedElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{3806B187-D4C1-4019-9EC8-6F3FB315F5BE}");

    virtual const char* GetTitle() = 0;
    virtual HRESULT SetTitle(const char* value) = 0;
    virtual IDataElementList* GetLinks() = 0;
    virtual IUserElement* GetAuthor() = 0;
    virtual HRESULT CreateAuthor(IUserElement** out) = 0;
    virtual HRESULT RemoveAuthor() = 0;
    virtual const AtomDateTime* GetUpdated() = 0;
    virtual HRESULT SetUpdated(const AtomDateTime* value) = 0;
    virtual const char* GetId() = 0;
    virtual HRESULT SetId(const char* value) = 0;
    virtual IDataElementList* GetEntries() = 0;

protected:
    ~IMetadataFeedElement() = default;
};

// One event of the event list, or the event of a set-event request. The
// dates are event dates (FormatEventDateTime), handed out by value.
struct IEventEntryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{BFD3D27F-6E02-406C-8958-BB9570A28B20}");

    virtual const char* GetProgramId() = 0;
    virtual HRESULT SetProgramId(const char* value) = 0;
    virtual const char* GetProgramName() = 0;
    virtual HRESULT SetProgramName(const char* value) = 0;
    virtual const char* GetTargetItemProgramId() = 0;
    virtual HRESULT SetTargetItemProgramId(const char* value) = 0;
    virtual const char* GetTargetItemProgramName() = 0;
    virtual HRESULT SetTargetItemProgramName(const char* value) = 0;
    virtual const char* GetCoverageId() = 0;
    virtual HRESULT SetCoverageId(const char* value) = 0;
    virtual const char* GetCoverageName() = 0;
    virtual HRESULT SetCoverageName(const char* value) = 0;
    virtual const char* GetTargetItemCoverageId() = 0;
    virtual HRESULT SetTargetItemCoverageId(const char* value) = 0;
    virtual const char* GetTargetItemCoverageName() = 0;
    virtual HRESULT SetTargetItemCoverageName(const char* value) = 0;
    virtual AtomDateTime GetStartDate() = 0;
    virtual HRESULT SetStartDate(const AtomDateTime* value) = 0;
    virtual AtomDateTime GetEndDate() = 0;
    virtual HRESULT SetEndDate(const AtomDateTime* value) = 0;
    virtual const char* GetMedia() = 0;
    virtual HRESULT SetMedia(const char* value) = 0;
    virtual const char* GetData1() = 0;
    virtual HRESULT SetData1(const char* value) = 0;
    virtual const char* GetData2() = 0;
    virtual HRESULT SetData2(const char* value) = 0;

protected:
    ~IEventEntryElement() = default;
};

}  // namespace Corvane::SDK
