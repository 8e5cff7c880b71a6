#include <gtest/gtest.h>

#include <cstring>

#include "platform/WinTypes.h"

namespace {

constexpr GUID ErrorInfoId = MakeGuid("{D480F219-7F25-41DB-A382-A24B9D0C12A2}");

TEST(Guid, LiteralHasTheUsualMemoryLayout) {
    // Data1..Data3 little-endian, then the last eight bytes as written.
    const uint8_t expected[16] = {0x19, 0xF2, 0x80, 0xD4, 0x25, 0x7F, 0xDB, 0x41,
                                  0xA3, 0x82, 0xA2, 0x4B, 0x9D, 0x0C, 0x12, 0xA2};
    EXPECT_EQ(0, std::memcmp(&ErrorInfoId, expected, 16));
}

TEST(Guid, FormatsWithBracesInUpperCase) {
    EXPECT_EQ("{D480F219-7F25-41DB-A382-A24B9D0C12A2}", FormatGuid(ErrorInfoId));
    EXPECT_EQ("{00000000-0000-0000-C000-000000000046}", FormatGuid(IUnknown::Iid));
}

TEST(Guid, ParsesWhatItFormats) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"{D480F219-7F25-41DB-A382-A24B9D0C12A2}", true},
        {"D480F219-7F25-41DB-A382-A24B9D0C12A2", true},
        {"{d480f219-7f25-41db-a382-a24b9d0c12a2}", true},
        {"{D480F219-7F25-41DB-A382-A24B9D0C12A2", false},
        {"D480F219-7F25-41DB-A382-A24B9D0C12A", false},
        {"D480F219+7F25-41DB-A382-A24B9D0C12A2", false},
        {"{G480F219-7F25-41DB-A382-A24B9D0C12A2}", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::optional<GUID> parsed = ParseGuid(c.text);
        EXPECT_EQ(c.valid, parsed.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(ErrorInfoId, *parsed) << c.text;
        }
    }
}

TEST(Guid, EqualityComparesEveryByte) {
    for (int byte = 0; byte < 16; ++byte) {
        GUID other = ErrorInfoId;
        reinterpret_cast<uint8_t*>(&other)[byte] ^= 0x01;
        EXPECT_NE(ErrorInfoId, other) << "byte " << byte;
    }
}

TEST(ResultCodes, KeepTheirWindowsValues) {
    EXPECT_EQ(MakeResult(0x80004003u), E_POINTER);
    EXPECT_EQ(MakeResult(0x80040111u), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_TRUE(FAILED(E_OUTOFMEMORY));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

}  // namespace
