/*
 * Checks the parsers that turn digits and shot names into numbers, and the reader that fills a
 * shot's metadata from a record. The parser tests are tables of input and expected number, with -1
 * for whatever does not parse. The reader test writes a value derived from the column id into
 * every column, reads the record once and compares each field with the column meant to fill it.
 * ColumnValueText supplies both the stored and the expected values, and the Text overloads bring
 * fields of different types to the same form.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "app/core/ShotMetadataReader.h"
#include "app/core/ShotNames.h"
#include "app/core/ShotRecords.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyRecords.h"
#include "util/NumberText.h"

namespace {

using Corvane::Model::Repository::ColumnKind;
using Corvane::Model::Repository::MetadataColumn;

TEST(ReadLeadingNumber, ReadsLeadingDigitsAndGivesMinusOneWithoutAFittingNumber) {
    // Reading stops at the first character that is no digit, so "42abc" gives 42, but the text
    // must start with a digit: a space or sign gives -1. The limit is on the value, not the
    // length: 2147483648 is one too large, while a long run of zeros before 12 is fine.
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"123", 123},
        {"0", 0},
        {"007", 7},
        {"42abc", 42},
        {"12 34", 12},
        {"2147483647", INT32_MAX},
        {"2147483648", -1},
        {"99999999999999999999", -1},
        {"00000000000000000000012", 12},
        {"", -1},
        {"abc", -1},
        {" 12", -1},
        {"-5", -1},
        {"+5", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        // A null char pointer must not be streamed, hence the placeholder.
        EXPECT_EQ(c.expected, util::ReadLeadingNumber(c.text)) << (c.text != nullptr ? c.text : "<null>");
    }
}

TEST(ShotNames, ACloudShotNameReadsBackAsItsNumber) {
    // One slash at the end of the server address is dropped before "/Shots/" is added, so the
    // first two calls agree. Only one: with "api//" a slash remains and the name has two.
    EXPECT_EQ("https://cloud.test/api/Shots/17", Corvane::CloudShotName("https://cloud.test/api/", 17));
    EXPECT_EQ("https://cloud.test/api/Shots/17", Corvane::CloudShotName("https://cloud.test/api", 17));
    EXPECT_EQ("https://cloud.test/api//Shots/17", Corvane::CloudShotName("https://cloud.test/api//", 17));
    EXPECT_EQ(17, Corvane::ShotNumberOfShotName(Corvane::CloudShotName("https://cloud.test/api/", 17).c_str()));

    // The last part must be a number and the part before it exactly "Shots", with something in
    // front of that: "Shots/5" alone fails. Empty parts do not count, so "//Shots//77/" still
    // gives 77. "5/extra" fails because the number is not last.
    const struct {
        const char* name;
        int32_t expected;
    } cases[] = {
        {"https://cloud.test/api/Shots/123", 123},
        {"https://cloud.test//Shots//77/", 77},
        {"a/Shots/5", 5},
        {"Shots/5", -1},
        {"a/b/5", -1},
        {"a/shots/5", -1},
        {"a/Shots/x", -1},
        {"a/Shots/99999999999", -1},
        {"a/Shots/5/extra", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Corvane::ShotNumberOfShotName(c.name)) << (c.name != nullptr ? c.name : "<null>");
    }
}

// The value each Metadata column holds in the fixture, as text.
std::string ColumnValueText(int32_t column, ColumnKind kind) {
    // Numbers are unique to their column, such as 3007 for column 3, and so are texts. A flag has
    // just two values, so one column alone holds "1", and flags holding "0" cannot be told apart.
    switch (kind) {
        case ColumnKind::Text:
            return "column " + std::to_string(column);
        case ColumnKind::Bool:
            return column == MetadataColumn::VideoDropFrameFlag ? "1" : "0";
        default:
            return std::to_string(column * 1000 + 7);
    }
}

// Chosen over the template for strings, for which std::to_string has no overload. The template
// also takes flags: true is promoted to int and gives "1", the form ColumnValueText uses.
std::string Text(const std::string& value) { return value; }
template <class Number>
std::string Text(Number value) {
    return std::to_string(value);
}

TEST(ShotMetadataReader, EveryFieldComesFromItsOwnColumn) {
    using namespace Corvane::Model::Repository;
    quenna::ComPtr<ProxyMetadata> record = quenna::MakeObject<ProxyMetadata>();
    // Fills every column of the table, so that a field reading a wrong column meets a wrong value
    // and not an empty one.
    for (size_t i = 0; i < MetadataTable.columnCount; ++i) {
        const ColumnDescriptor& column = MetadataTable.columns[i];
        const std::string text = ColumnValueText(column.id, column.kind);
        switch (column.kind) {
            case ColumnKind::Text:
                // The size counts the terminator: "column 3" has 8 characters and is passed with
                // 9.
                ASSERT_EQ(S_OK, record->SetValue(column.id, text.c_str(), static_cast<int32_t>(text.size() + 1)));
                break;
            case ColumnKind::Bool: {
                const bool value = text == "1";
                ASSERT_EQ(S_OK, record->SetValue(column.id, &value, sizeof value));
                break;
            }
            // Values other than text are passed by address with the size of their type, so the
            // variable's type follows the column's kind: 8 bytes here, 4 in the default branch.
            case ColumnKind::Int64: {
                const int64_t value = std::stoll(text);
                ASSERT_EQ(S_OK, record->SetValue(column.id, &value, sizeof value));
                break;
            }
            default: {
                const int32_t value = std::stoi(text);
                ASSERT_EQ(S_OK, record->SetValue(column.id, &value, sizeof value));
                break;
            }
        }
    }

    Corvane::ShotMetadata metadata;
    Corvane::ReadShotMetadata(*record, metadata);

    // Field by field, the column that fills it.
    using Field = std::function<std::string(const Corvane::ShotMetadata&)>;
    // Written out by hand and apart from the reader, so a column mixed up there does not repeat
    // itself here. A field added to the reader is checked only once it has a row.
    const struct {
        const char* field;
        int32_t column;
        Field read;
    } fields[] = {
        {"createDate", MetadataColumn::CreateDate, [](auto& m) { return Text(m.createDate); }},
        {"media", MetadataColumn::Media, [](auto& m) { return Text(m.media); }},
        {"author", MetadataColumn::Author, [](auto& m) { return Text(m.author); }},
        {"clipName", MetadataColumn::ClipName, [](auto& m) { return Text(m.clipName); }},
        {"userClipName", MetadataColumn::UserClipName, [](auto& m) { return Text(m.userClipName); }},
        {"duration", MetadataColumn::Duration, [](auto& m) { return Text(m.duration); }},
        {"startTC", MetadataColumn::StartTimeCode, [](auto& m) { return Text(m.startTC); }},
        {"videoCodec", MetadataColumn::VideoCodec, [](auto& m) { return Text(m.videoCodec); }},
        {"frameRateNumerator", MetadataColumn::VideoFrameRateVal, [](auto& m) { return Text(m.frameRateNumerator); }},
        {"frameRateDenominator", MetadataColumn::VideoFrameRateScale,
         [](auto& m) { return Text(m.frameRateDenominator); }},
        {"scanningMethod", MetadataColumn::VideoScanningMethod, [](auto& m) { return Text(m.scanningMethod); }},
        {"isDropFrame", MetadataColumn::VideoDropFrameFlag, [](auto& m) { return Text(m.isDropFrame); }},
        {"aspectRatio", MetadataColumn::VideoAspectRatio, [](auto& m) { return Text(m.aspectRatio); }},
        {"audioSamplingRate", MetadataColumn::AudioSamplingRate, [](auto& m) { return Text(m.audioSamplingRate); }},
        {"audioBitPerSample", MetadataColumn::AudioBitPerSample, [](auto& m) { return Text(m.audioBitPerSample); }},
        {"audioChannels", MetadataColumn::AudioChannels, [](auto& m) { return Text(m.audioChannels); }},
        {"deviceManufacturer", MetadataColumn::DeviceManufacturer, [](auto& m) { return Text(m.deviceManufacturer); }},
        {"deviceModelName", MetadataColumn::DeviceModelName, [](auto& m) { return Text(m.deviceModelName); }},
        {"deviceSerialNumber", MetadataColumn::DeviceSerialNumber, [](auto& m) { return Text(m.deviceSerialNumber); }},
        {"isShotMark", MetadataColumn::ShotMark, [](auto& m) { return Text(m.isShotMark); }},
        {"creator", MetadataColumn::Creator, [](auto& m) { return Text(m.creator); }},
        {"shooter", MetadataColumn::Shooter, [](auto& m) { return Text(m.shooter); }},
        {"place", MetadataColumn::PlaceName, [](auto& m) { return Text(m.place); }},
        {"latitude", MetadataColumn::LocationLatitude, [](auto& m) { return Text(m.latitude); }},
        {"longitude", MetadataColumn::LocationLongitude, [](auto& m) { return Text(m.longitude); }},
        {"altitude", MetadataColumn::LocationAltitude, [](auto& m) { return Text(m.altitude); }},
        {"locationSource", MetadataColumn::LocationSource, [](auto& m) { return Text(m.locationSource); }},
        {"programName", MetadataColumn::ProgramName, [](auto& m) { return Text(m.programName); }},
        {"sceneNum", MetadataColumn::SceneNumber, [](auto& m) { return Text(m.sceneNum); }},
        {"takeNum", MetadataColumn::TakeNumber, [](auto& m) { return Text(m.takeNum); }},
        {"reporter", MetadataColumn::Reporter, [](auto& m) { return Text(m.reporter); }},
        {"purpose", MetadataColumn::Purpose, [](auto& m) { return Text(m.purpose); }},
        {"target", MetadataColumn::Target, [](auto& m) { return Text(m.target); }},
        {"proxyFormat", MetadataColumn::ProxyFormat, [](auto& m) { return Text(m.proxyFormat); }},
        {"proxyBitRate", MetadataColumn::ProxyBitrate, [](auto& m) { return Text(m.proxyBitRate); }},
        {"streamURL", MetadataColumn::LinkSource, [](auto& m) { return Text(m.streamURL); }},
        {"memo", MetadataColumn::Memo, [](auto& m) { return Text(m.memo); }},
    };
    for (const auto& f : fields) {
        // Column ids count from 1 and the table is taken to be in id order, so id 5 is looked up
        // at index 4.
        const ColumnDescriptor& column = MetadataTable.columns[f.column - 1];
        EXPECT_EQ(ColumnValueText(column.id, column.kind), f.read(metadata)) << f.field << " from " << column.name;
    }
}

}  // namespace
