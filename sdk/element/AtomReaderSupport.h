#pragma once

// What the Atom readers share (see the reading rules in AtomReader.h): exact
// name matching, an element's text, and the guard that turns a failed
// allocation into a false result.

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "sdk/element/AtomValues.h"

namespace Corvane::SDK::AtomReading {

inline bool Named(const tinyxml2::XMLElement& element, const char* name) {
    return std::strcmp(element.Name(), name) == 0;
}
inline bool Named(const tinyxml2::XMLAttribute& attribute, const char* name) {
    return std::strcmp(attribute.Name(), name) == 0;
}

// The value of the element's first child node, or null when it has none.
inline const char* ContentOf(const tinyxml2::XMLElement& element) {
    const tinyxml2::XMLNode* first = element.FirstChild();
    return first != nullptr ? first->Value() : nullptr;
}

// An element without content leaves the field as it was.
inline void ReadText(std::string& field, const tinyxml2::XMLElement& element) {
    if (const char* content = ContentOf(element)) field = content;
}

// An Atom date ("T", zone required); a date that does not read is all zero.
inline void ReadDate(AtomDateTime& field, const tinyxml2::XMLElement& element) {
    if (const char* content = ContentOf(element)) ParseAtomDateTime(content, field, "T", true);
}

// Entry readers take only an "entry" with at least one child element.
inline bool IsEntryWithChildren(const tinyxml2::XMLElement* entry) {
    return entry != nullptr && Named(*entry, "entry") && entry->FirstChildElement() != nullptr;
}

// Runs a reader's body; a failed allocation ends it with false.
template <class Body>
bool Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return false;
    }
}

}  // namespace Corvane::SDK::AtomReading
