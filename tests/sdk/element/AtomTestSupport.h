/*
 * Turns fixture files and literal texts into parsed trees for the reader and writer tests.
 * ParsedAtom owns the tree, and the element pointers it gives out are valid only while it lives.
 */
#pragma once

// The Atom fixtures of tests/support/atom/, parsed answers, and readable
// dates in failure messages.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "sdk/element/AtomReader.h"
#include "sdk/element/AtomValues.h"

namespace Corvane::SDK {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AtomDateTime.
inline void PrintTo(const AtomDateTime& value, std::ostream* out) {
    *out << value.year << '-' << value.month << '-' << value.day << ' ' << value.hour << ':' << value.minute << ':'
         << value.second << " offset " << value.offset;
}

}  // namespace Corvane::SDK

namespace atomtest {

inline std::string ReadAtomFixture(const std::string& name) {
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    std::ifstream in(std::string(source != nullptr ? source : ".") + "/tests/support/atom/" + name, std::ios::binary);
    // A file that does not open fails the test without stopping it; the caller then gets an empty
    // string.
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fixture or fragment parsed, with the entries of its feed.
class ParsedAtom {
public:
    explicit ParsedAtom(const std::string& text) {
        EXPECT_EQ(tinyxml2::XML_SUCCESS, document_.Parse(text.c_str())) << text;
        // Runs for fragments too, whose root is no feed; their tests go through Root() instead of
        // Entry().
        Corvane::SDK::ReadAtomFeed(document_, document_.FirstChildElement());
    }
    const tinyxml2::XMLElement* Root() const { return document_.FirstChildElement(); }
    const Corvane::SDK::AtomFeedDocument& Document() const { return document_; }
    const tinyxml2::XMLElement* Entry(size_t index) const { return document_.entries.at(index); }

private:
    Corvane::SDK::AtomFeedDocument document_;
};

}  // namespace atomtest
