#include "model/Service/UploadDateFill.h"

#include <string_view>
#include <utility>

#include "framework/net/IHttpAnswerRecord.h"
#include "model/Repository/DateTimeOffset.h"
#include "model/Service/EntryNames.h"
#include "model/Service/LogArguments.h"
#include "model/Service/ShotLookUp.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/ServiceRoutes.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;
using Repository::DownloadShotColumn;
using Repository::IProxyClipData;
using Repository::IProxyDownloadShotData;
using Repository::IRepositoryDataList;

namespace {

std::string DateText(const SDK::AtomDateTime& updated) {
    const DateTimeOffset date{updated.year,   updated.month,  updated.day,   updated.hour,
                              updated.minute, updated.second, updated.offset};
    return DateTimeOffset::ToString(date, true);
}

HRESULT ReadClips(Repository::IProxyRepository& repository, int64_t shotId, UploadDateFill::Clips& out) {
    ComPtr<IRepositoryDataList> list;
    const HRESULT read = repository.GetClipsByShotId(shotId, list.Put());
    if (FAILED(read)) return read;
    out.clear();
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IProxyClipData> clip;
        if (SUCCEEDED(quenna::QueryInterfaceAs(list->GetAt(i), clip.Put()))) out.push_back(std::move(clip));
    }
    return S_OK;
}

// A shot of one clip has its time from the clip's file list; one of several
// from the look-up of the shot in the feed.
const char* RouteOf(const std::string& globalShotId) {
    return globalShotId.empty() ? SDK::Route::FileList : SDK::Route::ShotLookUp;
}

}  // namespace

UploadDateFill::UploadDateFill(Repository::IProxyRepository& repository, std::string shotNamePrefix,
                               quenna::logging::LoggerHelper& logger, ComPtr<quenna::net::IRetryBook> book,
                               quenna::net::RetryPace pace)
    : repository_(repository),
      shotNamePrefix_(std::move(shotNamePrefix)),
      logger_(logger),
      book_(std::move(book)),
      pace_(pace),
      fileListScout_(pace.longest),
      shotLookUpScout_(pace.longest) {}

std::optional<UploadDateFill::Query> UploadDateFill::QueryOf(const std::string& globalShotId, const Clips& clips) {
    if (clips.empty()) return std::nullopt;
    if (clips.size() == 1) {
        const std::optional<int32_t> clipNumber = ClipNumberFromName(clips.front()->GetName());
        if (!clipNumber) return std::nullopt;
        // The clip task's name for the same request: one streak, whoever asks.
        return Query{"clip files " + std::to_string(*clipNumber), *clipNumber, ""};
    }
    // Without a global shot id the listing would name some other shot.
    if (globalShotId.empty()) return std::nullopt;
    return Query{ShotLookUp::Resource(globalShotId), 0, globalShotId};
}

UploadDateFill::Date UploadDateFill::LookUp(SDK::IWebService& webService, Repository::IProxyShotData& shot,
                                            const Clips& clips) {
    const Pending pending{QueryOf(shot.GetGlobalShotID(), clips), ShotNumberFromName(shot.GetName()).value_or(0)};
    if (!pending.query) return std::string();
    std::string date;
    switch (Ask(webService, shot.GetId(), pending, date)) {
        case Outcome::Answered: return date;
        case Outcome::Refused: return std::string();
        case Outcome::Failed:
        case Outcome::AccountRefused:
        case Outcome::GivenUp:
        case Outcome::NotAsked: break;
    }
    return std::nullopt;
}

void UploadDateFill::NoteUnknown(int64_t shotId) {
    const HRESULT marked = repository_.MarkUploadDateUnknown(shotId);
    if (FAILED(marked)) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to mark the upload time of a download record as not known: it is not looked "
                     "up again. : ShotID=%lld",
                     Code(marked), Id(shotId));
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (givenUp_.count(shotId) == 0) pending_.emplace(shotId, std::nullopt);
}

