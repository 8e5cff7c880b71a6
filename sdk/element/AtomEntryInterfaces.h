#pragma once

// The elements of the shot list, the clip list and the clip file list of the
// cloud service, and the Atom parts (link, category, person, clip content)
// that other entries reuse. The web service fills them from the records of
// AtomReader.h; the services and the program read them. The operations of
// each interface are in their binary order. Child and list getters lend their
// result; text getters never return null. Child creates hand the child out
// with a reference: a strict create needs an out pointer and answers S_OK
// also for an existing child; a lenient create accepts a null out and answers
// S_FALSE for an existing child.

#include <cstdint>

#include "sdk/element/AtomValues.h"
#include "sdk/element/ClipElementInterfaces.h"
#include "sdk/element/DataElementInterfaces.h"

namespace Corvane::SDK {

// The attributes of an Atom "link" or "icon".
struct IEntryLinkElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{D0DC95A0-C5A0-4147-8687-9A60589F9F59}");

    virtual const char* GetRel() = 0;
    virtual HRESULT SetRel(const char* value) = 0;
    virtual const char* GetHref() = 0;
    virtual HRESULT SetHref(const char* value) = 0;
    virtual const char* GetSrc() = 0;
    virtual HRESULT SetSrc(const char* value) = 0;
    virtual const char* GetType() = 0;
    virtual HRESULT SetType(const char* value) = 0;

protected:
    ~IEntryLinkElement() = default;
};

// The attributes of an Atom "category".
struct IEntryCategoryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{8E362FE6-5379-40D8-890E-89B2065609F8}");

    virtual const char* GetScheme() = 0;
    virtual HRESULT SetScheme(const char* value) = 0;
    virtual const char* GetTerm() = 0;
    virtual HRESULT SetTerm(const char* value) = 0;
    virtual const char* GetOptions() = 0;
    virtual HRESULT SetOptions(const char* value) = 0;

protected:
    ~IEntryCategoryElement() = default;
};

// An Atom person ("author", "contributor").
struct IUserElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{442C6A7A-EA45-4856-9703-482D82F9712F}");

    virtual const char* GetName() = 0;
    virtual HRESULT SetName(const char* value) = 0;
    virtual const char* GetUri() = 0;
    virtual HRESULT SetUri(const char* value) = 0;

protected:
    ~IUserElement() = default;
};

// The clip main element of an entry's "content", as XML text, and the clip
// element tree read from it.
struct IClipContentElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{1FB3E149-DAFF-4B4A-A976-00015113EE00}");

    virtual const char* GetContent() = 0;
    // Reads the text into a new clip tree. E_POINTER for null and E_INVALIDARG
    // for an empty text; a text that does not read gives the reader's result.
    // On any failure both the text and the clip are empty afterwards.
    virtual HRESULT SetContent(const char* xml) = 0;
    // The root of the clip tree, lent; null when there is none.
    virtual IClipElement* GetClip() = 0;

protected:
    ~IClipContentElement() = default;
};

// One shot of the shot list. Title is the shot number as decimal text.
struct IShotEntryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{0E455257-B14B-4BBE-BEE3-C031998385AF}");

    virtual const char* GetTitle() = 0;
    virtual HRESULT SetTitle(const char* value) = 0;
    virtual IEntryLinkElement* GetLink() = 0;
    virtual HRESULT CreateLink(IEntryLinkElement** out) = 0;  // strict
    virtual HRESULT RemoveLink() = 0;
    virtual IEntryLinkElement* GetIcon() = 0;
    virtual HRESULT CreateIcon(IEntryLinkElement** out) = 0;  // strict
    virtual HRESULT RemoveIcon() = 0;
    virtual const char* GetId() = 0;
    virtual HRESULT SetId(const char* value) = 0;
    // The element's own record, all zero when there is no date.
    virtual const AtomDateTime* GetUpdated() = 0;
    virtual HRESULT SetUpdated(const AtomDateTime* value) = 0;
    virtual const AtomDateTime* GetPublished() = 0;
    virtual HRESULT SetPublished(const AtomDateTime* value) = 0;
    virtual IUserElement* GetAuthor() = 0;
    virtual HRESULT CreateAuthor(IUserElement** out) = 0;  // strict
    virtual HRESULT RemoveAuthor() = 0;
    virtual IEntryCategoryElement* GetCategory() = 0;
    virtual HRESULT CreateCategory(IEntryCategoryElement** out) = 0;  // strict
    virtual HRESULT RemoveCategory() = 0;
    virtual IClipContentElement* GetContent() = 0;
    virtual HRESULT CreateContent(IClipContentElement** out) = 0;  // strict
    virtual HRESULT RemoveContent() = 0;

