// Property bags: typed properties, records, lists, date-time texts, and the
// proxy records made from the column lists.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/DateTimeOffset.h"
#include "model/Repository/FormatString.h"
#include "model/Repository/ProxyRecords.h"
#include "model/Repository/RepositoryData.h"
#include "model/Repository/RepositoryDataList.h"
#include "model/Repository/RepositoryDataProperty.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Repository;
using quenna::ComPtr;

TEST(DateTimeOffset, ToStringWritesTheOffsetAsSignedHoursAndMinutes) {
    const struct {
        int32_t offset;
        bool withOffset;
        const char* expected;
    } cases[] = {
        {-90, true, "2021-03-04 05:06:07-01:30"},
        {0, true, "2021-03-04 05:06:07+00:00"},
        {540, true, "2021-03-04 05:06:07+09:00"},
        {-90, false, "2021-03-04 05:06:07"},
        {INT32_MIN, true, "2021-03-04 05:06:07-35791394:08"},
    };
    for (const auto& c : cases) {
        const DateTimeOffset value{2021, 3, 4, 5, 6, 7, c.offset};
        EXPECT_EQ(c.expected, DateTimeOffset::ToString(value, c.withOffset)) << c.offset;
    }
    EXPECT_EQ("0000-00-00 00:00:00", DateTimeOffset::ToString(DateTimeOffset{}, false));
}

TEST(FormatString, HoldsTheWholeTextHoweverLong) {
    const std::string part(300, 'x');
    EXPECT_EQ("[" + part + "] 42", FormatString("[%s] %d", part.c_str(), 42));
    EXPECT_EQ("", FormatString("%s", ""));
}

// One row per value type: how to make the property, its value size and the
// smallest size SetValue takes.
struct PropertyCase {
    const char* name;
    std::function<std::unique_ptr<RepositoryDataProperty>()> make;
    int32_t valueSize;
    int32_t smallestSetSize;
};

std::vector<PropertyCase> PropertyCases() {
    return {
        {"int64", [] { return std::make_unique<RepositoryDataPropertyT<int64_t>>(); }, 8, 8},
        {"text", [] { return std::make_unique<RepositoryDataPropertyT<std::string>>(); }, 8, 1},
        {"date-time", [] { return std::make_unique<RepositoryDataPropertyT<DateTimeOffset>>(); }, 28, 28},
        {"bool", [] { return std::make_unique<RepositoryDataPropertyT<bool>>(); }, 1, 1},
        {"int32", [] { return std::make_unique<RepositoryDataPropertyT<int32_t>>(); }, 4, 4},
        {"uint32", [] { return std::make_unique<RepositoryDataPropertyT<uint32_t>>(); }, 4, 4},
        {"shot status", [] { return std::make_unique<RepositoryDataPropertyT<ShotStatus>>(); }, 4, 4},
        {"clip status", [] { return std::make_unique<RepositoryDataPropertyT<ClipStatus>>(); }, 4, 4},
        {"transcode status", [] { return std::make_unique<RepositoryDataPropertyT<TranscodeStatus>>(); }, 4, 4},
    };
}

TEST(RepositoryDataProperty, GetValueChecksTheOutSize) {
    for (const PropertyCase& c : PropertyCases()) {
        const auto property = c.make();
        int32_t needed = -1;
        EXPECT_EQ(S_OK, property->GetValue(nullptr, 0, &needed)) << c.name;
        EXPECT_EQ(c.valueSize, needed) << c.name;
        EXPECT_EQ(E_POINTER, property->GetValue(nullptr, 0, nullptr)) << c.name;

        unsigned char out[40];
        std::memset(out, 0xAB, sizeof out);
        needed = -1;
        EXPECT_EQ(E_OUTOFMEMORY, property->GetValue(out, c.valueSize - 1, &needed)) << c.name;
        EXPECT_EQ(-1, needed) << c.name;
        for (unsigned char byte : out) ASSERT_EQ(0xAB, byte) << c.name << ": written though too small";

        EXPECT_EQ(S_OK, property->GetValue(out, c.valueSize, &needed)) << c.name;
        EXPECT_EQ(c.valueSize, needed) << c.name;
        EXPECT_EQ(0xAB, out[c.valueSize]) << c.name << ": wrote past the value";
        EXPECT_EQ(S_OK, property->GetValue(out, 40, nullptr)) << c.name;
    }
}

