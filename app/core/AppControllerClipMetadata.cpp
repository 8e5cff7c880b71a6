// The user-editable clip metadata of a shot: read from the service for the
// edit dialog, and written back to every clip on the service, to the status
// monitor and to the repository.

#include <cstddef>
#include <iterator>

#include "app/core/AppController.h"
#include "app/core/AppResultCodes.h"
#include "app/core/CloudShotEntries.h"
#include "util/NumberText.h"

namespace Corvane {
namespace {

using Model::Repository::IProxyMetadata;
using Model::Repository::IProxyShotData;
using Model::Repository::MetadataColumn;
using quenna::ComPtr;

// Both limits are inclusive and count the bytes of the std::string: 100 bytes pass and 101 do not.
// In UTF-8, 34 characters of three bytes each make 102 and are refused.
constexpr size_t LongTextLimit = 100;
constexpr size_t ShortTextLimit = 30;

// Checks the names and free texts only; latitude, longitude, altitude and the scene and take
// numbers pass unchecked.
bool FitsTheService(const ShotMetadataUpdateInfo& update) {
    for (const std::string* text :
         {&update.userClipName, &update.place, &update.programName, &update.purpose, &update.target}) {
        if (text->size() > LongTextLimit) return false;
    }
    for (const std::string* text : {&update.creator, &update.shooter, &update.reporter}) {
        if (text->size() > ShortTextLimit) return false;
    }
    return true;
}

// Assigning a null pointer to a std::string is undefined behaviour, so texts the service does not
// have become empty ones.
const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Overwrites each field it names, so nothing of an earlier shot stays in those. The service's
// "object" is the target field here, as in CopyToService.
void CopyFromService(SDK::IClipMetadata& service, ShotMetadata& metadata) {
    metadata.userClipName = TextOrEmpty(service.GetUserClipName());
    metadata.creator = TextOrEmpty(service.GetCreator());
    metadata.shooter = TextOrEmpty(service.GetShooter());
    metadata.place = TextOrEmpty(service.GetPlaceName());
    metadata.latitude = TextOrEmpty(service.GetLatitude());
    metadata.longitude = TextOrEmpty(service.GetLongitude());
    metadata.altitude = TextOrEmpty(service.GetAltitude());
    metadata.programName = TextOrEmpty(service.GetProgramName());
    metadata.sceneNum = service.GetSceneNo();
    metadata.takeNum = service.GetTakeNo();
    metadata.reporter = TextOrEmpty(service.GetReporter());
    metadata.purpose = TextOrEmpty(service.GetPurpose());
    metadata.target = TextOrEmpty(service.GetObject());
}

// All setters run, in the order written, even after one has failed; the first failure in that
// order is the one returned.
HRESULT CopyToService(const ShotMetadataUpdateInfo& update, SDK::IClipMetadata& service) {
    const HRESULT results[] = {
        service.SetUserClipName(update.userClipName.c_str()),
        service.SetCreator(update.creator.c_str()),
        service.SetShooter(update.shooter.c_str()),
        service.SetPlaceName(update.place.c_str()),
        service.SetLatitude(update.latitude.c_str()),
        service.SetLongitude(update.longitude.c_str()),
        service.SetAltitude(update.altitude.c_str()),
        service.SetProgramName(update.programName.c_str()),
        service.SetSceneNo(update.sceneNum),
        service.SetTakeNo(update.takeNum),
        service.SetReporter(update.reporter.c_str()),
        service.SetPurpose(update.purpose.c_str()),
        service.SetObject(update.target.c_str()),
    };
    for (const HRESULT result : results) {
        if (FAILED(result)) return result;
    }
    return S_OK;
}

// The edited columns in the order the repository writes them.
constexpr int32_t EditedColumns[] = {
    MetadataColumn::UserClipName,      MetadataColumn::Creator,          MetadataColumn::Shooter,
    MetadataColumn::PlaceName,         MetadataColumn::LocationLatitude, MetadataColumn::LocationLongitude,
    MetadataColumn::LocationAltitude,  MetadataColumn::ProgramName,      MetadataColumn::SceneNumber,
    MetadataColumn::TakeNumber,        MetadataColumn::Reporter,         MetadataColumn::Purpose,
    MetadataColumn::Target,
};

// The fields set here and the list in EditedColumns belong together: UpdateMetadata is told which
// columns to write by that list, so a field added to one must be added to the other.
void CopyToRecord(const ShotMetadataUpdateInfo& update, IProxyMetadata& record) {
    record.SetUserClipName(update.userClipName.c_str());
    record.SetCreator(update.creator.c_str());
    record.SetShooter(update.shooter.c_str());
    record.SetPlaceName(update.place.c_str());
    record.SetLocationLatitude(update.latitude.c_str());
    record.SetLocationLongitude(update.longitude.c_str());
    record.SetLocationAltitude(update.altitude.c_str());
    record.SetProgramName(update.programName.c_str());
    record.SetSceneNumber(static_cast<uint32_t>(update.sceneNum));
    record.SetTakeNumber(static_cast<uint32_t>(update.takeNum));
    record.SetReporter(update.reporter.c_str());
    record.SetPurpose(update.purpose.c_str());
    record.SetTarget(update.target.c_str());
}

}  // namespace

// Each call asks the service anew and replaces what the vector held. On S_OK it holds at least one
// number, which is why the callers can use front() without a check.
HRESULT AppController::GetClipNumbers(int32_t shotNum, std::vector<int32_t>& clipNumbers) {
    clipNumbers.clear();
    if (!webService_) return CORVANE_E_WRONG_STATE;
    ComPtr<SDK::IDataElementList> clips;
    const HRESULT result =
        WithWebService([&](SDK::IWebService& web) { return web.GetClipList(nullptr, shotNum, clips.Put(), nullptr); });
    if (FAILED(result) || !clips) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to get clip entry list.(0x%08X) : ShotNumber=%d", static_cast<unsigned>(result), shotNum);
        // A call that succeeds but brings no list must not look like success to the caller, so it
        // becomes E_FAIL.
        return FAILED(result) ? result : E_FAIL;
    }
    for (int32_t index = 0; index < clips->GetCount(); ++index) {
        const ComPtr<SDK::IClipEntryElement> clip = ElementAt<SDK::IClipEntryElement>(clips.Get(), index);
        if (!clip) continue;
        const int32_t clipNumber = util::ReadWholeNumber(clip->GetTitle());
        // A negative number marks a title that could not be read as a clip number. Such an entry
        // is skipped with a warning, and the shot's other clips still count.
        if (clipNumber < 0) {
            logger_.At(__FILE__, __LINE__)
                .Warning("Skipped a clip entry whose title is not a clip number. : ShotNumber=%d", shotNum);
            continue;
        }
        clipNumbers.push_back(clipNumber);
    }
    // Also reached when the list had entries but none gave a usable number.
    if (clipNumbers.empty()) {
        logger_.At(__FILE__, __LINE__).Error("Clip entry list is empty. : ShotNumber=%d", shotNum);
        return CORVANE_E_SHOT_NOT_FOUND;
    }
    return S_OK;
}

