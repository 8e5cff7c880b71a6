#include "model/Service/ServiceEntryRegistrar.h"

#include <vector>

#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/IRetryBook.h"
#include "model/Service/EntryNames.h"
#include "model/Service/LogArguments.h"
#include "model/Service/ServiceEntryConversion.h"
#include "model/Service/ShotLookUp.h"
#include "sdk/webservice/LoginRetry.h"
#include "sdk/webservice/ServiceRoutes.h"
#include "util/NumberText.h"
#include "util/SeenTexts.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;
using Repository::IProxyClipData;
using Repository::IProxyMetadata;
using Repository::IProxyShotData;
using Repository::ShotColumn;

namespace {

// The columns FillShotRecord writes: all but Id and the download state.
const std::vector<int32_t>& DescriptionColumns() {
    static const std::vector<int32_t> columns = [] {
        std::vector<int32_t> ids;
#define CORVANE_DESCRIPTION_ID(id, name, kind, read, definition)                           \
    if (id != ShotColumn::Id && id != ShotColumn::Status && id != ShotColumn::AssetPath && \
        id != ShotColumn::SuspendFlag) {                                                   \
        ids.push_back(id);                                                                 \
    }
        CORVANE_PROXY_SHOT_COLUMNS(CORVANE_DESCRIPTION_ID)
#undef CORVANE_DESCRIPTION_ID
        return ids;
    }();
    return columns;
}

bool IsValidDate(const SDK::AtomDateTime& date) {
    return date.year >= 1 && date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 && date.hour >= 0 &&
           date.hour <= 23 && date.minute >= 0 && date.minute <= 59 && date.second >= 0 && date.second <= 59;
}

}  // namespace