TEST(RepositoryDataProperty, SetValueChecksPointerAndSize) {
    const unsigned char zeros[40] = {};
    for (const PropertyCase& c : PropertyCases()) {
        const auto property = c.make();
        EXPECT_EQ(E_POINTER, property->SetValue(nullptr, c.valueSize)) << c.name;
        EXPECT_EQ(E_INVALIDARG, property->SetValue(zeros, 0)) << c.name;
        EXPECT_EQ(E_INVALIDARG, property->SetValue(zeros, -1)) << c.name;
        if (c.smallestSetSize > 1) {
            EXPECT_EQ(E_INVALIDARG, property->SetValue(zeros, c.smallestSetSize - 1)) << c.name;
        }
        EXPECT_EQ(S_OK, property->SetValue(zeros, c.smallestSetSize)) << c.name;
        EXPECT_EQ(c.name == std::string("text"), property->IsString()) << c.name;
    }
}

TEST(RepositoryDataProperty, SizeFailuresLeaveTheValue) {
    RepositoryDataPropertyT<int64_t> number(7);
    const int64_t other = 9;
    EXPECT_EQ(E_INVALIDARG, number.SetValue(&other, 4));
    EXPECT_EQ("7", number.ToString());

    RepositoryDataPropertyT<bool> flag;
    const unsigned char two = 2;  // any non-zero byte is true, and reads back as 1
    EXPECT_EQ(S_OK, flag.SetValue(&two, 1));
    unsigned char read = 0;
    ASSERT_EQ(S_OK, flag.GetValue(&read, 1, nullptr));
    EXPECT_EQ(1, read);
}

TEST(RepositoryDataProperty, TextTravelsAsPointers) {
    RepositoryDataPropertyT<std::string> text;
    // SetValue takes the text itself and copies it.
    char source[] = "abc";
    ASSERT_EQ(S_OK, text.SetValue(source, 8));
    source[0] = 'X';
    const char* pointer = nullptr;
    int32_t needed = 0;
    ASSERT_EQ(S_OK, text.GetValue(&pointer, 8, &needed));
    EXPECT_STREQ("abc", pointer);
    EXPECT_EQ(8, needed);
}

TEST(RepositoryDataProperty, ToStringOfEveryType) {
    EXPECT_EQ("-5", RepositoryDataPropertyT<int64_t>(-5).ToString());
    EXPECT_EQ("9223372036854775807", RepositoryDataPropertyT<int64_t>(INT64_MAX).ToString());
    EXPECT_EQ("abc", RepositoryDataPropertyT<std::string>("abc").ToString());
    EXPECT_EQ("true", RepositoryDataPropertyT<bool>(true).ToString());
    EXPECT_EQ("false", RepositoryDataPropertyT<bool>(false).ToString());
    EXPECT_EQ("-7", RepositoryDataPropertyT<int32_t>(-7).ToString());
    // Unsigned values above INT32_MAX stay positive.
    EXPECT_EQ("4000000000", RepositoryDataPropertyT<uint32_t>(4000000000u).ToString());
    EXPECT_EQ("6", RepositoryDataPropertyT<ShotStatus>(ShotStatus::Error).ToString());
    EXPECT_EQ("2", RepositoryDataPropertyT<ClipStatus>(ClipStatus::Downloaded).ToString());
    EXPECT_EQ("3", RepositoryDataPropertyT<TranscodeStatus>(TranscodeStatus::Transcoded).ToString());
    const std::string dateTime =
        RepositoryDataPropertyT<DateTimeOffset>(DateTimeOffset{2021, 3, 4, 5, 6, 7, 540}).ToString();
    EXPECT_NE(std::string::npos, dateTime.find("2021-03-04 05:06:07")) << dateTime;
}

// A record with properties of the test's choosing.
struct ITestRecord : IRepositoryData {
    static constexpr GUID Iid = MakeGuid("{0B9E2C51-63A4-4F0B-8E1D-5A7C3B2E9D01}");

protected:
    ~ITestRecord() = default;
};

