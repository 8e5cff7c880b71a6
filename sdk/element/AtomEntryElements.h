/*
 * Implements the entry interfaces as thin objects: apart from clip content, a method hands its
 * call to a property member, which holds the value and supplies the HRESULT. A chain of templates
 * adds title, id and updated, then author, then published and category, so a concrete entry class
 * adds just what its own interface has besides. Each concrete class gives its type code and owner
 * to the shared base, and passes itself to its child and list properties. Clip content instead has
 * to keep two members in step, and does so in the .cpp.
 */
#pragma once

// The classes of the shot, clip and clip file answers (interfaces in
// AtomEntryInterfaces.h). ShotEntryElement and ShotNumberElement share type
// code 22: callers tell them apart by QueryInterface.

#include <tinyxml2.h>

#include <cstdint>
#include <utility>

#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/ElementProperties.h"

namespace Corvane::SDK {

// One class for both uses of the four attributes: a shot entry holds it as its link and as its
// icon, a clip entry as the items of its link list.
class EntryLinkElement final : public DataElementOf<IEntryLinkElement> {
public:
    explicit EntryLinkElement(IDataElement* owner) : DataElementOf(ElementType::EntryLink, owner) {}

    const char* GetRel() override { return rel_.Get(); }
    HRESULT SetRel(const char* value) override { return rel_.Set(value); }
    const char* GetHref() override { return href_.Get(); }
    HRESULT SetHref(const char* value) override { return href_.Set(value); }
    const char* GetSrc() override { return src_.Get(); }
    HRESULT SetSrc(const char* value) override { return src_.Set(value); }
    const char* GetType() override { return type_.Get(); }
    HRESULT SetType(const char* value) override { return type_.Set(value); }

private:
    TextProperty rel_;
    TextProperty href_;
    TextProperty src_;
    TextProperty type_;
};

using EntryLinkElementList = ElementList<EntryLinkElement, ElementType::EntryLinkList>;

class EntryCategoryElement final : public DataElementOf<IEntryCategoryElement> {
public:
    explicit EntryCategoryElement(IDataElement* owner) : DataElementOf(ElementType::EntryCategory, owner) {}

    const char* GetScheme() override { return scheme_.Get(); }
    HRESULT SetScheme(const char* value) override { return scheme_.Set(value); }
    const char* GetTerm() override { return term_.Get(); }
    HRESULT SetTerm(const char* value) override { return term_.Set(value); }
    const char* GetOptions() override { return options_.Get(); }
    HRESULT SetOptions(const char* value) override { return options_.Set(value); }

private:
    TextProperty scheme_;
    TextProperty term_;
    TextProperty options_;
};

class UserElement final : public DataElementOf<IUserElement> {
public:
    explicit UserElement(IDataElement* owner) : DataElementOf(ElementType::User, owner) {}

    const char* GetName() override { return name_.Get(); }
    HRESULT SetName(const char* value) override { return name_.Set(value); }
    const char* GetUri() override { return uri_.Get(); }
    HRESULT SetUri(const char* value) override { return uri_.Set(value); }

private:
    TextProperty name_;
    TextProperty uri_;
};

using UserElementList = ElementList<UserElement, ElementType::UserList>;

// What Atom entries have in common, written once for every entry class whose
// interface declares it. Members are matched by name, so they serve any slot
// order; a date getter lends or copies as the interface declares it.

// Title, Id and Updated: every entry has them.
template <class EntryInterface>
class AtomEntryHeaderOf : public DataElementOf<EntryInterface> {
    using UpdatedForm = decltype(std::declval<EntryInterface&>().GetUpdated());

public:
    const char* GetTitle() override { return title_.Get(); }
    HRESULT SetTitle(const char* value) override { return title_.Set(value); }
    const char* GetId() override { return id_.Get(); }
    HRESULT SetId(const char* value) override { return id_.Set(value); }
    // The return type must match the interface's or the override would not compile, so it is taken
    // from there. For IShotEntryElement it is const AtomDateTime*, the element's own record, valid
    // no longer than the element; for IClipEntryElement and IFileEntryElement it is AtomDateTime,
    // a copy the caller keeps.
    UpdatedForm GetUpdated() override { return updated_.template Get<UpdatedForm>(); }
    HRESULT SetUpdated(const AtomDateTime* value) override { return updated_.Set(value); }

protected:
    using DataElementOf<EntryInterface>::DataElementOf;

private:
    TextProperty title_;
    TextProperty id_;
    DateProperty<AtomDateTime> updated_;
};

// The header and Author: every entry but a file's. CreateKind is how the
// entry's interface creates Author (and Category).
template <class EntryInterface, ChildCreate CreateKind>
class AtomEntryOf : public AtomEntryHeaderOf<EntryInterface> {
public:
    IUserElement* GetAuthor() override { return author_.Get(); }
    // CreateKind goes along as an argument because this template serves both rules: a shot entry
    // needs an out pointer, while a clip entry accepts null and answers S_FALSE instead of S_OK
    // when the author exists already.
    HRESULT CreateAuthor(IUserElement** out) override { return author_.Create(CreateKind, out); }
    HRESULT RemoveAuthor() override { return author_.Remove(); }

protected:
    using AtomEntryHeaderOf<EntryInterface>::AtomEntryHeaderOf;

private:
    // The pointer is handed over while the derived part of the entry does not exist yet: the
    // property can keep it as the child's owner, but must not call the entry's methods through it
    // during construction.
    ChildProperty<UserElement> author_{this};
};

// Published and Category besides: the entries of shots, clips and metadata.
template <class EntryInterface, ChildCreate CreateKind>
class PublishedAtomEntryOf : public AtomEntryOf<EntryInterface, CreateKind> {
    using PublishedForm = decltype(std::declval<EntryInterface&>().GetPublished());

public:
    // Worked out apart from UpdatedForm, so an interface that lends one date and copies the other
    // would fit too.
    PublishedForm GetPublished() override { return published_.template Get<PublishedForm>(); }
    HRESULT SetPublished(const AtomDateTime* value) override { return published_.Set(value); }
    IEntryCategoryElement* GetCategory() override { return category_.Get(); }
    HRESULT CreateCategory(IEntryCategoryElement** out) override { return category_.Create(CreateKind, out); }
    HRESULT RemoveCategory() override { return category_.Remove(); }

protected:
    using AtomEntryOf<EntryInterface, CreateKind>::AtomEntryOf;

private:
    DateProperty<AtomDateTime> published_;
    ChildProperty<EntryCategoryElement> category_{this};
};

class ClipContentElement final : public DataElementOf<IClipContentElement> {
public:
    explicit ClipContentElement(IDataElement* owner) : DataElementOf(ElementType::ClipContent, owner) {}

