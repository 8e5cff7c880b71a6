#pragma once

// The Atom fixtures of tests/support/atom/ and readable dates in failure messages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "sdk/element/AtomValues.h"

namespace Corvane::SDK {

inline void PrintTo(const AtomDateTime& value, std::ostream* out) {
    *out << value.year << '-' << value.month << '-' << value.day << ' ' << value.hour << ':' << value.minute << ':'
         << value.second << " offset " << value.offset;
}

}  // namespace Corvane::SDK

namespace atomtest {

inline std::string ReadAtomFixture(const std::string& name) {
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    std::ifstream in(std::string(source != nullptr ? source : ".") + "/tests/support/atom/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace atomtest
