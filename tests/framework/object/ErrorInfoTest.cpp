/*
 * Checks the error object that carries a source and a description, made through the library's
 * creation function by class id. The two readers wrap the buffer-and-length getters, so most
 * checks can compare whole strings; the last test calls the getter directly to pin down its size
 * rule.
 */
#include <gtest/gtest.h>

#include "framework/Quenna.h"
#include "framework/object/ComPtr.h"
#include "framework/object/IErrorInfo.h"
#include "framework/object/TextBuffer.h"

namespace {

using quenna::ComPtr;
using quenna::IErrorInfo;

// Uses EXPECT because gtest's ASSERT macros return without a value and so can't stand in a
// function that returns one.
ComPtr<IErrorInfo> NewErrorInfo() {
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_ErrorInfo, IErrorInfo::Iid, info.PutVoid()));
    return info;
}

std::string Source(IErrorInfo* info) {
    std::string text;
    EXPECT_EQ(S_OK, quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return info->GetSource(b, n, o); }, text));
    return text;
}

std::string Description(IErrorInfo* info) {
    std::string text;
    EXPECT_EQ(S_OK,
              quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return info->GetDescription(b, n, o); }, text));
    return text;
}

TEST(ErrorInfo, StartsEmpty) {
    ComPtr<IErrorInfo> info = NewErrorInfo();
    EXPECT_EQ(S_FALSE, info->HasDescription());
    // Starts at -1 so that the 0 below must have been written by the call, which accepts a null
    // buffer when its size is 0.
    int32_t size = -1;
    EXPECT_EQ(S_OK, info->GetSource(nullptr, 0, &size));
    EXPECT_EQ(0, size);
}

TEST(ErrorInfo, SettersReplaceAndClear) {
    ComPtr<IErrorInfo> info = NewErrorInfo();
    EXPECT_EQ(S_OK, info->SetSource("Loader"));
    EXPECT_EQ(S_OK, info->SetDescription("'value' value is invalid string."));
    EXPECT_EQ("Loader", Source(info.Get()));
    EXPECT_EQ("'value' value is invalid string.", Description(info.Get()));
    EXPECT_EQ(S_OK, info->HasDescription());

    // An empty text counts as no description, so HasDescription goes back to S_FALSE; a null
    // source likewise reads back as empty.
    EXPECT_EQ(S_OK, info->SetDescription(""));
    EXPECT_EQ(S_FALSE, info->HasDescription());
    EXPECT_EQ(S_OK, info->SetSource(nullptr));
    EXPECT_EQ("", Source(info.Get()));
}

TEST(ErrorInfo, GetDescriptionAtExactSizeWritesTheTerminator) {
    ComPtr<IErrorInfo> info = NewErrorInfo();
    info->SetDescription("abc");
    // The size passed leaves out the terminator: with size 3, "abc" fills indexes 0 to 2 and the
    // zero goes to index 3, so a caller needs one byte more than it states. The '#' filling makes
    // a lacking terminator show. Size 2 is one short and fails.
    char buffer[5] = {'#', '#', '#', '#', '#'};
    int32_t length = 0;
    EXPECT_EQ(S_OK, info->GetDescription(buffer, 3, &length));
    EXPECT_EQ(3, length);
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(E_OUTOFMEMORY, info->GetDescription(buffer, 2, &length));
}

}  // namespace
