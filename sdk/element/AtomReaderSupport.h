#pragma once

// What the Atom readers share (see the reading rules in AtomReader.h) on top
// of XmlReading.h: texts and dates of child elements, the children that every
// entry has, the guard that turns a failed allocation into a false result,
// and the frame of a block reader.

#include <tinyxml2.h>

#include <cstddef>
#include <string>

#include "sdk/element/AtomReader.h"
#include "sdk/element/AtomValues.h"
#include "sdk/element/XmlReading.h"

namespace Corvane::SDK::AtomReading {

using namespace XmlReading;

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

// Runs a reader's body; a failed allocation ends it with false.
template <class Body>
bool Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return false;
    }
}

// A child element or attribute whose text goes to a text field of Record.
template <class Record>
struct TextField {
    const char* name;
    std::string Record::*field;
};

// Reads the child into the field of its name; false when no field has it.
template <class Record, size_t Count>
bool ReadTextChild(Record& record, const tinyxml2::XMLElement& child, const TextField<Record> (&fields)[Count]) {
    return ReadNamedChild(child, fields,
                          [&](const TextField<Record>& text, const char* content) { record.*text.field = content; });
}

// Reads each attribute of element into the field of its name.
template <class Record, size_t Count>
void ReadTextAttributes(Record& record, const tinyxml2::XMLElement& element, const TextField<Record> (&fields)[Count]) {
    ReadNamedAttributes(element, fields,
                        [&](const TextField<Record>& text, const char* value) { record.*text.field = value; });
}

// What an entry reader made of one child element.
enum class ChildRead { Read, Rejected, NotShared };

inline ChildRead Outcome(bool read) { return read ? ChildRead::Read : ChildRead::Rejected; }

// The children that every entry record has: "title", "id" and "updated".
// False for any other child.
template <class Record>
bool ReadEntryHeader(Record& record, const tinyxml2::XMLElement& child) {
    if (Named(child, "title")) {
        ReadText(record.title, child);
    } else if (Named(child, "id")) {
        ReadText(record.id, child);
    } else if (Named(child, "updated")) {
        ReadDate(record.updated, child);
    } else {
        return false;
    }
    return true;
}

// The header children and "author", which every entry but a file has.
// NotShared for any other child.
template <class Record>
ChildRead ReadEntryBasics(Record& record, const tinyxml2::XMLElement& child) {
    if (ReadEntryHeader(record, child)) return ChildRead::Read;
    if (Named(child, "author")) return Outcome(ReadAtomPerson(record.author, &child));
    return ChildRead::NotShared;
}

// The frame of a block reader: clears the record, takes only an element of
// that name with a child element, and hands each child element in turn to
// readChild, whose false fails the block.
template <class Record, class ReadChild>
bool ReadBlock(Record& record, const tinyxml2::XMLElement* element, const char* name, ReadChild&& readChild) noexcept {
    record = Record{};
    if (!IsNamedWithChildren(element, name)) return false;
    return Guarded([&] {
        for (const tinyxml2::XMLElement& child : ChildElements(*element)) {
            if (!readChild(child)) return false;
        }
        return true;
    });
}

// A block whose children are all texts.
template <class Record, size_t Count>
bool ReadTextBlock(Record& record, const tinyxml2::XMLElement* element, const char* name,
                   const TextField<Record> (&fields)[Count]) noexcept {
    return ReadBlock(record, element, name, [&](const tinyxml2::XMLElement& child) {
        ReadTextChild(record, child, fields);
        return true;
    });
}

}  // namespace Corvane::SDK::AtomReading
