#pragma once

// Writing the Atom entries that the member and event requests send. Each
// writer empties the caller's document and builds the entry in it: the
// declaration, then an "entry" in the Atom namespace. Texts are written as
// given; tinyxml2 escapes what XML reserves when the document is printed. A
// writer that fails leaves a partial document, which the caller discards.
// Writers never throw: a failed allocation gives false.

#include <tinyxml2.h>

#include <string>

#include "sdk/element/AtomMetadataReader.h"
#include "sdk/element/AtomReader.h"
#include "sdk/element/AtomUserReader.h"

namespace Corvane::SDK {

constexpr const char* AtomNamespace = "http://www.w3.org/2005/Atom";

// The member document. False for an empty title, id or fn, an updated date
// outside year 1-, month 1-12, day 1-31, hour 0-23, minute and second 0-59,
// and a note that would not read back (see WriteUserVCard).
bool WriteUserEntry(const UserEntryInfo& info, tinyxml2::XMLDocument& document);
// Fills a member's "content" with the hCard; org is not written. Roles are
// joined with "," (empty tokens skipped), notes as key=value joined with
// ";". False for a null content, an empty fn, and a note whose key is blank
// or holds "=" or ";", or whose value holds ";": the service would read it
// back cut.
bool WriteUserVCard(const UserVCardInfo& vcard, tinyxml2::XMLElement* content);
// Appends "author" with "name" and "uri", each only when not empty. False
// only for a null parent.
bool WriteAtomAuthor(const AtomPersonInfo& person, tinyxml2::XMLElement* parent);
// The event document: each text field only when not empty, both dates
// always, as direct children of "entry".
bool WriteEventEntry(const EventEntryInfo& info, tinyxml2::XMLDocument& document);

// Empties the document and gives it the declaration and the root "entry" in
// the Atom namespace, which it returns. Throws std::bad_alloc when memory runs out.
tinyxml2::XMLElement& StartEntryDocument(tinyxml2::XMLDocument& document);

// The document as a request body: tinyxml2's compact print, declaration
// first, no indentation and no line breaks. Throws std::bad_alloc when
// memory runs out.
std::string PrintCompact(const tinyxml2::XMLDocument& document);

}  // namespace Corvane::SDK
