/*
 * Pins down the convention by which texts cross an interface: the caller passes a buffer, its
 * length and an optional out length. WriteText is the side that fills the buffer, and its table
 * covers size queries, exact fits and short buffers. ReadText is the side that calls such a
 * function and collects the result in a std::string, so most of its tests put a lambda around
 * WriteText between the two.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/object/TextBuffer.h"

namespace {

TEST(WriteText, FollowsTheBufferConvention) {
    const std::string text = "hello";
    // The length leaves out the terminating null: a length of 5 is enough for "hello", though 6
    // bytes are written, while a length of 4 is refused.
    const int32_t size = 5;
    const struct {
        const char* name;
        bool giveBuffer;
        int32_t length;
        bool giveOutLength;
        HRESULT expected;
        bool written;
    } cases[] = {
        {"null buffer, null out length", false, 0, false, E_POINTER, false},
        {"null buffer reports the size", false, 0, true, S_OK, false},
        {"length equal to size", true, size, true, S_OK, true},
        {"length one below size", true, size - 1, true, E_OUTOFMEMORY, false},
        {"larger buffer, no out length", true, 64, false, S_OK, true},
    };
    for (const auto& c : cases) {
        char buffer[64];
        // The filler shows which bytes were touched, since '#' does not occur in the text.
        std::memset(buffer, '#', sizeof buffer);
        int32_t outLength = -1;
        const HRESULT result =
            quenna::WriteText(text, c.giveBuffer ? buffer : nullptr, c.length, c.giveOutLength ? &outLength : nullptr);
        EXPECT_EQ(c.expected, result) << c.name;
        if (c.written) {
            EXPECT_STREQ("hello", buffer) << c.name;
            // With size 5, indexes 0 to 4 hold the text and index 5 the terminator, so index 6 is
            // the first byte that must still be filler.
            EXPECT_EQ('#', buffer[size + 1]) << c.name << ": exactly size + 1 bytes";
        } else {
            EXPECT_EQ('#', buffer[0]) << c.name << ": nothing written";
        }
        if (c.giveOutLength && SUCCEEDED(result)) {
            EXPECT_EQ(size, outLength) << c.name;
        }
        if (c.expected == E_OUTOFMEMORY) {
            // A refused write leaves the out length alone, so a caller cannot learn the needed
            // size from the failed call and has to query again with a null buffer.
            EXPECT_EQ(-1, outLength) << c.name;
        }
    }
}

TEST(ReadText, ReadsWholeTextsOfAnySize) {
    for (const std::string& source : {std::string(), std::string("x"), std::string(100000, 'y')}) {
        std::string read = "stale";
        const HRESULT result = quenna::ReadText(
            [&](char* buffer, int32_t length, int32_t* outLength) {
                return quenna::WriteText(source, buffer, length, outLength);
            },
            read);
        EXPECT_EQ(S_OK, result);
        EXPECT_EQ(source, read);
    }
}

TEST(ReadText, PassesAFailureOnAndLeavesTheTextEmpty) {
    // Old content shows that ReadText clears its target even when the first call already fails.
    std::string read = "stale";
    EXPECT_EQ(E_FAIL, quenna::ReadText([](char*, int32_t, int32_t*) { return E_FAIL; }, read));
    EXPECT_TRUE(read.empty());
}

TEST(ReadText, AsksAgainWhenTheTextGrewBetweenTheCalls) {
    std::string source = "abc";
    std::string read;
    const HRESULT result = quenna::ReadText(
        [&](char* buffer, int32_t length, int32_t* outLength) {
            const HRESULT written = quenna::WriteText(source, buffer, length, outLength);
            // A size query answers 3, but the text then has 6 characters, so a buffer for 3 gets
            // E_OUTOFMEMORY. ReadText has to take that as a reason to ask for the size again, not
            // as a final failure. Later calls assign the same text, so the size settles at 6.
            source = "abcdef";  // grows once, after the first size query
            return written;
        },
        read);
    EXPECT_EQ(S_OK, result);
    EXPECT_EQ("abcdef", read);
}

}  // namespace
