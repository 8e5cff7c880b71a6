#pragma once

// How a caller tells the user of the service's troubles that a client's
// record decides (IHttpAnswerRecord): each outage and each refusal of the
// account once, whoever meets it first. Header only: the model and the
// application use it without the network library.

#include <cstdint>
#include <string>

#include "framework/net/IHttpAnswerRecord.h"

namespace quenna::net {

// A caller met an outage of the route that the record cannot tell by itself
// (since: the record's last send number when what met it began). True when
// the caller is the one to tell it.
inline bool ClaimOutageMet(IHttpAnswerRecord* record, const std::string& route, uint64_t since) {
    uint64_t number = 0;
    return record != nullptr && SUCCEEDED(record->NoteOutage(route.c_str(), since, &number)) &&
           record->ClaimTelling(static_cast<int32_t>(Trouble::Outage), number);
}

// A caller met a refusal of the account: true when it is the one to tell it.
inline bool ClaimRefusalMet(IHttpAnswerRecord* record) {
    return record != nullptr &&
           record->ClaimTelling(static_cast<int32_t>(Trouble::Refusal), ReadTroubles(record).refusal);
}

// What a caller that looks at the record now and then is to tell: each
// trouble that began since its last look, when no one told it first.
//
// Not locked: one thread.
class TroubleWatch {
public:
    struct Tellings {
        bool outage = false;
        bool refusal = false;
    };

    Tellings Look(IHttpAnswerRecord* record) {
        Tellings tellings;
        if (record == nullptr) return tellings;
        const TroubleState now = ReadTroubles(record);
        tellings.outage = Claims(record, Trouble::Outage, now.outage, seenOutage_);
        tellings.refusal = Claims(record, Trouble::Refusal, now.refusal, seenRefusal_);
        return tellings;
    }

private:
    static bool Claims(IHttpAnswerRecord* record, Trouble trouble, uint64_t number, uint64_t& seen) {
        if (number <= seen) return false;
        seen = number;
        return record->ClaimTelling(static_cast<int32_t>(trouble), number);
    }

    uint64_t seenOutage_ = 0;
    uint64_t seenRefusal_ = 0;
};

}  // namespace quenna::net