ServiceEntryRegistrar::Outcome ServiceEntryRegistrar::Register(SDK::IShotEntryElement& entry, int32_t number,
                                                               const std::function<bool()>& stopRequested) {
    const std::string numberText = std::to_string(number);
    Outcome outcome;
    ComPtr<IProxyShotData> shot;
    bool newShot = false;
    const HRESULT registered = RegisterShotEntry(entry, MakeShotName(serverUrl_, numberText), shot, &newShot);
    if (FAILED(registered)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to register shot entry.(0x%08X) : ShotNumber=%s", Code(registered), numberText.c_str());
        return {Step::ShotFailed, registered, false};
    }
    const int64_t shotId = shot->GetId();
    if (registered == S_OK) {
        logger_.At(__FILE__, __LINE__).Debug("Register shot entry. : Shot=%lld(%s)", Id(shotId), numberText.c_str());
    }

    // Nothing more is asked of the service once the stop came.
    if (stopRequested()) return {Step::Stopped, S_FALSE, false};
    // Asked again by the retry rule of the web service, whoever registers it.
    quenna::net::ResourceRetry retry(quenna::net::RetryBookOf(&webService_), ClipListResource(number),
                                     SDK::Route::ClipList, clipListPace_);
    // While the clip lists fail as a whole, the work in hand stops at the
    // first shot that meets it, but for a scout once an update period: a
    // few shots whose clip lists fail on their own look the same to the
    // record, and only the clip list of another shot can tell.
    const bool clipListsFail = RouteFails(SDK::Route::ClipList);
    if (probes_.clipListScout != nullptr && !clipListsFail) probes_.clipListScout->Restart();
    // Every shot whose clip list failed in it is due again at the rule's
    // pace, and each scout adds one: asked as each came due, the outage
    // would cost more requests at every period. One of them probes a period.
    const bool failedBefore = retry.Streak().failures > 0;
    const bool probes = clipListsFail && probes_.clipListProbe != nullptr && failedBefore;
    // One scouts a period, whichever work in hand it comes in: a reader
    // that comes back every few seconds (the shots asked for) would send
    // one each time.
    const bool scouts = clipListsFail && probes_.clipListScout != nullptr && !failedBefore;
    const bool waitsItsTurn =
        (probes && !probes_.clipListProbe->Lets()) || (scouts && !probes_.clipListScout->Lets());
    if (retry.DueIn() > std::chrono::milliseconds::zero() || waitsItsTurn) {
        Outcome waits{Step::ClipListWaits, S_FALSE, false};
        // Its failure was logged, or is to be, where it was met.
        waits.quiet = true;
        if (clipListsFail && !ScoutGoesOn()) {
            waits.code = ClipListsFailAsAWhole;
            waits.stopsWork = true;
        }
        return waits;
    }
    // One read of the clip list serves the metadata and the clips.
    ComPtr<SDK::IDataElementList> clips;
    const HRESULT listed = webService_.GetClipList(nullptr, number, clips.Put(), nullptr);
    // The next scout's wait runs from here: an ask that got no answer took the client's limit.
    if (scouts) probes_.clipListScout->Asked();
    if (probes) probes_.clipListProbe->Asked();
    if (SUCCEEDED(listed)) retry.Served();
    const HRESULT metadata = RegisterShotMetadata(entry, shotId, SUCCEEDED(listed) ? clips.Get() : nullptr,
                                                  newShot);
    if (FAILED(metadata)) {
        outcome.otherFailed = true;
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to register shot metadata.(0x%08X) : Shot=%lld(%s)", Code(metadata), Id(shotId),
                   numberText.c_str());
    } else {
        logger_.At(__FILE__, __LINE__).Debug("Register shot metadata. : Shot=%lld(%s)", Id(shotId), numberText.c_str());
    }

    if (FAILED(listed)) {
        const quenna::net::RetryStep step = retry.Failed(SDK::RetryStatusOf(listed));
        Outcome failed{Step::ClipListFailed, listed, false};
        failed.stopsWork = step.accountRefused || (step.routeOutage && !ScoutGoesOn());
        failed.quiet = !step.tells;
        if (step.tells) {
            logger_.At(__FILE__, __LINE__)
                .Error("Failed to get clip entries.(0x%08X) : Shot=%lld(%s)", Code(listed), Id(shotId),
                       numberText.c_str());
        }
        return failed;
    }
    const int32_t count = clips ? clips->GetCount() : 0;
    logger_.At(__FILE__, __LINE__)
        .Debug("Shot:%lld(%s) contains %d clips.", Id(shotId), numberText.c_str(), static_cast<int>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (stopRequested()) return {Step::Stopped, S_FALSE, outcome.clipFailed};
        ComPtr<SDK::IClipEntryElement> clipEntry;
        if (FAILED(quenna::QueryInterfaceAs(clips->GetItem(i), clipEntry.Put()))) continue;
        ComPtr<IProxyClipData> clip;
        const HRESULT clipRegistered = RegisterClipEntry(*clipEntry, shotId, i, clip, newShot);
        if (FAILED(clipRegistered)) {
            outcome.clipFailed = true;
            logger_.At(__FILE__, __LINE__)
                .Error("Failed to register clip entry.(0x%08X) : Shot=%lld(%s), ClipNumber=%s", Code(clipRegistered),
                       Id(shotId), numberText.c_str(), util::PrintableExcerpt(clipEntry->GetTitle()).c_str());
        } else if (clipRegistered == S_OK) {
            logger_.At(__FILE__, __LINE__)
                .Debug("Register clip entry. : Shot=%lld(%s), Clip=%lld(%s)", Id(shotId), numberText.c_str(),
                       Id(clip->GetId()), clipEntry->GetTitle());
        }
    }

    if (stopRequested()) return {Step::Stopped, S_FALSE, outcome.clipFailed};
    const HRESULT published = UpdatePublishedState(*shot);
    outcome.published = shot->GetPublished();
    if (FAILED(published)) {
        outcome.otherFailed = true;
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to update shot published state.(0x%08X) : Shot=%lld(%s)", Code(published), Id(shotId),
                   numberText.c_str());
    }
    return outcome;
}

bool ServiceEntryRegistrar::RouteFails(const char* route) {
    ComPtr<quenna::net::IHttpAnswerRecord> record;
    quenna::QueryInterfaceAs(&webService_, record.Put());
    return quenna::net::ReadRouteAnswers(record.Get(), route).outageSince != 0;
}

ComPtr<SDK::IClipMetadata> ServiceEntryRegistrar::EditedMetadata(int32_t clipNumber) {
    // While the clip metadata fail as a whole, a probe asks now and then, not
    // every registration: each ask that gets no answer holds it for the
    // client's limit. The others keep the clip document's place, as a
    // failed ask does.
    const bool probing = probes_.clipMetadata != nullptr && RouteFails(SDK::Route::ClipMetadata);
    if (probing && !probes_.clipMetadata->Lets()) return nullptr;
    ComPtr<SDK::IClipMetadata> edited;
    const HRESULT got = webService_.GetClipMetadata(clipNumber, edited.Put());
    if (probing) probes_.clipMetadata->Asked();
    return SUCCEEDED(got) ? edited : nullptr;
}