// The edit dialog gets one set of values for the whole shot: those of the first clip in list
// order. If the clips differ, the others' values are not seen. On failure *metadata is left as it
// was.
HRESULT AppController::GetShotMetadata(int32_t shotNum, ShotMetadata* metadata) {
    if (metadata == nullptr) return E_POINTER;
    std::vector<int32_t> clipNumbers;
    HRESULT result = GetClipNumbers(shotNum, clipNumbers);
    if (FAILED(result)) return result;
    ComPtr<SDK::IClipMetadata> service;
    result = WithWebService(
        [&](SDK::IWebService& web) { return web.GetClipMetadata(clipNumbers.front(), service.Put()); });
    if (FAILED(result) || !service) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to get metadata.(0x%08X) : clipNo=%d", static_cast<unsigned>(result), clipNumbers.front());
        return FAILED(result) ? result : E_FAIL;
    }
    CopyFromService(*service, *metadata);
    return S_OK;
}

// The service comes first, then the view and the repository, so that neither of these shows values
// the service did not accept. Texts that are too long are refused before any request is made.
HRESULT AppController::SetShotMetadata(int32_t shotNum, const ShotMetadataUpdateInfo& updateInfo) {
    if (!FitsTheService(updateInfo)) return E_INVALIDARG;
    std::vector<int32_t> clipNumbers;
    HRESULT result = GetClipNumbers(shotNum, clipNumbers);
    if (FAILED(result)) return result;

    // One metadata object is filled once and sent to each clip, so all clips of the shot end with
    // the same edited values.
    ComPtr<SDK::IClipMetadata> update;
    result = WithWebService([&](SDK::IWebService& web) { return web.CreateClipMetadata(update.Put()); });
    if (SUCCEEDED(result)) result = CopyToService(updateInfo, *update);
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to create metadata.(0x%08X) : ShotNumber=%d", static_cast<unsigned>(result), shotNum);
        return result;
    }
    // Stops at the first failure and takes nothing back: with clips 11, 12 and 13 and a failure at
    // 12, clip 11 has the new values, 13 was not asked, and the view and the repository keep the
    // old ones.
    for (const int32_t clipNumber : clipNumbers) {
        result = WithWebService([&](SDK::IWebService& web) { return web.UpdateClipMetadata(clipNumber, update.Get()); });
        if (FAILED(result)) {
            logger_.At(__FILE__, __LINE__)
                .Error("Failed to update metadata.(0x%08X) : ShotNumber=%d, ClipNumber=%d",
                       static_cast<unsigned>(result), shotNum, clipNumber);
            return result;
        }
    }
    // The values read back are not compared with the ones sent; only a failure of the request
    // counts, and it keeps the view and the repository from being updated.
    ComPtr<SDK::IClipMetadata> readBack;
    result = WithWebService(
        [&](SDK::IWebService& web) { return web.GetClipMetadata(clipNumbers.front(), readBack.Put()); });
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to get metadata.(0x%08X) : ShotNumber=%d", static_cast<unsigned>(result), shotNum);
        return result;
    }
    view_->UpdateShotMetadataFields(shotNum, updateInfo);
    // This has no result: a repository that cannot be written does not turn the finished update on
    // the service into a failure.
    SaveMetadataToRepository(shotNum, updateInfo);
    return S_OK;
}

