#pragma once

#include <cstdint>
#include <string>

#include "framework/net/IRetryBook.h"
#include "framework/object/ComPtr.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

// One shot of the feed looked up by its global shot id, under the retry rule
// of the web service whoever asks (a registration's published state, the
// update's look at an unpublished shot, a download's upload date): a look-up
// that failed is not asked again, by anyone, before its delay has passed.
class ShotLookUp {
public:
    // book: the rule's book to keep it in (null: the web service's).
    ShotLookUp(SDK::IWebService& webService, const std::string& globalShotId, quenna::net::RetryPace pace,
               quenna::ComPtr<quenna::net::IRetryBook> book = {});

    // What the rule calls the look-up of that shot.
    static std::string Resource(const std::string& globalShotId) { return "shot look-up " + globalShotId; }

    // Whether a look-up that failed waits for its delay now: nothing is to be asked.
    bool Waits() const;
    // Whether its last look-up failed (a streak of its own goes on).
    bool Failing() const { return retry_.Streak().failures > 0; }
    // Asks for at most count entries (-1: as the service pages them) and notes how it went.
    HRESULT Ask(int32_t count, quenna::ComPtr<SDK::IDataElementList>& list);
    // Whether the failure of the last Ask is the one to log (RetryStep::tells).
    bool FailureTells() const { return failureTells_; }

private:
    SDK::IWebService& webService_;
    const std::string globalShotId_;
    quenna::net::ResourceRetry retry_;
    bool failureTells_ = false;
};

}  // namespace Corvane::Model::Service