HRESULT ServiceEntryRegistrar::RegisterShotEntry(SDK::IShotEntryElement& entry, const std::string& name,
                                                 ComPtr<IProxyShotData>& out, bool* inserted) {
    if (inserted != nullptr) *inserted = false;
    ComPtr<IProxyShotData> record;
    const HRESULT found = repository_.GetShotByName(name.c_str(), record.Put());
    if (FAILED(found)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to query shot.(0x%08X) : ShotNumber=%s, ShotName=%s", Code(found), entry.GetTitle(),
                   name.c_str());
        return found;
    }
    HRESULT saved = S_OK;
    if (found == S_OK) {
        if (record->GetCreateDateAndTime().year != 0) {
            out = record;
            return S_FALSE;
        }
        // A stored shot whose description is incomplete: refreshed in place,
        // so that its id and download state stay.
        FillShotRecord(*record, serverUrl_, entry);
        const std::vector<int32_t>& columns = DescriptionColumns();
        saved =
            repository_.UpdateShot(record->GetId(), record.Get(), columns.data(), static_cast<int32_t>(columns.size()));
    } else {
        const HRESULT created =
            repository_.CreateDataAs(Repository::ProxyShotType, IProxyShotData::Iid, record.PutVoid());
        if (FAILED(created)) return created;
        FillShotRecord(*record, serverUrl_, entry);
        saved = repository_.SaveShot(record.Get());
        if (inserted != nullptr) *inserted = SUCCEEDED(saved);
    }
    if (FAILED(saved)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to register shot to database.(0x%08X) : ShotNumber=%s", Code(saved), entry.GetTitle());
        return saved;
    }
    out = record;
    return S_OK;
}

HRESULT ServiceEntryRegistrar::RegisterShotMetadata(SDK::IShotEntryElement& entry, int64_t shotId,
                                                    SDK::IDataElementList* clips, bool newShot) {
    ComPtr<IProxyMetadata> record;
    // A shot just inserted has a new id, which no metadata row names yet.
    const HRESULT found = newShot ? S_FALSE : repository_.GetMetadataByShotId(shotId, record.Put());
    if (FAILED(found)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to query shot metadata.(0x%08X) : Shot=%lld(%s)", Code(found), Id(shotId),
                   entry.GetTitle());
        return found;
    }
    if (found != S_OK) {
        const HRESULT created =
            repository_.CreateDataAs(Repository::ProxyMetadataType, IProxyMetadata::Iid, record.PutVoid());
        if (FAILED(created)) return created;
    }
    FillMetadataRecord(*record, shotId, entry);

    // What a user edited on the service wins over the clip document's place.
    ComPtr<SDK::IClipEntryElement> first;
    if (clips != nullptr && clips->GetCount() > 0) quenna::QueryInterfaceAs(clips->GetItem(0), first.Put());
    const int32_t firstClipNumber = first ? util::ReadWholeNumber(first->GetTitle()) : -1;
    const ComPtr<SDK::IClipMetadata> edited = firstClipNumber >= 0 ? EditedMetadata(firstClipNumber) : nullptr;
    if (edited) {
        if (const char* text = edited->GetPlaceName()) record->SetPlaceName(text);
        if (const char* text = edited->GetLatitude()) record->SetLocationLatitude(text);
        if (const char* text = edited->GetLongitude()) record->SetLocationLongitude(text);
        if (const char* text = edited->GetAltitude()) record->SetLocationAltitude(text);
    }

    const HRESULT saved = repository_.SaveMetadata(shotId, record.Get());
    if (FAILED(saved)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to register shot metadata to database.(0x%08X) : Shot=%lld(%s)", Code(saved), Id(shotId),
                   entry.GetTitle());
    }
    return saved;
}