// Updates the local record of a shot that the repository already knows; it does not create one.
void AppController::SaveMetadataToRepository(int32_t shotNum, const ShotMetadataUpdateInfo& updateInfo) {
    if (!repository_) return;
    ComPtr<IProxyShotData> shot;
    // Anything but S_OK, S_FALSE included, is taken as no record to update, and the method ends
    // without a log line.
    if (repository_->GetShotByName(ShotNameOf(shotNum).c_str(), shot.Put()) != S_OK || !shot) return;
    ComPtr<IProxyMetadata> record;
    HRESULT result =
        repository_->CreateDataAs(Model::Repository::ProxyMetadataType, IProxyMetadata::Iid, record.PutVoid());
    if (SUCCEEDED(result)) {
        CopyToRecord(updateInfo, *record);
        // The new record is only a carrier for the values; the shot's id says which stored
        // metadata to change, and the column list limits the change to the edited fields.
        result = repository_->UpdateMetadata(shot->GetId(), record.Get(), EditedColumns,
                                             static_cast<int32_t>(std::size(EditedColumns)));
    }
    if (FAILED(result)) {
        // Only a warning: the service, which counts, holds the new values already.
        logger_.At(__FILE__, __LINE__)
            .Warning("Failed to update metadata on database.(0x%08X) : ShotNumber=%d", static_cast<unsigned>(result),
                     shotNum);
    }
}

}  // namespace Corvane
