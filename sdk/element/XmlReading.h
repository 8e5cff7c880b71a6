#pragma once

// Reading a parsed XML document, as the Atom readers and the clip serializer
// do: names compared exactly (case and prefix included, namespaces not
// resolved), the content of an element, walks over child elements and
// attributes, and tables that map the names of children or attributes to
// what is read from them.

#include <tinyxml2.h>

#include <cstddef>
#include <cstring>

namespace Corvane::SDK::XmlReading {

inline bool Named(const tinyxml2::XMLElement& element, const char* name) {
    return std::strcmp(element.Name(), name) == 0;
}
inline bool Named(const tinyxml2::XMLAttribute& attribute, const char* name) {
    return std::strcmp(attribute.Name(), name) == 0;
}

// The value of the element's first child node (its text, for ordinary
// content), or null when it has none.
inline const char* ContentOf(const tinyxml2::XMLElement& element) {
    const tinyxml2::XMLNode* first = element.FirstChild();
    return first != nullptr ? first->Value() : nullptr;
}

// The nodes from first on, each followed by Step::Next(node):
//   for (const tinyxml2::XMLElement& child : ChildElements(element)) ...
template <class Node, class Step>
class NodeRange {
public:
    class Iterator {
    public:
        explicit Iterator(const Node* node) : node_(node) {}
        const Node& operator*() const { return *node_; }
        Iterator& operator++() {
            node_ = Step::Next(*node_);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return node_ != other.node_; }

    private:
        const Node* node_;
    };

    explicit NodeRange(const Node* first) : first_(first) {}
    Iterator begin() const { return Iterator(first_); }
    Iterator end() const { return Iterator(nullptr); }

private:
    const Node* first_;
};

struct NextSiblingElement {
    static const tinyxml2::XMLElement* Next(const tinyxml2::XMLElement& element) {
        return element.NextSiblingElement();
    }
};
struct NextAttribute {
    static const tinyxml2::XMLAttribute* Next(const tinyxml2::XMLAttribute& attribute) { return attribute.Next(); }
};

// The child elements of parent in document order; text, comments and the like are passed over.
inline NodeRange<tinyxml2::XMLElement, NextSiblingElement> ChildElements(const tinyxml2::XMLElement& parent) {
    return NodeRange<tinyxml2::XMLElement, NextSiblingElement>(parent.FirstChildElement());
}

// The attributes of element in document order.
inline NodeRange<tinyxml2::XMLAttribute, NextAttribute> Attributes(const tinyxml2::XMLElement& element) {
    return NodeRange<tinyxml2::XMLAttribute, NextAttribute>(element.FirstAttribute());
}

// The first row of a table whose `name` is name, or null. A row is any record
// with a `const char* name`, together with what the reader needs to store
// the value (a field, a setter).
template <class Row, size_t Count>
const Row* RowNamed(const Row (&rows)[Count], const char* name) {
    for (const Row& row : rows) {
        if (std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

// When a row is named like child, hands it and the child's content to
// store(row, content); a child without content leaves the value as it was.
// False when no row has the child's name.
template <class Row, size_t Count, class Store>
bool ReadNamedChild(const tinyxml2::XMLElement& child, const Row (&rows)[Count], Store&& store) {
    const Row* row = RowNamed(rows, child.Name());
    if (row == nullptr) return false;
    if (const char* content = ContentOf(child)) store(*row, content);
    return true;
}

// Hands each attribute of element that a row names to store(row, value), in
// document order.
template <class Row, size_t Count, class Store>
void ReadNamedAttributes(const tinyxml2::XMLElement& element, const Row (&rows)[Count], Store&& store) {
    for (const tinyxml2::XMLAttribute& attribute : Attributes(element)) {
        if (const Row* row = RowNamed(rows, attribute.Name())) store(*row, attribute.Value());
    }
}

}  // namespace Corvane::SDK::XmlReading
