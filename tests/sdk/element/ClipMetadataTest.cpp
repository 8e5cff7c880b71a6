/*
 * Checks the flat ClipMetadata record through its IClipMetadata interface. A table pairs each text
 * field's getter and setter with its byte limit, and the text tests run the same steps over every
 * row: absent at first, accepted up to the limit, refused beyond it, and made absent again by
 * null. The two numbers and the interface queries are checked separately.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/object/ComPtr.h"
#include "sdk/element/ClipMetadata.h"
#include "sdk/element/DataElementInterfaces.h"

namespace {

using Corvane::SDK::ClipMetadata;
using Corvane::SDK::IClipMetadata;
using quenna::ComPtr;

struct TextField {
    const char* name;
    // A std::function built from a member function pointer takes the object as its first argument,
    // which lets one loop call any field's accessor. A null result means that the field is absent.
    std::function<const char*(IClipMetadata&)> get;
    std::function<HRESULT(IClipMetadata&, const char*)> set;
    size_t limit;  // 0: none
};

// A row added here is picked up by every text test. The scene and take numbers are left out
// because they are integers with no absent state.
const TextField Fields[] = {
    {"UserClipName", &IClipMetadata::GetUserClipName, &IClipMetadata::SetUserClipName, 100},
    {"Creator", &IClipMetadata::GetCreator, &IClipMetadata::SetCreator, 30},
    {"Shooter", &IClipMetadata::GetShooter, &IClipMetadata::SetShooter, 30},
    {"PlaceName", &IClipMetadata::GetPlaceName, &IClipMetadata::SetPlaceName, 100},
    {"Altitude", &IClipMetadata::GetAltitude, &IClipMetadata::SetAltitude, 0},
    {"Longitude", &IClipMetadata::GetLongitude, &IClipMetadata::SetLongitude, 0},
    {"Latitude", &IClipMetadata::GetLatitude, &IClipMetadata::SetLatitude, 0},
    {"ProgramName", &IClipMetadata::GetProgramName, &IClipMetadata::SetProgramName, 100},
    {"Reporter", &IClipMetadata::GetReporter, &IClipMetadata::SetReporter, 30},
    {"Purpose", &IClipMetadata::GetPurpose, &IClipMetadata::SetPurpose, 100},
    {"Object", &IClipMetadata::GetObject, &IClipMetadata::SetObject, 100},
};

// length bytes of text made of three-byte characters, with ASCII to fill up.
std::string MultibyteText(size_t length) {
    std::string text;
    while (text.size() + 3 <= length) text += "\xE6\x97\xA5";
    // At most two bytes are left to fill. For length 100, 33 characters take 99 bytes and one 'x'
    // completes it; for 30, ten characters fit exactly.
    text.append(length - text.size(), 'x');
    return text;
}

TEST(ClipMetadata, NewRecordHasEveryTextAbsentAndNumbersZero) {
    ComPtr<IClipMetadata> record = quenna::MakeObject<ClipMetadata>();
    for (const TextField& field : Fields) EXPECT_EQ(nullptr, field.get(*record)) << field.name;
    EXPECT_EQ(0, record->GetSceneNo());
    EXPECT_EQ(0, record->GetTakeNo());
}

// The multibyte texts show that bytes are counted, not characters: 31 bytes are refused for a
// limit of 30 even though they hold only eleven characters.
TEST(ClipMetadata, TextsAcceptTheirLimitInBytesAndRefuseOneMore) {
    for (const TextField& field : Fields) {
        SCOPED_TRACE(field.name);
        ComPtr<IClipMetadata> record = quenna::MakeObject<ClipMetadata>();
        // Fields without a limit are tried with 1000 and 1001 bytes instead, and both must be
        // accepted.
        const size_t limit = field.limit != 0 ? field.limit : 1000;
        for (const std::string& text : {std::string(limit, 'a'), MultibyteText(limit)}) {
            ASSERT_EQ(S_OK, field.set(*record, text.c_str()));
            EXPECT_EQ(text, field.get(*record));
        }
        // Copied into a string of its own, because the getter's pointer need not stay valid across
        // the set calls that follow. It holds the multibyte text, the last one accepted.
        const std::string before = field.get(*record);
        for (const std::string& text : {std::string(limit + 1, 'a'), MultibyteText(limit + 1)}) {
            const HRESULT expected = field.limit != 0 ? E_INVALIDARG : S_OK;
            EXPECT_EQ(expected, field.set(*record, text.c_str()));
            // A refused text leaves the earlier one untouched, while a field without a limit takes
            // the new one.
            EXPECT_EQ(field.limit != 0 ? before : text, field.get(*record));
        }
        // An absent field stays absent when a text is refused.
        ASSERT_EQ(S_OK, field.set(*record, nullptr));
        if (field.limit != 0) {
            EXPECT_EQ(E_INVALIDARG, field.set(*record, std::string(limit + 1, 'a').c_str()));
            EXPECT_EQ(nullptr, field.get(*record));
        }
    }
}

// An empty text and an absent one are different states, so callers must test the getter's result
// for null before reading it.
TEST(ClipMetadata, EmptyTextIsPresentAndNullMakesItAbsent) {
    for (const TextField& field : Fields) {
        SCOPED_TRACE(field.name);
        ComPtr<IClipMetadata> record = quenna::MakeObject<ClipMetadata>();
        ASSERT_EQ(S_OK, field.set(*record, ""));
        ASSERT_NE(nullptr, field.get(*record));
        EXPECT_STREQ("", field.get(*record));
        ASSERT_EQ(S_OK, field.set(*record, "value"));
        // The argument may point into the record's own storage, so the setter must not discard the
        // old text before it has taken the new one.
        ASSERT_EQ(S_OK, field.set(*record, field.get(*record)));  // its own text back
        EXPECT_STREQ("value", field.get(*record));
        ASSERT_EQ(S_OK, field.set(*record, nullptr));
        EXPECT_EQ(nullptr, field.get(*record));
    }
}

TEST(ClipMetadata, NumbersTakeEveryValue) {
    ComPtr<IClipMetadata> record = quenna::MakeObject<ClipMetadata>();
    // Neither number is range-checked for these values: six digits and a negative are both stored
    // as given.
    EXPECT_EQ(S_OK, record->SetSceneNo(123456));
    EXPECT_EQ(S_OK, record->SetTakeNo(-5));
    EXPECT_EQ(123456, record->GetSceneNo());
    EXPECT_EQ(-5, record->GetTakeNo());

    ComPtr<IUnknown> identity;
    EXPECT_EQ(S_OK, record.As(identity));
    void* out = reinterpret_cast<void*>(0x1);
    // The record is not an element of the clip tree, so it refuses the element interface and
    // clears the out pointer.
    EXPECT_EQ(E_NOINTERFACE, record->QueryInterface(Corvane::SDK::IDataElement::Iid, &out));
    EXPECT_EQ(nullptr, out);
}

}  // namespace
