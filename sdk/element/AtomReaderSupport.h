#pragma once

// What the Atom readers share (see the reading rules in AtomReader.h): exact
// name matching, an element's text, the guard that turns a failed
// allocation into a false result, and the frame of a block reader.

#include <tinyxml2.h>

#include <cstddef>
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

// Most readers take only an element of their own name with at least one child element.
inline bool IsNamedWithChildren(const tinyxml2::XMLElement* element, const char* name) {
    return element != nullptr && Named(*element, name) && element->FirstChildElement() != nullptr;
}

inline bool IsEntryWithChildren(const tinyxml2::XMLElement* entry) { return IsNamedWithChildren(entry, "entry"); }

// Runs a reader's body; a failed allocation ends it with false.
template <class Body>
bool Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return false;
    }
}

// A child element whose text goes to a text field of Record.
template <class Record>
struct TextChild {
    const char* name;
    std::string Record::*field;
};

// Reads the child into the field of its name; false when no field has it.
template <class Record, size_t Count>
bool ReadTextChild(Record& record, const tinyxml2::XMLElement& child, const TextChild<Record> (&fields)[Count]) {
    for (const TextChild<Record>& text : fields) {
        if (Named(child, text.name)) {
            ReadText(record.*text.field, child);
            return true;
        }
    }
    return false;
}

// The frame of a block reader: clears the record, takes only an element of
// that name with a child element, and hands each child element in turn to
// readChild, whose false fails the block.
template <class Record, class ReadChild>
bool ReadBlock(Record& record, const tinyxml2::XMLElement* element, const char* name, ReadChild&& readChild) noexcept {
    record = Record{};
    if (!IsNamedWithChildren(element, name)) return false;
    return Guarded([&] {
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            if (!readChild(*child)) return false;
        }
        return true;
    });
}

// A block whose children are all texts.
template <class Record, size_t Count>
bool ReadTextBlock(Record& record, const tinyxml2::XMLElement* element, const char* name,
                   const TextChild<Record> (&fields)[Count]) noexcept {
    return ReadBlock(record, element, name, [&](const tinyxml2::XMLElement& child) {
        ReadTextChild(record, child, fields);
        return true;
    });
}

}  // namespace Corvane::SDK::AtomReading
