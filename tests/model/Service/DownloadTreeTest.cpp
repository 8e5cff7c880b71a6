// The names of the download tree: the shot folder's levels from a real proxy
// database, and the card tree with its file names.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "framework/Quenna.h"
#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/DownloadTree.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Repository;
using namespace Corvane::Model::Service;
using quenna::ComPtr;

// What a shot's metadata row holds, or no row at all.
struct Metadata {
    // When false, the test saves no metadata at all and the three texts below go unused, as in the
    // NoMetadataRow case.
    bool present = true;
    // Left empty, it makes a Date level fall back to the shot's own date: AuthorDotDotIsUnknown
    // expects 20230102 that way.
    const char* createDate = "";
    const char* author = "";
    const char* device = "";
};

struct LevelCase {
    const char* name;
    Metadata metadata;
    // Read from first to last. The first None or unknown kind ends the folder, so {Date, None,
    // Device} gives the date alone and Device is not reached.
    std::array<int32_t, 3> levels;
    const char* folder;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LevelCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

// The test's own numbers for the level kinds. The value 7 in the table lies outside them on
// purpose.
constexpr int32_t None = 0, Date = 1, Author = 2, Device = 3;

// The dates with an offset fall on 15 March both locally and in UTC (10:20 at +09:00 is 01:20
// UTC), so these rows don't settle which of the two days is used. In names, slashes and
// backslashes become underscores while dots stay, so "../../etc" turns into ".._.._etc"; a name
// that is ".." as a whole becomes "unknown".
const LevelCase LevelCases[] = {
    {"DateThenUnknownAuthor", {true, "2024-03-15T10:20:30+09:00"}, {Date, Author, None}, "20240315/unknown"},
    {"NoneEndsTheFolder", {true, "2024-03-15T10:20:30+09:00"}, {Date, None, Device}, "20240315"},
    {"NoneFirstGivesNoFolder", {true, "2024-03-15T10:20:30+09:00", "Reporter"}, {None, Date, Author}, ""},
    {"AllThreeLevels", {true, "2024-03-15T10:20:30+09:00", "Reporter A", "CAM-1"}, {Author, Device, Date},
     "Reporter A/CAM-1/20240315"},
    {"ALenientlyReadDate", {true, "2024/03/15 10:20:30"}, {Date, None, None}, "20240315"},
    {"AnUnreadableDateUsesTheShots", {true, "2024-03-15"}, {Date, None, None}, "20230102"},
    {"NoMetadataRow", {false}, {Date, Author, Device}, "20230102/unknown/unknown"},
    {"AnUnknownKindEndsTheFolder", {true, "2024-03-15T10:20:30+09:00", "Reporter"}, {Author, 7, Date}, "Reporter"},
    {"AuthorAndDeviceCannotLeaveTheFolder", {true, "", "../../etc", "a/b\\c"}, {Author, Device, None},
     ".._.._etc/a_b_c"},
    {"AuthorDotDotIsUnknown", {true, "", ".."}, {Author, Date, None}, "unknown/20230102"},
};

// A proxy repository on a fresh SQLite file.
class ProxyDatabase : public ::testing::Test {
protected:
    // The repository needs its database before Open. EXPECT is used because GoogleTest's fatal
    // assertions can't be used in a constructor.
    ProxyDatabase() {
        Quenna_CreateInstance(quenna::CLSID_QtSqliteDatabase, quenna::db::IDatabase::Iid, database_.PutVoid());
        CorvaneModel_CreateInstance(CLSID_ProxyRepository, IProxyRepository::Iid, repository_.PutVoid());
        repository_->SetDatabase(database_.Get());
        EXPECT_EQ(S_OK, repository_->Open(nullptr, directory_.File("ProxyDB.sqlite").c_str(), nullptr, nullptr));
    }
    // Closes the file before the members go, and runs a second time after a test that has closed
    // the repository itself.
    ~ProxyDatabase() override { repository_->Close(); }

    template <class I>
    ComPtr<I> NewRecord(int32_t type) {
        ComPtr<I> record;
        EXPECT_EQ(S_OK, repository_->CreateDataAs(type, I::Iid, record.PutVoid()));
        return record;
    }

