#pragma once

// The troubles of a service as a client's record of answers decides them
// (IHttpAnswerRecord): when an outage or a refusal of the account begins and
// ends, which one a trouble met belongs to, and who tells it.
//
// Sends are numbered as they start. A trouble met by a send started before
// the last one of its sort ended belongs to that one (an answer that was on
// its way as the service came back); one met while one goes on belongs to
// that; any other begins a new one.
//  - An outage ends once a send of the sort of its routes (a call, a
//    transfer), started after it began, is served: the service answers
//    again, as far as the record can tell. Files coming while only the
//    calls fail end nothing. A route that still fails stays in its outage
//    (the record keeps that by route), so it begins no other until it was
//    served again.
//  - A refusal ends once a call started after it began is served: the
//    files may be served without the account.
//
// Not locked: its owner's lock guards it.

#include <array>
#include <cstdint>

#include "framework/net/IHttpAnswerRecord.h"

namespace quenna::net {

class TroubleLedger {
public:
    struct Belongs {
        uint64_t number = 0;  // of the trouble
        bool goesOn = false;  // false: one that has ended (the failure was on its way as it did)
    };
    // A trouble met by a send of that number, or by what began at it;
    // lastSend: the number of the last send started now. The trouble it belongs to.
    // calls, transfers: met by routes of calls, of transfers (an outage of
    // the whole service: both).
    Belongs Met(Trouble trouble, uint64_t since, uint64_t lastSend, bool calls = true, bool transfers = false);
    // A send of that number was served; call: it was a call.
    void Served(uint64_t sendNumber, bool call);
    TroubleState State() const;
    // True for the first claim of the trouble of that number.
    bool Claim(Trouble trouble, uint64_t number);

private:
    struct Episode {
        uint64_t number = 0;   // 0: none yet
        bool goesOn = false;
        uint64_t beganAt = 0;  // the last send number when it began
        uint64_t endedBy = 0;  // the send whose answer ended it
        uint64_t claimed = 0;  // the highest number claimed
        bool calls = false;      // routes of calls are in it
        bool transfers = false;  // routes of transfers are in it
    };

    Episode& Of(Trouble trouble) { return episodes_[static_cast<size_t>(trouble)]; }

    std::array<Episode, 2> episodes_{};
};

}  // namespace quenna::net