    // The lent text changes with the next SetContent or SetParsedContent that gets a non-null xml,
    // even one that fails, so a caller who needs it longer copies it first.
    const char* GetContent() override { return content_.Get(); }
    HRESULT SetContent(const char* xml) override;
    IClipElement* GetClip() override;

    // SetContent(xml) for a reader that holds xml's clip main element parsed
    // already: the tree is read from that element instead of parsing the text
    // again. Results, text and tree are those of SetContent(xml).
    HRESULT SetParsedContent(const char* xml, const tinyxml2::XMLElement& clipMain) noexcept;

private:
    // Text and clip go together: both are emptied first, and after a failure
    // neither is left. readTree makes the tree's root with this element as owner.
    template <class ReadTree>
    HRESULT Replace(const char* xml, ReadTree&& readTree) noexcept;

    TextProperty content_;
    HeldElement clip_;  // the root of the clip tree read from content_
};

// Fills content with what ReadShotEntry or ReadClipEntry read: its text, and
// its tree read from clipMain, the same element parsed, while the document
// still exists. Without clipMain it is content.SetContent(xml). content is
// an element of this library, as every IClipContentElement is.
HRESULT SetParsedClipContent(IClipContentElement& content, const char* xml,
                             const tinyxml2::XMLElement* clipMain) noexcept;

// Strict here governs Author and Category alone. Link, Icon and Content pick the rule by calling
// CreateStrict themselves, so a change of rule has to be made in both places.
class ShotEntryElement final : public PublishedAtomEntryOf<IShotEntryElement, ChildCreate::Strict> {
public:
    // Type code and owner pass through three inherited constructors to DataElementOf. The default
    // member initialisers still run on the way, which is how author_ and category_ get their
    // owner.
    explicit ShotEntryElement(IDataElement* owner) : PublishedAtomEntryOf(ElementType::ShotEntry, owner) {}

    IEntryLinkElement* GetLink() override { return link_.Get(); }
    HRESULT CreateLink(IEntryLinkElement** out) override { return link_.CreateStrict(out); }
    HRESULT RemoveLink() override { return link_.Remove(); }
    IEntryLinkElement* GetIcon() override { return icon_.Get(); }
    HRESULT CreateIcon(IEntryLinkElement** out) override { return icon_.CreateStrict(out); }
    HRESULT RemoveIcon() override { return icon_.Remove(); }
    IClipContentElement* GetContent() override { return content_.Get(); }
    HRESULT CreateContent(IClipContentElement** out) override { return content_.CreateStrict(out); }
    HRESULT RemoveContent() override { return content_.Remove(); }

private:
    ChildProperty<EntryLinkElement> link_{this};
    ChildProperty<EntryLinkElement> icon_{this};
    ChildProperty<ClipContentElement> content_{this};
};

using ShotEntryElementList = ElementList<ShotEntryElement, ElementType::ShotEntryList>;

// Same base as a shot entry but with the lenient rule, and both dates come back by value because
// IClipEntryElement declares them so. Content asks for leniency itself, as the template argument
// does not reach it.
class ClipEntryElement final : public PublishedAtomEntryOf<IClipEntryElement, ChildCreate::Lenient> {
public:
    explicit ClipEntryElement(IDataElement* owner) : PublishedAtomEntryOf(ElementType::ClipEntry, owner) {}

