// The controller's clip metadata slots against the fake cloud service and
// the real repository: read for the edit dialog, saved to every clip of a
// shot, to the status monitor and to the stored shot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppResultCodes.h"
#include "tests/app/AppControllerFixture.h"

namespace {

using Corvane::CORVANE_E_SHOT_NOT_FOUND;
using Corvane::ShotMetadata;
using Corvane::ShotMetadataUpdateInfo;
using Corvane::Model::Repository::IProxyMetadata;
using Corvane::Model::Repository::MetadataColumn;
using corvane::test::FakeClipMetadata;
using corvane::test::FakeCloudData;
using corvane::test::FakeCloudService;
using corvane::test::FakeFault;
using corvane::test::FakeRoute;
using corvane::test::FakeShot;
using quenna::ComPtr;
using StoredStatus = Corvane::Model::Repository::ShotStatus;

// Drives the controller's GetShotMetadata and SetShotMetadata against a fake service and checks
// the clips on the service, the recorded view, the stored row and the log. The fixture connects,
// opens the repository and logs in before each test. Expected old values come from a copy of the
// service's data taken at the start, actual ones from the service as it stands. NewValues gives a
// save that is accepted as it is, and ExpectHolds compares it with one clip.
ShotMetadataUpdateInfo NewValues() {
    ShotMetadataUpdateInfo update;
    update.userClipName = "Harbour \xE6\x97\xA5\xE6\x9C\xAC";
    update.creator = "Ines";
    update.shooter = "Oskar";
    update.place = "Pier 4";
    update.latitude = "N35.123";
    update.longitude = "E139.456";
    update.altitude = "12";
    update.programName = "Evening news";
    update.sceneNum = 7;
    update.takeNum = 3;
    update.reporter = "Mara";
    update.purpose = "Interview";
    update.target = "Ferry";
    return update;
}

// An item the clip lacks reads as "?", which no text in NewValues equals, so a missing item fails
// instead of passing as empty. Two items change name on the way: place is compared with placeName,
// target with object.
void ExpectHolds(const ShotMetadataUpdateInfo& update, const FakeClipMetadata& clip) {
    EXPECT_EQ(update.userClipName, clip.userClipName.value_or("?"));
    EXPECT_EQ(update.creator, clip.creator.value_or("?"));
    EXPECT_EQ(update.shooter, clip.shooter.value_or("?"));
    EXPECT_EQ(update.place, clip.placeName.value_or("?"));
    EXPECT_EQ(update.latitude, clip.latitude.value_or("?"));
    EXPECT_EQ(update.longitude, clip.longitude.value_or("?"));
    EXPECT_EQ(update.altitude, clip.altitude.value_or("?"));
    EXPECT_EQ(update.programName, clip.programName.value_or("?"));
    EXPECT_EQ(static_cast<uint32_t>(update.sceneNum), clip.sceneNo);
    EXPECT_EQ(static_cast<uint32_t>(update.takeNum), clip.takeNo);
    EXPECT_EQ(update.reporter, clip.reporter.value_or("?"));
    EXPECT_EQ(update.purpose, clip.purpose.value_or("?"));
    EXPECT_EQ(update.target, clip.object.value_or("?"));
}

// A controller connected to the fake and logged in, with its repository open
// and no main loop: the slots run on the test's thread as on the GUI thread.
class ClipMetadataTest : public corvane::test::ControllerFixture {
protected:
    // The order counts: the web service and account must be filed before Login can use them, and
    // the requests are cleared last so that a test sees only its own. The checks are EXPECT
    // because an ASSERT returns from its function, which a constructor does not allow.
    ClipMetadataTest() {
        ConnectTo(cloud_);
        EXPECT_EQ(S_OK, repository_->Open(nullptr, program_.File("ProxyDB.sqlite").c_str(), nullptr, nullptr));
        EXPECT_EQ(S_OK, controller_->Login(false));
        cloud_.ClearRequests();
    }
    // Runs before the base class's members are destroyed, so the database is closed while its
    // program folder still exists.
    ~ClipMetadataTest() override { repository_->Close(); }

    // A shot of the service with at least `clips` clips.
    const FakeShot& ShotWithClips(size_t clips) {
        // Takes the first shot that is large enough. The reference points into data_, so it stays
        // valid and keeps the old values after a save. With no match the test is marked failed but
        // goes on with the first shot.
        for (const FakeShot& shot : data_.shots) {
            if (shot.clips.size() >= clips) return shot;
        }
        ADD_FAILURE() << "no shot with " << clips << " clips";
        return data_.shots.front();
    }

    // Asks the service anew at each call, so it shows what a save has changed. The number must
    // belong to a clip the service has.
    FakeClipMetadata ClipOnService(int32_t clipNumber) const { return cloud_.Data().FindClip(clipNumber)->metadata; }