protected:
    ~IShotEntryElement() = default;
};

// One clip of a shot's clip list. Title is the clip number as decimal text;
// Links holds IEntryLinkElement items in document order.
struct IClipEntryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{A3E4F795-FFAE-4894-B295-0A282BA6C730}");

    virtual const char* GetTitle() = 0;
    virtual HRESULT SetTitle(const char* value) = 0;
    virtual IDataElementList* GetLinks() = 0;
    virtual const char* GetId() = 0;
    virtual HRESULT SetId(const char* value) = 0;
    virtual AtomDateTime GetUpdated() = 0;
    virtual HRESULT SetUpdated(const AtomDateTime* value) = 0;
    virtual AtomDateTime GetPublished() = 0;
    virtual HRESULT SetPublished(const AtomDateTime* value) = 0;
    virtual IUserElement* GetAuthor() = 0;
    virtual HRESULT CreateAuthor(IUserElement** out) = 0;  // lenient
    virtual HRESULT RemoveAuthor() = 0;
    virtual IEntryCategoryElement* GetCategory() = 0;
    virtual HRESULT CreateCategory(IEntryCategoryElement** out) = 0;  // lenient
    virtual HRESULT RemoveCategory() = 0;
    virtual IClipContentElement* GetContent() = 0;
    virtual HRESULT CreateContent(IClipContentElement** out) = 0;  // lenient
    virtual HRESULT RemoveContent() = 0;

protected:
    ~IClipEntryElement() = default;
};

// One file of a clip: ContentType and ContentSrc are the media type and the
// address of the file (attributes "type" and "src" of the entry's "content").
struct IFileEntryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{FDE258D9-BE6B-4FCC-B1C1-C8BBF9E33A7B}");

    virtual const char* GetTitle() = 0;
    virtual HRESULT SetTitle(const char* value) = 0;
    virtual const char* GetId() = 0;
    virtual HRESULT SetId(const char* value) = 0;
    virtual const char* GetContentType() = 0;
    virtual HRESULT SetContentType(const char* value) = 0;
    virtual AtomDateTime GetUpdated() = 0;
    virtual HRESULT SetUpdated(const AtomDateTime* value) = 0;
    virtual const char* GetContentSrc() = 0;
    virtual HRESULT SetContentSrc(const char* value) = 0;

protected:
    ~IFileEntryElement() = default;
};

// The files of one clip, one child per kind: the file entries titled
// "JPGICON", "ICON", "BIN", "PREVIEW", "PROXY", "CLIP" and "VIDEO". Every
// create is lenient.
struct IClipFilesElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{99301C7E-3C8E-4789-82CE-3720E3D837ED}");

    virtual IFileEntryElement* GetJpgIcon() = 0;
    virtual HRESULT CreateJpgIcon(IFileEntryElement** out) = 0;
    virtual HRESULT RemoveJpgIcon() = 0;
    virtual IFileEntryElement* GetIcon() = 0;
    virtual HRESULT CreateIcon(IFileEntryElement** out) = 0;
    virtual HRESULT RemoveIcon() = 0;
    virtual IFileEntryElement* GetBin() = 0;
    virtual HRESULT CreateBin(IFileEntryElement** out) = 0;
    virtual HRESULT RemoveBin() = 0;
    virtual IFileEntryElement* GetPreview() = 0;
    virtual HRESULT CreatePreview(IFileEntryElement** out) = 0;
    virtual HRESULT RemovePreview() = 0;
    virtual IFileEntryElement* GetProxy() = 0;
    virtual HRESULT CreateProxy(IFileEntryElement** out) = 0;
    virtual HRESULT RemoveProxy() = 0;
    virtual IFileEntryElement* GetClip() = 0;
    virtual HRESULT CreateClip(IFileEntryElement** out) = 0;
    virtual HRESULT RemoveClip() = 0;
    virtual IFileEntryElement* GetVideo() = 0;
    virtual HRESULT CreateVideo(IFileEntryElement** out) = 0;
    virtual HRESULT RemoveVideo() = 0;

protected:
    ~IClipFilesElement() = default;
};

// The paging counters of a shot feed.
struct IShotNumberElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{30B0B2CA-8282-4FF5-B0EB-D91D4DF8890E}");

    virtual int32_t GetTotalResults() = 0;
    virtual HRESULT SetTotalResults(int32_t value) = 0;
    virtual int32_t GetStartIndex() = 0;
    virtual HRESULT SetStartIndex(int32_t value) = 0;
    virtual int32_t GetItemsPerPage() = 0;
    virtual HRESULT SetItemsPerPage(int32_t value) = 0;

protected:
    ~IShotNumberElement() = default;
};

}  // namespace Corvane::SDK
