#pragma once

// Reading the service's Atom answers (RFC 4287) into plain records. A feed is
// parsed into an AtomFeedDocument, ReadAtomFeed collects its feed values and
// its entries, and an entry reader fills one record per entry; the web
// service copies each record into element objects. The member and camcorder
// readers are in AtomUserReader.h, the metadata and event readers in
// AtomMetadataReader.h, the writers of request entries in AtomWriter.h.
//
// Reading rules, shared by every reader:
// - Names are compared exactly, case and prefix included ("opensearch:totalResults");
//   namespaces are not resolved.
// - Child elements are visited in document order; unknown names are skipped.
// - The text of an element is the value of its first child node; an element
//   with no child leaves its field empty.
// - A field that occurs several times keeps the last occurrence; list fields append.
// - Dates are read with ParseAtomDateTime ("T", zone required); a date that
//   does not parse leaves the field all zero and does not fail the entry.
// - Every reader clears its record first. A false result leaves what was read
//   before the failure. Readers never log and never throw: a failed
//   allocation gives false.

#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/element/AtomValues.h"

namespace Corvane::SDK {

struct AtomPersonInfo {  // "author" or "contributor"
    std::string name;
    std::string uri;
};

struct AtomLinkInfo {  // the attributes of a "link" or "icon"
    std::string rel;
    std::string href;
    std::string src;
    std::string type;
};

struct AtomCategoryInfo {  // the attributes of a "category"
    std::string scheme;
    std::string term;
    std::string options;
};

struct AtomFeedLink {
    std::string rel;
    std::string href;
};

struct AtomFeedInfo {
    std::string title;
    std::vector<AtomFeedLink> links;
    AtomPersonInfo author;
    AtomDateTime updated;
    std::string id;
};

// A parsed answer and the feed values that ReadAtomFeed collects from it. The
// entries point into the document and live as long as it, until it is parsed again.
class AtomFeedDocument : public tinyxml2::XMLDocument {
public:
    AtomFeedInfo info;
    std::vector<const tinyxml2::XMLElement*> entries;
    int32_t totalResults = 0;
    int32_t startIndex = 0;
    int32_t itemsPerPage = 0;
};

// One shot of the shot feed. A shot has one link: a later "link" replaces it.
struct ShotEntryInfo {
    std::string title;
    AtomLinkInfo link;
    AtomLinkInfo icon;
    std::string id;
    AtomDateTime updated;
    AtomDateTime published;
    AtomPersonInfo author;
    AtomCategoryInfo category;
    std::string content;  // the clip main element inside "content", as indented XML text
    // The same element, parsed: it points into the document and lives as long as it.
    const tinyxml2::XMLElement* clipMain = nullptr;
};

// One clip of a shot's clip feed: every "link" is kept, in document order.
struct ClipEntryInfo {
    std::string title;
    std::vector<AtomLinkInfo> links;
    std::string id;
    AtomDateTime updated;
    AtomDateTime published;
    AtomPersonInfo author;
    AtomCategoryInfo category;
    std::string content;
    const tinyxml2::XMLElement* clipMain = nullptr;  // as in ShotEntryInfo
};

// One file of a clip's file feed; the title names the kind of file.
struct ClipFileInfo {
    std::string title;
    std::string id;
    std::string contentType;  // attribute "type" of "content"
    AtomDateTime updated;
    std::string contentSrc;  // attribute "src" of "content"
};

// Fills the document's feed values and entry list from the children of root.
// The caller parses the answer first and passes the document's first element;
// after a failed parse it passes null, which leaves an empty page (no entries,
// no links, counters 0). A counter that is not a number or does not fit 32
// bits reads as 0. True unless memory ran out.
bool ReadAtomFeed(AtomFeedDocument& document, const tinyxml2::XMLElement* root);
// The href of the first link whose rel is exactly "next"; "" when there is none.
std::string GetNextLinkHref(const AtomFeedInfo& info);

// The text of the element: the value of its first child node; "" for a null
// element or one without children.
std::string GetFirstChildText(const tinyxml2::XMLElement* element);

// The element readers below give false for a null element.

// The "name" and "uri" children of an "author" or "contributor".
bool ReadAtomPerson(AtomPersonInfo& person, const tinyxml2::XMLElement* element);
// The attributes of any element (a "link" or an "icon").
bool ReadEntryLink(AtomLinkInfo& link, const tinyxml2::XMLElement* element);
// False when the element is not a "category".
bool ReadCategory(AtomCategoryInfo& category, const tinyxml2::XMLElement* element);
// The first "ClipMain" child of a "content" element, else its first
// "ZedraMain", printed as indented XML with its own tags. False, with content
// unchanged, for another element or one with neither child.
bool ReadClipContent(std::string& content, const tinyxml2::XMLElement* element);

// False when the element is not an "entry" or has no child element, or when
// its link, icon, author, category or content cannot be read (a content
// without a clip main element rejects the entry). The content comes both as
// text and as the parsed element; SetParsedClipContent (AtomEntryElements.h)
// hands both to a content element.
bool ReadShotEntry(ShotEntryInfo& record, const tinyxml2::XMLElement* entry);
bool ReadClipEntry(ClipEntryInfo& record, const tinyxml2::XMLElement* entry);
// False when the element is not an "entry" or has no child element.
bool ReadClipFileEntry(ClipFileInfo& record, const tinyxml2::XMLElement* entry);

}  // namespace Corvane::SDK