class TestRecord final : public RecordOf<ITestRecord> {
public:
    TestRecord() : RecordOf(99) {
        AddProperty<std::string>(1, "abc");
        AddProperty<DateTimeOffset>(2);
        AddProperty<int32_t>(3);
    }
    using RecordOf::AddProperty;
    using RecordOf::GetPropertyValue;
    using RecordOf::SetPropertyValue;
};

TEST(RepositoryData, TextIsCopiedWithItsTerminatorIntoAZeroFilledBuffer) {
    ComPtr<TestRecord> record = quenna::MakeObject<TestRecord>();
    int32_t needed = 0;
    ASSERT_EQ(S_OK, record->GetValue(1, nullptr, 0, &needed));
    EXPECT_EQ(4, needed);
    EXPECT_EQ(E_POINTER, record->GetValue(1, nullptr, 0, nullptr));

    char buffer[10];
    std::memset(buffer, 'Z', sizeof buffer);
    needed = 0;
    EXPECT_EQ(E_OUTOFMEMORY, record->GetValue(1, buffer, 3, &needed));
    EXPECT_EQ(0, needed);
    for (char c : buffer) ASSERT_EQ('Z', c);

    ASSERT_EQ(S_OK, record->GetValue(1, buffer, 10, &needed));
    EXPECT_EQ(4, needed);
    EXPECT_EQ(0, std::memcmp(buffer, "abc\0\0\0\0\0\0\0", 10));

    // Size exactly the text and its terminator.
    char exact[4] = {'Z', 'Z', 'Z', 'Z'};
    ASSERT_EQ(S_OK, record->GetValue(1, exact, 4, nullptr));
    EXPECT_STREQ("abc", exact);
}

TEST(RepositoryData, UnknownIdsAreInvalid) {
    ComPtr<TestRecord> record = quenna::MakeObject<TestRecord>();
    int32_t needed = 0;
    const int32_t value = 5;
    for (int32_t id : {0, 4, -1}) {
        EXPECT_EQ(E_INVALIDARG, record->GetValue(id, nullptr, 0, &needed)) << id;
        EXPECT_EQ(E_INVALIDARG, record->SetValue(id, &value, 4)) << id;
    }
    EXPECT_EQ(99, record->GetType());
}

TEST(RepositoryData, TypedReadsAndWrites) {
    ComPtr<TestRecord> record = quenna::MakeObject<TestRecord>();
    const DateTimeOffset when{2021, 5, 1, 12, 0, 0, 540};
    ASSERT_EQ(S_OK, record->SetPropertyValue(2, &when));
    EXPECT_EQ(DateTimeOffset::ToString(when, true),
              DateTimeOffset::ToString(record->GetPropertyValue<DateTimeOffset>(2), true));
    ASSERT_EQ(S_OK, record->SetPropertyValue(3, int32_t{-12}));
    EXPECT_EQ(-12, record->GetPropertyValue<int32_t>(3));
    ASSERT_EQ(S_OK, record->SetPropertyValue(1, static_cast<const char*>("new")));
    EXPECT_STREQ("new", record->GetPropertyValue<const char*>(1));

    EXPECT_EQ(E_POINTER, record->SetPropertyValue(1, static_cast<const char*>(nullptr)));
    EXPECT_EQ(E_POINTER, record->SetPropertyValue(2, static_cast<const DateTimeOffset*>(nullptr)));
    EXPECT_EQ(E_INVALIDARG, record->SetPropertyValue(7, int32_t{1}));
}

TEST(RepositoryData, FailedTypedReadsThrow) {
    ComPtr<TestRecord> record = quenna::MakeObject<TestRecord>();
    try {
        record->GetPropertyValue<int32_t>(42);
        FAIL() << "no exception";
    } catch (const RepositoryException& e) {
        EXPECT_STREQ("Not found property value. -> ID:42", e.what());
        EXPECT_EQ(E_INVALIDARG, e.GetResult());
    }
    try {
        record->GetPropertyValue<int32_t>(2);  // a date-time does not fit 4 bytes
        FAIL() << "no exception";
    } catch (const RepositoryException& e) {
        EXPECT_STREQ("Failed to get property value. -> ID:2", e.what());
        EXPECT_EQ(E_INVALIDARG, e.GetResult());
    }
    try {
        record->AddProperty<int64_t>(3);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Already exist.", e.what());
    }
}

