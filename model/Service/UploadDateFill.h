#pragma once

// The upload times of downloaded shots: looked up when a shot is finished,
// and looked up again later for those whose look-up failed then.
//
// A shot's upload time is the update time of its entry on the service: for a
// shot of one clip, that of the "CLIP" entry of the clip's file list; for a
// shot of several clips, that of the shot feed's entry for its global shot
// id. A look-up that fails does not hold the shot: its download record is
// written with its upload time not known (IProxyRepository::
// MarkUploadDateUnknown, shown as no date), and the record is looked up
// again, a few at a time, until the service answers; also by a later run,
// which finds such records in the repository. A look-up that answers writes
// the time, or no date when the service has none for the shot, and the
// record is not looked up again.
//
// Each look-up is asked under the retry rule of the web service as a
// resource of its own, of its route (a shot's look-up in the feed, or a
// clip's file list), at a pace from a cycle up to the update period. While
// the record of answers says that its route fails as a whole, only those
// that failed are asked again as they come due, and the others wait until
// one is answered. The failures are logged when they begin and when they
// end, not once a shot.
//
// Threads: the service thread finishes shots (LookUp, NoteUnknown), the
// shot-list thread fills the dates in (FillSome), both at once. The
// repository and the logger are borrowed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/logging/LoggerHelper.h"
#include "framework/net/IRetryBook.h"
#include "framework/net/RetryBook.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/RouteProbe.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

class UploadDateFill {
public:
    // Look-ups asked at most by one FillSome.
    static constexpr size_t LookUpsAtATime = 4;

    using Clips = std::vector<quenna::ComPtr<Repository::IProxyClipData>>;
    // The date text of a download record (DateTimeOffset text with its
    // offset; empty when the service has none), or nothing when it is not
    // known yet.
    using Date = std::optional<std::string>;
    // A record whose upload time was filled in.
    using Filled = std::function<void(int64_t shotId, int32_t shotNumber)>;

    // shotNamePrefix: the beginning of the names of this server's shots;
    // book: the retry rule of the web service (null: its failures are not
    // counted); pace: how a failed look-up is asked again.
    UploadDateFill(Repository::IProxyRepository& repository, std::string shotNamePrefix,
                   quenna::logging::LoggerHelper& logger, quenna::ComPtr<quenna::net::IRetryBook> book,
                   quenna::net::RetryPace pace);

    // The upload time of a shot being finished, asked once; not asked while
    // the look-ups fail as a whole or while this one waits to be asked again.
    Date LookUp(SDK::IWebService& webService, Repository::IProxyShotData& shot, const Clips& clips);
    // The shot's download record was written without its upload time: it is
    // marked so, and looked up again.
    void NoteUnknown(int64_t shotId);
    // Asks a few of the look-ups due, those of records a former run left
    // without their time included, and writes what they find; filled hears
    // of each date written. Stops early when stopRequested says so, and at
    // the first look-up that meets the refused account; while the look-ups
    // fail as a whole, only those failing and a scout an update period ask.
    void FillSome(SDK::IWebService& webService, const std::function<bool()>& stopRequested, const Filled& filled);

private:
    // What a look-up asks for: the clip's file list, or the shot feed's entry
    // for the global shot id; resource names it for the retry rule.
    struct Query {
        std::string resource;
        int32_t clipNumber = 0;
        std::string globalShotId;
    };
    // A record to look up again, once read.
    struct Pending {
        std::optional<Query> query;  // none: the service cannot have a time for it
        int32_t shotNumber = 0;
    };
    enum class Outcome {
        Answered,        // the date, empty when the service has none
        Refused,         // refused for good: no date
        Failed,          // to be asked again
        AccountRefused,  // to be asked again, and nothing else before the login is let in
        GivenUp,         // it keeps failing while others are answered: not asked again in this run
        NotAsked,        // not due yet, or it waits while the look-ups fail as a whole
    };

    static std::optional<Query> QueryOf(const std::string& globalShotId, const Clips& clips);
    // Asks the record's look-up under the rule; date is set when it is answered.
    // Without probes, one that failed in its route's outage waits.
    Outcome Ask(SDK::IWebService& webService, int64_t shotId, const Pending& pending, std::string& date,
                bool probes = true);
    void NoteAnswered(const Query& query);
    Outcome NoteFailure(int64_t shotId, const Query& query, int32_t shotNumber, HRESULT result,
                        const quenna::net::RetryStep& step);
    // The records this run has to look up, those a former run left included
    // (read from the repository once).
    std::vector<int64_t> PendingIds();
    // What the record's look-up asks for, if it was read already.
    std::optional<Pending> ReadBefore(int64_t shotId) const;
    // What the record's look-up asks for, read now (once a run); nothing
    // when the record is gone or cannot be read.
    std::optional<Pending> Read(int64_t shotId);
    // Writes the date (empty: the service has none) unless there is nothing
    // to write (the record stays unknown for a later run), and takes the
    // record off the list.
    void Settle(int64_t shotId, const Date& date);

    Repository::IProxyRepository& repository_;
    const std::string shotNamePrefix_;
    quenna::logging::LoggerHelper& logger_;
    const quenna::ComPtr<quenna::net::IRetryBook> book_;
    const quenna::net::RetryPace pace_;

    mutable std::mutex mutex_;
    // Under mutex_: whether the records a former run left were read; the
    // records to look up again by shot id (nothing until read); those not
    // looked up again in this run; the look-ups in a failure streak, and the
    // failures since none was failing.
    bool storedRead_ = false;
    std::map<int64_t, std::optional<Pending>> pending_;
    std::set<int64_t> givenUp_;
    std::set<std::string> failing_;
    int64_t failuresInStreak_ = 0;
    bool streakTold_ = false;  // the failing look-ups were logged
    // Under mutex_: a look-up not failing yet, asked while its route fails as
    // a whole (one for the file lists, one for the look-ups by global shot id).
    RouteProbe fileListScout_;
    RouteProbe shotLookUpScout_;
};

}  // namespace Corvane::Model::Service