HRESULT ServiceEntryRegistrar::RegisterClipEntry(SDK::IClipEntryElement& entry, int64_t shotId, int32_t index,
                                                 ComPtr<IProxyClipData>& out, bool newShot) {
    const int32_t clipNumber = util::ReadWholeNumber(entry.GetTitle());
    if (clipNumber < 0) {
        logger_.At(__FILE__, __LINE__)
            .Error("Clip entry title is not a clip number. : ShotID=%lld, Title=%s", Id(shotId),
                   util::PrintableExcerpt(entry.GetTitle()).c_str());
        return E_INVALIDARG;
    }
    const std::string name = MakeClipName(serverUrl_, std::to_string(clipNumber));
    ComPtr<IProxyClipData> record;
    // The service numbers clips across all shots, so a new shot's clips are new too.
    const HRESULT found = newShot ? S_FALSE : repository_.GetClipByName(name.c_str(), record.Put());
    if (FAILED(found)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to get clip from database.(0x%08X) : ShotID=%lld, ClipKeyName=%s", Code(found), Id(shotId),
                   name.c_str());
        return found;
    }
    if (found == S_OK) {
        out = record;
        return S_FALSE;
    }
    if (entry.GetContent() == nullptr) {
        logger_.At(__FILE__, __LINE__)
            .Error("Clip entry has no clip content. : ShotID=%lld, ClipNumber=%s", Id(shotId), entry.GetTitle());
        return E_FAIL;
    }
    SDK::IClipElement* clip = ContentClip(entry.GetContent());
    if (clip == nullptr) {
        logger_.At(__FILE__, __LINE__)
            .Error("Clip content has no clip. : ShotID=%lld, ClipNumber=%s", Id(shotId), entry.GetTitle());
        return E_FAIL;
    }
    const HRESULT created = repository_.CreateDataAs(Repository::ProxyClipType, IProxyClipData::Iid, record.PutVoid());
    if (FAILED(created)) return created;
    SDK::IRelationElement* relation = clip->GetRelation();
    record->SetShotID(shotId);
    record->SetName(name.c_str());
    record->SetcIndex(index);
    record->SetClipName(clip->GetClipName());
    record->SetGlobalClipID(clip->GetGlobalClipID());
    if (relation != nullptr && relation->GetNext() != nullptr) {
        record->SetNextGlobalClipID(relation->GetNext()->GetGlobalClipID());
    }
    record->SetOffsetInShot(relation != nullptr ? relation->GetOffsetInShot() : 0);
    record->SetDuration(clip->GetDuration());
    record->SetStatus(Repository::ClipStatus::NotDownloaded);
    const HRESULT saved = repository_.SaveClip(record.Get());
    if (FAILED(saved)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to register clip to database.(0x%08X) : ShotID=%lld, ClipNumber=%s", Code(saved), Id(shotId),
                   entry.GetTitle());
        return saved;
    }
    out = record;
    return S_OK;
}

HRESULT ServiceEntryRegistrar::UpdatePublishedState(IProxyShotData& shot) {
    const int32_t number = ShotNumberFromName(shot.GetName()).value_or(0);
    const std::string globalShotId = shot.GetGlobalShotID();
    ComPtr<SDK::IDataElementList> listed;
    ComPtr<SDK::IShotEntryElement> first;
    if (!globalShotId.empty()) {
        // Nothing learnt while its look-up waits for its delay: the next registration asks.
        ShotLookUp lookUp(webService_, globalShotId, clipListPace_);
        if (lookUp.Waits()) return S_OK;
        // While the look-ups fail as a whole, those that failed in it probe
        // for its end (the update looks at unpublished shots again): a shot
        // registered meanwhile waits for that instead of a look-up of its own
        // that fails too, or keeps the registration waiting for no answer.
        if (!lookUp.Failing() && RouteFails(SDK::Route::ShotLookUp)) return S_OK;
        const HRESULT result = lookUp.Ask(-1, listed);
        if (FAILED(result)) {
            // An outage of the look-ups or the refused account is told once,
            // not for every shot that meets it; the next registration asks again.
            if (lookUp.FailureTells()) {
                logger_.At(__FILE__, __LINE__)
                    .Warning("Failed to get shot list.(0x%08X) : Shot=%lld(%d), GlobalShotID=%s", Code(result),
                             Id(shot.GetId()), static_cast<int>(number), globalShotId.c_str());
            }
            return S_OK;
        }
        if (!listed || listed->GetCount() == 0) return S_OK;
        if (FAILED(quenna::QueryInterfaceAs(listed->GetItem(0), first.Put()))) return S_OK;
        const SDK::AtomDateTime* published = first->GetPublished();
        if (published == nullptr || !IsValidDate(*published)) return S_OK;
    }
    std::vector<int32_t> ids;
    // Written only when it changes: every update of the list comes here for every shot.
    if (!shot.GetSuspendFlag() && !shot.GetPublished()) {
        shot.SetPublished(true);
        ids.push_back(ShotColumn::Published);
    }
    if (first) {
        SDK::IClipElement* clip = ContentClip(first->GetContent());
        if (clip != nullptr && clip->GetDuration() > shot.GetDuration()) {
            shot.SetDuration(clip->GetDuration());
            ids.push_back(ShotColumn::Duration);
        }
    }
    if (ids.empty()) return S_OK;
    const HRESULT updated = repository_.UpdateShot(shot.GetId(), &shot, ids.data(), static_cast<int32_t>(ids.size()));
    if (FAILED(updated)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to update shot.(0x%08X) : Shot=%lld(%d)", Code(updated), Id(shot.GetId()),
                   static_cast<int>(number));
    }
    return updated;
}

}  // namespace Corvane::Model::Service