// Records that count their destruction, for the lists.
class CountedRecord final : public RecordOf<ITestRecord> {
public:
    explicit CountedRecord(int32_t type, int* destroyed) : RecordOf(type), destroyed_(destroyed) {}
    ~CountedRecord() override { ++*destroyed_; }

private:
    int* destroyed_;
};

std::vector<int32_t> TypesOf(IRepositoryDataList* list) {
    std::vector<int32_t> types;
    for (int32_t i = 0; i < list->GetCount(); ++i) types.push_back(list->GetAt(i)->GetType());
    return types;
}

TEST(RepositoryDataList, InsertPlacesItemsByIndex) {
    const struct {
        int32_t existing;
        int32_t index;
        std::vector<int32_t> expected;
    } cases[] = {
        {0, 0, {9}},        {0, -1, {9}},        {3, -1, {1, 2, 3, 9}}, {3, 3, {1, 2, 3, 9}},
        {3, 7, {1, 2, 3, 9}}, {3, 1, {1, 9, 2, 3}}, {3, 0, {9, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        int destroyed = 0;
        {
            ComPtr<RepositoryDataList> list = quenna::MakeObject<RepositoryDataList>();
            for (int32_t type = 1; type <= c.existing; ++type) {
                ASSERT_EQ(S_OK, list->Insert(-1, quenna::MakeObject<CountedRecord>(type, &destroyed).Get()));
            }
            ComPtr<CountedRecord> item = quenna::MakeObject<CountedRecord>(9, &destroyed);
            ASSERT_EQ(S_OK, list->Insert(c.index, item.Get()));
            EXPECT_EQ(c.expected, TypesOf(list.Get())) << c.existing << " items, index " << c.index;
            // The list holds one reference of its own.
            EXPECT_EQ(3u, item->AddRef());
            EXPECT_EQ(2u, item->Release());
        }
        EXPECT_EQ(c.existing + 1, destroyed) << "the list releases every item";
    }
}

TEST(RepositoryDataList, IndexRulesOfGetAtAndRemoveAt) {
    int destroyed = 0;
    ComPtr<RepositoryDataList> list = quenna::MakeObject<RepositoryDataList>();
    EXPECT_EQ(E_POINTER, list->Insert(0, nullptr));
    for (int32_t type = 1; type <= 3; ++type) {
        ASSERT_EQ(S_OK, list->Insert(-1, quenna::MakeObject<CountedRecord>(type, &destroyed).Get()));
    }
    EXPECT_EQ(nullptr, list->GetAt(-1));
    EXPECT_EQ(nullptr, list->GetAt(3));
    EXPECT_EQ(E_INVALIDARG, list->RemoveAt(3));
    EXPECT_EQ(E_INVALIDARG, list->RemoveAt(-1));
    EXPECT_EQ(0, destroyed);

    ASSERT_EQ(S_OK, list->RemoveAt(1));
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ((std::vector<int32_t>{1, 3}), TypesOf(list.Get()));

    list->Clear();
    EXPECT_EQ(3, destroyed);
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(nullptr, list->GetAt(0));
}

TEST(RepositoryDataList, AnswersItsInterfaceOnly) {
    ComPtr<RepositoryDataList> list = quenna::MakeObject<RepositoryDataList>();
    ComPtr<IRepositoryDataList> asList;
    ComPtr<IUnknown> asUnknown;
    ComPtr<IRepositoryData> asData;
    EXPECT_EQ(S_OK, list.As(asList));
    EXPECT_EQ(S_OK, list.As(asUnknown));
    EXPECT_EQ(E_NOINTERFACE, list.As(asData));
}

TEST(ProxyRecords, NewShotHasItsInitialValues) {
    ComPtr<ProxyShotData> shot = quenna::MakeObject<ProxyShotData>();
    EXPECT_EQ(1, shot->GetType());
    EXPECT_EQ(0, shot->GetId());
    EXPECT_STREQ("", shot->GetName());
    const DateTimeOffset created = shot->GetCreateDateAndTime();
    EXPECT_EQ(0, std::memcmp(&created, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 28));
    EXPECT_EQ(ShotStatus::None, shot->GetStatus());
    EXPECT_FALSE(shot->GetSuspendFlag());

    EXPECT_EQ(2, quenna::MakeObject<ProxyMetadata>()->GetType());
    EXPECT_EQ(3, quenna::MakeObject<ProxyClipData>()->GetType());
    EXPECT_EQ(4, quenna::MakeObject<ProxyDownloadShotData>()->GetType());
}

TEST(ProxyRecords, TypedAccessorsAndPropertyIdsMeetTheSameValue) {
    ComPtr<ProxyShotData> shot = quenna::MakeObject<ProxyShotData>();
    ASSERT_EQ(S_OK, shot->SetName("0001"));
    char name[16];
    ASSERT_EQ(S_OK, shot->GetValue(ShotColumn::Name, name, sizeof name, nullptr));
    EXPECT_STREQ("0001", name);

    const int64_t duration = 1200;
    ASSERT_EQ(S_OK, shot->SetValue(4, &duration, 8));
    EXPECT_EQ(1200, shot->GetDuration());

    const DateTimeOffset created{2021, 3, 4, 5, 6, 7, 0};
    ASSERT_EQ(S_OK, shot->SetCreateDateAndTime(&created));
    DateTimeOffset read{};
    ASSERT_EQ(S_OK, shot->GetValue(ShotColumn::CreateDateAndTime, &read, 28, nullptr));
    EXPECT_EQ("2021-03-04 05:06:07", DateTimeOffset::ToString(read, false));

    ComPtr<ProxyMetadata> metadata = quenna::MakeObject<ProxyMetadata>();
    ASSERT_EQ(S_OK, metadata->SetTakeNumber(4000000000u));
    uint32_t take = 0;
    ASSERT_EQ(S_OK, metadata->GetValue(32, &take, 4, nullptr));
    EXPECT_EQ(4000000000u, take);
    const bool mark = true;
    ASSERT_EQ(S_OK, metadata->SetValue(MetadataColumn::ShotMark, &mark, 1));
    EXPECT_TRUE(metadata->GetShotMark());

    ComPtr<ProxyClipData> clip = quenna::MakeObject<ProxyClipData>();
    ASSERT_EQ(S_OK, clip->SetcIndex(3));
    int32_t index = 0;
    ASSERT_EQ(S_OK, clip->GetValue(4, &index, 4, nullptr));
    EXPECT_EQ(3, index);
    const int32_t downloaded = 2;
    ASSERT_EQ(S_OK, clip->SetValue(ClipColumn::Status, &downloaded, 4));
    EXPECT_EQ(ClipStatus::Downloaded, clip->GetStatus());

    ComPtr<ProxyDownloadShotData> download = quenna::MakeObject<ProxyDownloadShotData>();
    ASSERT_EQ(S_OK, download->SetTranscodeStatus(TranscodeStatus::Transcoding));
    int32_t transcode = 0;
    ASSERT_EQ(S_OK, download->GetValue(28, &transcode, 4, nullptr));
    EXPECT_EQ(2, transcode);
}

TEST(ProxyRecords, IdsBeyondTheTableAreUnknown) {
    ComPtr<ProxyShotData> shot = quenna::MakeObject<ProxyShotData>();
    ComPtr<ProxyDownloadShotData> download = quenna::MakeObject<ProxyDownloadShotData>();
    ASSERT_EQ(S_OK, download->SetAssetPath("/media/a"));
    char text[16];
    int32_t needed = 0;
    EXPECT_EQ(E_INVALIDARG, shot->GetValue(29, text, sizeof text, &needed));
    ASSERT_EQ(S_OK, download->GetValue(29, text, sizeof text, &needed));
    EXPECT_STREQ("/media/a", text);
    EXPECT_EQ(9, needed);
}

TEST(ProxyRecords, NullPointersAreRefusedAndChangeNothing) {
    ComPtr<ProxyClipData> clip = quenna::MakeObject<ProxyClipData>();
    ASSERT_EQ(S_OK, clip->SetName("C0001"));
    EXPECT_EQ(E_POINTER, clip->SetName(nullptr));
    EXPECT_STREQ("C0001", clip->GetName());

    ComPtr<ProxyShotData> shot = quenna::MakeObject<ProxyShotData>();
    const DateTimeOffset created{2021, 3, 4, 5, 6, 7, 0};
    ASSERT_EQ(S_OK, shot->SetCreateDateAndTime(&created));
    EXPECT_EQ(E_POINTER, shot->SetCreateDateAndTime(nullptr));
    EXPECT_EQ(2021, shot->GetCreateDateAndTime().year);
}

TEST(ProxyRecords, AnswerTheirOwnInterfaceAndTheRecordInterface) {
    ComPtr<ProxyClipData> clip = quenna::MakeObject<ProxyClipData>();
    ComPtr<IProxyClipData> asClip;
    ComPtr<IRepositoryData> asData;
    ComPtr<IUnknown> asUnknown;
    ComPtr<IProxyShotData> asShot;
    ASSERT_EQ(S_OK, clip.As(asClip));
    ASSERT_EQ(S_OK, clip.As(asData));
    EXPECT_EQ(S_OK, clip.As(asUnknown));
    EXPECT_EQ(E_NOINTERFACE, clip.As(asShot));
    EXPECT_EQ(nullptr, asShot.Get());
    // Both interfaces reach the same record.
    ASSERT_EQ(S_OK, asClip->SetClipName("A"));
    EXPECT_EQ(3, asData->GetType());
    char name[4];
    ASSERT_EQ(S_OK, asData->GetValue(ClipColumn::ClipName, name, sizeof name, nullptr));
    EXPECT_STREQ("A", name);
}

// The properties of each record, written from the record layouts and not
// from the column lists the classes are made of: one letter per property id
// from 1 on. I int64, i 32-bit number or status, B bool, T text, D date-time.
// Every id reads back a value of its kind's size, and the next id is unknown.
TEST(ProxyRecords, EveryPropertyIdHasItsKind) {
    const struct {
        const char* name;
        std::function<ComPtr<IRepositoryData>()> make;
        int32_t type;
        const char* kinds;
    } records[] = {
        {"ProxyShotData", [] { return ComPtr<IRepositoryData>(quenna::MakeObject<ProxyShotData>()); }, 1,
         "ITDIBiiTTTTTiiiiBiiTBTiiiiTB"},
        {"ProxyMetadata", [] { return ComPtr<IRepositoryData>(quenna::MakeObject<ProxyMetadata>()); }, 2,
         "IITTTTTTTTiiiBTiiiTTTBTTTTTTTTiiTTTTTTTT"},
        {"ProxyClipData", [] { return ComPtr<IRepositoryData>(quenna::MakeObject<ProxyClipData>()); }, 3,
         "IITiTTTIIiIIT"},
        {"ProxyDownloadShotData",
         [] { return ComPtr<IRepositoryData>(quenna::MakeObject<ProxyDownloadShotData>()); }, 4,
         "IITTDIiiTTTTTiiiiBiiTBTiiiiiTTTiB"},
    };
    const auto sizeOf = [](char kind) {
        switch (kind) {
            case 'I': return 8;
            case 'T': return 1;  // the empty text and its terminator
            case 'D': return 28;
            case 'B': return 1;
            default: return 4;
        }
    };
    for (const auto& r : records) {
        ComPtr<IRepositoryData> record = r.make();
        EXPECT_EQ(r.type, record->GetType()) << r.name;
        const int32_t count = static_cast<int32_t>(std::strlen(r.kinds));
        for (int32_t id = 1; id <= count; ++id) {
            int32_t needed = 0;
            ASSERT_EQ(S_OK, record->GetValue(id, nullptr, 0, &needed)) << r.name << " id " << id;
            EXPECT_EQ(sizeOf(r.kinds[id - 1]), needed) << r.name << " id " << id;
        }
        int32_t needed = 0;
        EXPECT_EQ(E_INVALIDARG, record->GetValue(count + 1, nullptr, 0, &needed)) << r.name;
    }
}

}  // namespace