void UploadDateFill::FillSome(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                              const Filled& filled) {
    size_t asked = 0;
    // One failure a fill tells that the route still fails: after it, the
    // look-ups that failed in its outage wait for the next fill, which keeps
    // a few failing on their own (each due again at every fill) from using
    // up the fill's asks, and the scout with them.
    bool probes = true;
    for (const int64_t shotId : PendingIds()) {
        if (asked >= LookUpsAtATime || stopRequested()) return;
        std::optional<Pending> pending = ReadBefore(shotId);
        if (!pending) pending = Read(shotId);
        if (!pending) {
            Settle(shotId, std::nullopt);
            continue;
        }
        if (!pending->query) {
            Settle(shotId, std::string());
            continue;
        }
        std::string date;
        const Outcome outcome = Ask(webService, shotId, *pending, date, probes);
        if (outcome == Outcome::NotAsked) continue;
        ++asked;
        switch (outcome) {
            case Outcome::Answered:
                Settle(shotId, date);
                if (!date.empty() && filled) filled(shotId, pending->shotNumber);
                break;
            case Outcome::Refused: Settle(shotId, std::string()); break;
            case Outcome::GivenUp: Settle(shotId, std::nullopt); break;
            // Not a stop when the look-ups fail as a whole (Ask holds the rest
            // but the probes): a few failing on their own, one due at every
            // call, would keep the records after them from ever being asked.
            case Outcome::Failed: probes = false; break;
            // Work in hand stops: the rest would only be refused too.
            case Outcome::AccountRefused: return;
            case Outcome::NotAsked: break;
        }
    }
}

UploadDateFill::Outcome UploadDateFill::Ask(SDK::IWebService& webService, int64_t shotId, const Pending& pending,
                                            std::string& date, bool probes) {
    const Query& query = *pending.query;
    quenna::net::ResourceRetry retry(book_, query.resource, RouteOf(query.globalShotId), pace_);
    if (retry.DueIn() > std::chrono::milliseconds::zero()) return Outcome::NotAsked;
    // While the route fails as a whole, only the look-ups that failed in it
    // probe for its end; one probes when none of them did (others' requests
    // put the route out, and nothing else may ask it again). A few look-ups
    // that fail on their own, alone asked, look the same to the record: one
    // not failing yet scouts once a period, and ends that if it is answered.
    ComPtr<quenna::net::IHttpAnswerRecord> record;
    quenna::QueryInterfaceAs(&webService, record.Put());
    const bool routeFails = quenna::net::ReadRouteAnswers(record.Get(), RouteOf(query.globalShotId)).outageSince != 0;
    RouteProbe& scout = query.globalShotId.empty() ? fileListScout_ : shotLookUpScout_;
    bool scouts = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (givenUp_.count(shotId) != 0) return Outcome::NotAsked;  // a shot downloaded again in this run
        if (!routeFails) {
            scout.Restart();
        } else if (failing_.count(query.resource) != 0) {
            if (!probes) return Outcome::NotAsked;
        } else if (!failing_.empty()) {
            if (!scout.Lets()) return Outcome::NotAsked;
            scout.Asked();  // no other scout meanwhile
            scouts = true;
        }
    }
    HRESULT result = S_OK;
    std::optional<SDK::AtomDateTime> updated;
    if (query.globalShotId.empty()) {
        ComPtr<SDK::IClipFilesElement> files;
        result = webService.GetClipFiles(nullptr, query.clipNumber, files.Put(), nullptr);
        if (SUCCEEDED(result) && files && files->GetClip() != nullptr) updated = files->GetClip()->GetUpdated();
    } else {
        ComPtr<SDK::IDataElementList> list;
        result = webService.GetShotList(1, -1, query.globalShotId.c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0,
                                        nullptr, nullptr, list.Put(), nullptr);
        ComPtr<SDK::IShotEntryElement> first;
        if (SUCCEEDED(result) && list && list->GetCount() > 0 &&
            SUCCEEDED(quenna::QueryInterfaceAs(list->GetItem(0), first.Put())) && first->GetUpdated() != nullptr) {
            updated = *first->GetUpdated();
        }
    }
    if (scouts) {
        // The next scout's wait runs from here: an ask that got no answer took the client's limit.
        std::lock_guard<std::mutex> lock(mutex_);
        scout.Asked();
    }
    if (FAILED(result)) {
        return NoteFailure(shotId, query, pending.shotNumber, result, retry.Failed(SDK::RetryStatusOf(result)));
    }
    retry.Served();
    NoteAnswered(query);
    date = updated ? DateText(*updated) : std::string();
    return Outcome::Answered;
}

void UploadDateFill::NoteAnswered(const Query& query) {
    int64_t ended = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failing_.erase(query.resource) > 0 && failing_.empty()) {
            ended = std::exchange(failuresInStreak_, 0);
            streakTold_ = false;
        }
    }
    if (ended > 0) {
        logger_.At(__FILE__, __LINE__)
            .Info("Upload times of downloaded shots are looked up on Veltro server again after %lld failed look-ups.",
                  static_cast<long long>(ended));
    }
}