    // Declared first so that it is destroyed last, after the repository and the database that use
    // a file in it.
    corvane::test::TemporaryDirectory directory_;
    ComPtr<quenna::db::IDatabase> database_;
    ComPtr<IProxyRepository> repository_;
};

// Adds only the parameter interface, since ProxyDatabase already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class ShotFolderTest : public ProxyDatabase, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ShotFolderTest, JoinsTheLevelNamesUpToTheFirstEmptyOne) {
    // The source of every 20230102 in the table: the day used when the metadata gives no readable
    // date.
    const DateTimeOffset created{2023, 1, 2, 3, 4, 5, 0};
    ComPtr<IProxyShotData> shot = NewRecord<IProxyShotData>(ProxyShotType);
    shot->SetName("https://cloud.example/Shots/1");
    shot->SetCreateDateAndTime(&created);
    // Saved before the metadata, which is stored under the shot's id.
    ASSERT_EQ(S_OK, repository_->SaveShot(shot.Get()));
    const Metadata& given = GetParam().metadata;
    if (given.present) {
        ComPtr<IProxyMetadata> metadata = NewRecord<IProxyMetadata>(ProxyMetadataType);
        metadata->SetCreateDate(given.createDate);
        metadata->SetAuthor(given.author);
        metadata->SetDeviceModelName(given.device);
        ASSERT_EQ(S_OK, repository_->SaveMetadata(shot->GetId(), metadata.Get()));
    }
    EXPECT_EQ(GetParam().folder, ShotFolder(*repository_, *shot, GetParam().levels));
}

// The case names become part of the test names, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Levels, ShotFolderTest, ::testing::ValuesIn(LevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No shot is saved here: metadata can be stored and read under a bare id, 42. Id 43 has no row,
// and after Close even the row of 42 reads as empty, so callers get the same answer for a missing
// row and a failed read.
TEST_F(ProxyDatabase, MetadataTextIsEmptyWhenTheMetadataCannotBeRead) {
    ComPtr<IProxyMetadata> metadata = NewRecord<IProxyMetadata>(ProxyMetadataType);
    metadata->SetAuthor("Reporter");
    metadata->SetClipName("A001");
    metadata->SetUserClipName("Interview");
    metadata->SetDeviceModelName("CAM-1");
    ASSERT_EQ(S_OK, repository_->SaveMetadata(42, metadata.Get()));
    EXPECT_EQ("Reporter", MetadataText(*repository_, 42, MetadataTextProperty::Author));
    EXPECT_EQ("A001", MetadataText(*repository_, 42, MetadataTextProperty::ClipName));
    EXPECT_EQ("Interview", MetadataText(*repository_, 42, MetadataTextProperty::UserClipName));
    EXPECT_EQ("CAM-1", MetadataText(*repository_, 42, MetadataTextProperty::DeviceModelName));
    EXPECT_EQ("", MetadataText(*repository_, 43, MetadataTextProperty::Author));
    repository_->Close();
    EXPECT_EQ("", MetadataText(*repository_, 42, MetadataTextProperty::Author));
}

TEST(CardTree, FoldersAndFilesBelowTheClipRoot) {
    struct PathCase {
        std::string path, expected;
    };
    // Only the exact text "MP4" keeps that extension; "mp4", "MXF" and an empty one all give MOV.
    // Icon types must match whole and in lower case, else the path is empty. A clip name can't add
    // a folder level, and an empty one becomes "_".
    const PathCase cases[] = {
        {ContentsFolder("root"), "root/CONTENTS"},
        {AudioFolder("root"), "root/CONTENTS/AUDIO"},
        {AvClipFolder("root"), "root/CONTENTS/AVCLIP"},
        {ClipFolder("root"), "root/CONTENTS/CLIP"},
        {IconFolder("root"), "root/CONTENTS/ICON"},
        {ProxyFolder("root/"), "root/CONTENTS/PROXY"},
        {VideoFolder("root"), "root/CONTENTS/VIDEO"},
        {VoiceFolder("root"), "root/CONTENTS/VOICE"},
        {ProxyVideoPath("root", "A001", "MP4"), "root/CONTENTS/PROXY/A001.MP4"},
        {ProxyVideoPath("root", "A001", "mp4"), "root/CONTENTS/PROXY/A001.MOV"},
        {ProxyVideoPath("root", "A001", ""), "root/CONTENTS/PROXY/A001.MOV"},
        {AvClipVideoPath("root", "A001", "MP4"), "root/CONTENTS/AVCLIP/A001.MP4"},
        {AvClipVideoPath("root", "A001", "MXF"), "root/CONTENTS/AVCLIP/A001.MOV"},
        {ProxyBinPath("root", "A001"), "root/CONTENTS/PROXY/A001.bin"},
        {ClipXmlPath("root", "A001"), "root/CONTENTS/CLIP/A001.xml"},
        {IconPath("root", "A001", "image/jpeg"), "root/CONTENTS/ICON/A001.jpg"},
        {IconPath("root", "A001", "image/bmp"), "root/CONTENTS/ICON/A001.bmp"},
        {IconPath("root", "A001", "image/png"), ""},
        {IconPath("root", "A001", "IMAGE/JPEG"), ""},
        {IconPath("root", "A001", "image/jpeg; q=1"), ""},
        {ClipXmlPath("root", "../../A001"), "root/CONTENTS/CLIP/.._.._A001.xml"},
        {ProxyVideoPath("root", "", "MP4"), "root/CONTENTS/PROXY/_.MP4"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(c.expected, c.path);
}

}  // namespace