    // Links have no create or remove of their own: a caller works on the list, which is lent and
    // so not the caller's to release.
    IDataElementList* GetLinks() override { return links_.Get(); }
    IClipContentElement* GetContent() override { return content_.Get(); }
    HRESULT CreateContent(IClipContentElement** out) override { return content_.CreateLenient(out); }
    HRESULT RemoveContent() override { return content_.Remove(); }

private:
    ListProperty<EntryLinkElementList> links_{this};
    ChildProperty<ClipContentElement> content_{this};
};

using ClipEntryElementList = ElementList<ClipEntryElement, ElementType::ClipEntryList>;

// Builds on the header template alone, so a file has no author, category or published date. Its
// interface puts the ContentType and ContentSrc pairs on either side of Updated; overriding goes
// by signature, so the split between base and derived class does not disturb that slot order.
class FileEntryElement final : public AtomEntryHeaderOf<IFileEntryElement> {
public:
    explicit FileEntryElement(IDataElement* owner) : AtomEntryHeaderOf(ElementType::FileEntry, owner) {}

    const char* GetContentType() override { return contentType_.Get(); }
    HRESULT SetContentType(const char* value) override { return contentType_.Set(value); }
    const char* GetContentSrc() override { return contentSrc_.Get(); }
    HRESULT SetContentSrc(const char* value) override { return contentSrc_.Set(value); }

private:
    TextProperty contentType_;
    TextProperty contentSrc_;
};

// A file's kind is simply which member holds it: all seven children are FileEntryElement objects
// with the same type code, and nothing here looks at their titles. Whoever fills them picks the
// create that fits the title, so "PROXY" goes to CreateProxy.
class ClipFilesElement final : public DataElementOf<IClipFilesElement> {
public:
    explicit ClipFilesElement(IDataElement* owner) : DataElementOf(ElementType::ClipFiles, owner) {}

    IFileEntryElement* GetJpgIcon() override { return jpgIcon_.Get(); }
    HRESULT CreateJpgIcon(IFileEntryElement** out) override { return jpgIcon_.CreateLenient(out); }
    HRESULT RemoveJpgIcon() override { return jpgIcon_.Remove(); }
    // Same name as in ShotEntryElement but another type: there an icon is a link with attributes,
    // here it is a file entry.
    IFileEntryElement* GetIcon() override { return icon_.Get(); }
    HRESULT CreateIcon(IFileEntryElement** out) override { return icon_.CreateLenient(out); }
    HRESULT RemoveIcon() override { return icon_.Remove(); }
    IFileEntryElement* GetBin() override { return bin_.Get(); }
    HRESULT CreateBin(IFileEntryElement** out) override { return bin_.CreateLenient(out); }
    HRESULT RemoveBin() override { return bin_.Remove(); }
    IFileEntryElement* GetPreview() override { return preview_.Get(); }
    HRESULT CreatePreview(IFileEntryElement** out) override { return preview_.CreateLenient(out); }
    HRESULT RemovePreview() override { return preview_.Remove(); }
    IFileEntryElement* GetProxy() override { return proxy_.Get(); }
    HRESULT CreateProxy(IFileEntryElement** out) override { return proxy_.CreateLenient(out); }
    HRESULT RemoveProxy() override { return proxy_.Remove(); }
    IFileEntryElement* GetClip() override { return clip_.Get(); }
    HRESULT CreateClip(IFileEntryElement** out) override { return clip_.CreateLenient(out); }
    HRESULT RemoveClip() override { return clip_.Remove(); }
    IFileEntryElement* GetVideo() override { return video_.Get(); }
    HRESULT CreateVideo(IFileEntryElement** out) override { return video_.CreateLenient(out); }
    HRESULT RemoveVideo() override { return video_.Remove(); }

private:
    // Each child is created and removed by itself, so filling just the icon and the video leaves
    // the other five as they were.
    ChildProperty<FileEntryElement> jpgIcon_{this};
    ChildProperty<FileEntryElement> icon_{this};
    ChildProperty<FileEntryElement> bin_{this};
    ChildProperty<FileEntryElement> preview_{this};
    ChildProperty<FileEntryElement> proxy_{this};
    ChildProperty<FileEntryElement> clip_{this};
    ChildProperty<FileEntryElement> video_{this};
};

// The three counters are stored independently: setting one leaves the others as they are, and a
// page count has to be worked out by the caller, such as 3 pages for 45 results at 20 per page.
class ShotNumberElement final : public DataElementOf<IShotNumberElement> {
public:
    explicit ShotNumberElement(IDataElement* owner) : DataElementOf(ElementType::ShotNumber, owner) {}

    int32_t GetTotalResults() override { return totalResults_.Get(); }
    HRESULT SetTotalResults(int32_t value) override { return totalResults_.Set(value); }
    int32_t GetStartIndex() override { return startIndex_.Get(); }
    HRESULT SetStartIndex(int32_t value) override { return startIndex_.Set(value); }
    int32_t GetItemsPerPage() override { return itemsPerPage_.Get(); }
    HRESULT SetItemsPerPage(int32_t value) override { return itemsPerPage_.Set(value); }

private:
    Int32Property totalResults_;
    Int32Property startIndex_;
    Int32Property itemsPerPage_;
};

}  // namespace Corvane::SDK