UploadDateFill::Outcome UploadDateFill::NoteFailure(int64_t shotId, const Query& query, int32_t shotNumber,
                                                    HRESULT result, const quenna::net::RetryStep& step) {
    // The account, not the look-up: the reads of the feed tell it, and the
    // look-up waits for its login.
    if (step.accountRefused) return Outcome::AccountRefused;
    const bool givenUp = step.next == quenna::net::RetryStep::Next::GiveUp;
    bool tells = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (givenUp) {
            if (failing_.erase(query.resource) > 0 && failing_.empty()) {
                failuresInStreak_ = 0;
                streakTold_ = false;
            }
            if (!step.refused) givenUp_.insert(shotId);
        } else {
            // Once for the look-ups failing now, at the first failure that is
            // a look-up's own (not its route's outage, nor others failing with it).
            tells = step.tells && !std::exchange(streakTold_, true);
            failing_.insert(query.resource);
            ++failuresInStreak_;
        }
    }
    if (step.refused) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Veltro server refuses the look-up of the upload time of shot %d: its download record "
                     "has no date.",
                     Code(result), static_cast<int>(shotNumber));
        return Outcome::Refused;
    }
    if (givenUp) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] The look-up of the upload time of shot %d failed %d times in a row, %d of them while "
                     "the service answered others: its download record has no date until the next start.",
                     Code(result), static_cast<int>(shotNumber), static_cast<int>(step.failures),
                     static_cast<int>(step.counted));
        return Outcome::GivenUp;
    }
    if (tells) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to look up the upload time of shot %d on Veltro server: its download record "
                     "has no date until a look-up is answered. Look-ups are asked again, logged again when they are "
                     "answered.",
                     Code(result), static_cast<int>(shotNumber));
    }
    return Outcome::Failed;
}

std::vector<int64_t> UploadDateFill::PendingIds() {
    bool readStored = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readStored = !std::exchange(storedRead_, true);
    }
    if (readStored) {
        ComPtr<IRepositoryDataList> list;
        const HRESULT listed = repository_.GetDownloadShotsWithUnknownUploadDate(list.Put());
        if (FAILED(listed)) {
            logger_.At(__FILE__, __LINE__)
                .Warning("[0x%08X] Failed to read the download records whose upload time is not known: they are "
                         "looked up by the next start.",
                         Code(listed));
        }
        for (int32_t i = 0; SUCCEEDED(listed) && list && i < list->GetCount(); ++i) {
            ComPtr<IProxyDownloadShotData> record;
            if (FAILED(quenna::QueryInterfaceAs(list->GetAt(i), record.Put()))) continue;
            // Another server's shots are not this service's to look up.
            if (std::string_view(record->GetName()).substr(0, shotNamePrefix_.size()) != shotNamePrefix_) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            if (givenUp_.count(record->GetShotID()) == 0) pending_.emplace(record->GetShotID(), std::nullopt);
        }
    }
    std::vector<int64_t> ids;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [shotId, pending] : pending_) ids.push_back(shotId);
    return ids;
}

std::optional<UploadDateFill::Pending> UploadDateFill::ReadBefore(int64_t shotId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pending_.find(shotId);
    return found != pending_.end() ? found->second : std::nullopt;
}

std::optional<UploadDateFill::Pending> UploadDateFill::Read(int64_t shotId) {
    ComPtr<IProxyDownloadShotData> record;
    Clips clips;
    if (repository_.GetDownloadShotByShotId(shotId, record.Put()) != S_OK ||
        FAILED(ReadClips(repository_, shotId, clips))) {
        return std::nullopt;
    }
    const Pending pending{QueryOf(record->GetGlobalShotID(), clips), ShotNumberFromName(record->GetName()).value_or(0)};
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto found = pending_.find(shotId); found != pending_.end()) found->second = pending;
    return pending;
}

void UploadDateFill::Settle(int64_t shotId, const Date& date) {
    if (date) {
        ComPtr<IProxyDownloadShotData> record;
        HRESULT written = repository_.CreateDataAs(Repository::ProxyDownloadShotType, IProxyDownloadShotData::Iid,
                                                   record.PutVoid());
        if (SUCCEEDED(written)) written = record->SetUploadDate(date->c_str());
        if (SUCCEEDED(written)) {
            written = repository_.UpdateDownloadShotFields(shotId, record.Get(), DownloadShotColumn::UploadDate);
        }
        if (FAILED(written)) {
            logger_.At(__FILE__, __LINE__)
                .Warning("[0x%08X] Failed to write the upload time of a download record. : ShotID=%lld",
                         Code(written), Id(shotId));
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.erase(shotId);
}

}  // namespace Corvane::Model::Service
