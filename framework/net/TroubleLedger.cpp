/*
 * Keeps one record per trouble, reused for each new episode under the next number. Met opens an
 * episode or joins the latest, Served closes it, and Claim grants its telling once, whether or not
 * it still goes on.
 */
#include "framework/net/TroubleLedger.h"

namespace quenna::net {

TroubleLedger::Belongs TroubleLedger::Met(Trouble trouble, uint64_t since, uint64_t lastSend, bool calls,
                                          bool transfers) {
    Episode& episode = Of(trouble);
    // After an episode ended by send 9, a trouble since 8 gets the old number with goesOn false;
    // one since 9 begins the next.
    if (!episode.goesOn && (episode.number == 0 || since >= episode.endedBy)) {
        ++episode.number;
        episode.goesOn = true;
        // Sends up to this number had already started, so their success ends nothing: with 7 here,
        // only send 8 or later can.
        episode.beganAt = lastSend;
        episode.endedBy = 0;
        episode.calls = false;
        episode.transfers = false;
    }
    if (episode.goesOn) {
        episode.calls = episode.calls || calls;
        episode.transfers = episode.transfers || transfers;
    }
    return {episode.number, episode.goesOn};
}

void TroubleLedger::Served(uint64_t sendNumber, bool call) {
    for (Trouble trouble : {Trouble::Outage, Trouble::Refusal}) {
        Episode& episode = Of(trouble);
        if (!episode.goesOn || sendNumber <= episode.beganAt) continue;
        if (trouble == Trouble::Outage && !(call ? episode.calls : episode.transfers)) continue;
        if (trouble == Trouble::Refusal && !call) continue;
        episode.goesOn = false;
        episode.endedBy = sendNumber;
    }
}

TroubleState TroubleLedger::State() const {
    TroubleState state;
    state.outage = episodes_[static_cast<size_t>(Trouble::Outage)].number;
    state.outageGoesOn = episodes_[static_cast<size_t>(Trouble::Outage)].goesOn;
    state.refusal = episodes_[static_cast<size_t>(Trouble::Refusal)].number;
    state.refusalGoesOn = episodes_[static_cast<size_t>(Trouble::Refusal)].goesOn;
    return state;
}

bool TroubleLedger::Claim(Trouble trouble, uint64_t number) {
    Episode& episode = Of(trouble);
    // Numbers only grow, so claiming 3 also shuts out 1 and 2.
    if (number == 0 || number > episode.number || number <= episode.claimed) return false;
    episode.claimed = number;
    return true;
}

}  // namespace quenna::net