    FakeCloudService cloud_;
    // Initialised from cloud_, so it must be declared after it. As a copy it keeps the state from
    // before the test.
    const FakeCloudData data_ = cloud_.Data();
};

TEST_F(ClipMetadataTest, TheDialogReadsTheFirstClipsItemsAndNothingElse) {
    const FakeShot& shot = ShotWithClips(2);
    ShotMetadata metadata;
    // Both fields are filled beforehand: memo must survive the read, while the clip name must be
    // overwritten, with an empty text if the clip has none.
    metadata.memo = "kept";
    metadata.userClipName = "replaced even when the service has none";
    ASSERT_EQ(S_OK, controller_->GetShotMetadata(shot.number, &metadata));

    const FakeClipMetadata& first = shot.clips.front().metadata;
    EXPECT_EQ(first.userClipName.value_or(""), metadata.userClipName);
    EXPECT_EQ(first.creator.value_or(""), metadata.creator);
    EXPECT_EQ(first.shooter.value_or(""), metadata.shooter);
    EXPECT_EQ(first.placeName.value_or(""), metadata.place);
    EXPECT_EQ(first.latitude.value_or(""), metadata.latitude);
    EXPECT_EQ(first.longitude.value_or(""), metadata.longitude);
    EXPECT_EQ(first.altitude.value_or(""), metadata.altitude);
    EXPECT_EQ(first.programName.value_or(""), metadata.programName);
    EXPECT_EQ(static_cast<int32_t>(first.sceneNo), metadata.sceneNum);
    EXPECT_EQ(static_cast<int32_t>(first.takeNo), metadata.takeNum);
    EXPECT_EQ(first.reporter.value_or(""), metadata.reporter);
    EXPECT_EQ(first.purpose.value_or(""), metadata.purpose);
    EXPECT_EQ(first.object.value_or(""), metadata.target);
    EXPECT_EQ("kept", metadata.memo);
}

TEST_F(ClipMetadataTest, ASaveReachesEveryClipTheStatusMonitorAndTheStoredShot) {
    const FakeShot& shot = ShotWithClips(3);
    // SetShotMetadata gets only the shot number, so the row is tied to the shot by its name, built
    // from the service's base address, "/Shots/" and that number.
    const int64_t id = StoreShot(cloud_.BaseUrl() + "/Shots/" + std::to_string(shot.number), StoredStatus::Downloaded,
                                 false, program_.File("downloads"), {});
    // A column the dialog does not edit keeps its value.
    ComPtr<IProxyMetadata> memo;
    ASSERT_EQ(S_OK, repository_->CreateDataAs(Corvane::Model::Repository::ProxyMetadataType, IProxyMetadata::Iid,
                                              memo.PutVoid()));
    memo->SetMemo("kept");
    const int32_t memoColumn = MetadataColumn::Memo;
    ASSERT_EQ(S_OK, repository_->UpdateMetadata(id, memo.Get(), &memoColumn, 1));

    const ShotMetadataUpdateInfo update = NewValues();
    ASSERT_EQ(S_OK, controller_->SetShotMetadata(shot.number, update));

    // The snapshot supplies only the clip numbers here; the values compared are read from the
    // service after the save.
    for (const auto& clip : shot.clips) {
        SCOPED_TRACE(clip.number);
        ExpectHolds(update, ClipOnService(clip.number));
    }
    const auto updates = view_.MetadataUpdates();
    // One update is expected for the whole shot, although at least three clips were saved. ASSERT
    // keeps updates[0] from being read when there is none.
    ASSERT_EQ(1u, updates.size());
    EXPECT_EQ(shot.number, updates[0].first);
    EXPECT_EQ(update.userClipName, updates[0].second.userClipName);
    EXPECT_EQ(update.target, updates[0].second.target);

    ComPtr<IProxyMetadata> stored;
    ASSERT_EQ(S_OK, repository_->GetMetadataByShotId(id, stored.Put()));
    EXPECT_EQ(update.userClipName, stored->GetUserClipName());
    EXPECT_EQ(update.creator, stored->GetCreator());
    EXPECT_EQ(update.place, stored->GetPlaceName());
    EXPECT_EQ(update.latitude, stored->GetLocationLatitude());
    EXPECT_EQ(update.altitude, stored->GetLocationAltitude());
    EXPECT_EQ(7u, stored->GetSceneNumber());
    EXPECT_EQ(3u, stored->GetTakeNumber());
    EXPECT_EQ(update.target, stored->GetTarget());
    EXPECT_STREQ("kept", stored->GetMemo());
}

TEST_F(ClipMetadataTest, AFailingClipStopsTheSaveThereAndNothingElseChanges) {
    const FakeShot& shot = ShotWithClips(3);
    const int64_t id = StoreShot(cloud_.BaseUrl() + "/Shots/" + std::to_string(shot.number), StoredStatus::Downloaded,
                                 false, program_.File("downloads"), {});
    // The second of at least three clips fails, so there is one clip before the failure and at
    // least one after it.
    const int32_t failing = shot.clips[1].number;
    FakeFault fault;
    fault.status = 500;
    cloud_.SetFault({FakeRoute::ClipMetadata, 0, std::to_string(failing)}, fault);

    const ShotMetadataUpdateInfo update = NewValues();
    EXPECT_TRUE(FAILED(controller_->SetShotMetadata(shot.number, update)));

    // The clip saved before the failure keeps its new values: a failed save is not rolled back.
    ExpectHolds(update, ClipOnService(shot.clips[0].number));
    for (size_t i = 1; i < shot.clips.size(); ++i) {
        // Compares the optionals themselves, so an item that was absent must still be absent.
        EXPECT_EQ(shot.clips[i].metadata.creator, ClipOnService(shot.clips[i].number).creator) << i;
        EXPECT_EQ(shot.clips[i].metadata.placeName, ClipOnService(shot.clips[i].number).placeName) << i;
    }
    EXPECT_TRUE(view_.MetadataUpdates().empty());
    ComPtr<IProxyMetadata> stored;
    ASSERT_EQ(S_OK, repository_->GetMetadataByShotId(id, stored.Put()));
    // StoreShot saved an empty metadata row, so an empty creator means the row was not touched.
    EXPECT_STREQ("", stored->GetCreator());
    EXPECT_TRUE(log_->Holds("ClipNumber=" + std::to_string(failing)));
}

TEST_F(ClipMetadataTest, TextsTooLongForTheServiceAreRefusedBeforeAnyRequest) {
    const FakeShot& shot = ShotWithClips(1);
    // Each case replaces one text of an otherwise accepted update. The pairs mark the limits: 30
    // bytes pass and 31 fail for creator, 100 pass for place and 101 fail for the clip name.
    const struct {
        const char* name;
        std::string ShotMetadataUpdateInfo::*field;
        size_t length;
        HRESULT result;
    } cases[] = {
        {"creator of 31 bytes", &ShotMetadataUpdateInfo::creator, 31, E_INVALIDARG},
        {"shooter of 31 bytes", &ShotMetadataUpdateInfo::shooter, 31, E_INVALIDARG},
        {"reporter of 31 bytes", &ShotMetadataUpdateInfo::reporter, 31, E_INVALIDARG},
        {"clip name of 101 bytes", &ShotMetadataUpdateInfo::userClipName, 101, E_INVALIDARG},
        {"object of 101 bytes", &ShotMetadataUpdateInfo::target, 101, E_INVALIDARG},
        {"creator of 30 bytes", &ShotMetadataUpdateInfo::creator, 30, S_OK},
        {"place of 100 bytes", &ShotMetadataUpdateInfo::place, 100, S_OK},
        {"latitude of any length", &ShotMetadataUpdateInfo::latitude, 500, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case leaves requests behind, which would make the next case's check
        // meaningless.
        cloud_.ClearRequests();
        ShotMetadataUpdateInfo update = NewValues();
        update.*c.field = std::string(c.length, 'a');
        EXPECT_EQ(c.result, controller_->SetShotMetadata(shot.number, update));
        // Checks both directions: a creator of 31 bytes must leave the request list empty, one of
        // 30 bytes must leave at least one request.
        EXPECT_EQ(c.result != S_OK, cloud_.Requests().empty());
    }
}

TEST_F(ClipMetadataTest, AShotWithoutClipsHasNoMetadataToReadOrSave) {
    const int32_t number = data_.shots.front().number;
    // Only the service's data changes. The shot itself remains, so the result below comes from its
    // empty clip list and not from an unknown number.
    cloud_.ChangeData([&](FakeCloudData& data) { data.FindShot(number)->clips.clear(); });
    ShotMetadata metadata;
    EXPECT_EQ(CORVANE_E_SHOT_NOT_FOUND, controller_->GetShotMetadata(number, &metadata));
    EXPECT_EQ(CORVANE_E_SHOT_NOT_FOUND, controller_->SetShotMetadata(number, NewValues()));
    // The result code is that of a shot not found; the log entry is what tells the empty clip list
    // apart.
    EXPECT_TRUE(log_->Holds("Clip entry list is empty. : ShotNumber=" + std::to_string(number)));
    EXPECT_TRUE(view_.MetadataUpdates().empty());
}

}  // namespace
