/*
 * Holds the GUID type and the result codes to their fixed binary and text forms. One known
 * identifier, built from its text as a constant, runs through the GUID tests: its bytes in memory
 * are compared with a written table, and the same value is formatted, parsed back and altered byte
 * by byte. The result codes are tested apart from it, each against its number and against both the
 * success and the failure macro.
 */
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
    // Braces come as a pair or not at all, and letter case does not matter. A lone brace, a
    // missing digit, a wrong separator or a letter past F gives no value.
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
        // Flipping one bit in each of the 16 bytes in turn shows that no field is left out of the
        // comparison.
        reinterpret_cast<uint8_t*>(&other)[byte] ^= 0x01;
        EXPECT_NE(ErrorInfoId, other) << "byte " << byte;
    }
}

// The values as signed 32-bit numbers, written apart from the hexadecimal
// constants: a code whose bits or width drift fails here.
TEST(ResultCodes, KeepTheirWindowsValues) {
    static_assert(sizeof(HRESULT) == 4, "HRESULT is 32 bits");
    const struct {
        const char* name;
        HRESULT code;
        // Wider than HRESULT, so the code is compared with its sign: E_FAIL, 0x80004005, is
        // -2147467259 here.
        int64_t value;
        bool failure;
    } cases[] = {
        {"S_OK", S_OK, 0, false},
        {"S_FALSE", S_FALSE, 1, false},
        {"E_NOTIMPL", E_NOTIMPL, -2147467263, true},
        {"E_NOINTERFACE", E_NOINTERFACE, -2147467262, true},
        {"E_POINTER", E_POINTER, -2147467261, true},
        {"E_ABORT", E_ABORT, -2147467260, true},
        {"E_FAIL", E_FAIL, -2147467259, true},
        {"E_UNEXPECTED", E_UNEXPECTED, -2147418113, true},
        {"E_OUTOFMEMORY", E_OUTOFMEMORY, -2147024882, true},
        {"E_INVALIDARG", E_INVALIDARG, -2147024809, true},
        {"CLASS_E_CLASSNOTAVAILABLE", CLASS_E_CLASSNOTAVAILABLE, -2147221231, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, int64_t{c.code}) << c.name;
        EXPECT_EQ(c.failure, FAILED(c.code)) << c.name;
        EXPECT_EQ(!c.failure, SUCCEEDED(c.code)) << c.name;
    }
}

}  // namespace
