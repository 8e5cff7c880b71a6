#pragma once

#include <cstdint>
#include <mutex>

#include "framework/net/OutageTelling.h"

namespace Corvane {

using quenna::net::ServiceAnswers;

// Whether the user is to hear of a trouble of the service: each outage once,
// and each refusal of the account once, whichever of the controller's
// requests and the services' events notices it first; again only after the
// service has served since, by the rule of quenna::net::OutageTelling.
//
// That the service served is learnt from the record of every request: an
// outage ends with any send served after its telling, a call or a transfer
// (which counts as served as soon as its data begins); a refusal ends only
// with a call served after it, since the files may be served without the
// account. The two are told apart: a refusal that comes while an outage is
// told is told all the same, and the other way round.
//
// Any thread.
class OutageNotice {
public:
    // A request got no usable answer, or the record says that a kind of
    // request fails as a whole; answers: the record now. True for the first
    // of an outage, the one to tell.
    bool Noticed(const ServiceAnswers& answers);

    // The service refused the account or the proxy login; answers: the
    // record now. True for the first of a refusal, the one to tell.
    bool Refused(const ServiceAnswers& answers);

    // Whether an error that a service reports shows the user a box: an
    // outage (CORVANE_E_SERVICE_UNREACHABLE) and a refused login
    // (CORVANE_E_LOGIN_FAILED) once each, by the rules above; any other
    // error each time.
    bool Tells(int32_t code, const ServiceAnswers& answers);

private:
    std::mutex mutex_;
    quenna::net::OutageTelling outage_;   // under mutex_
    quenna::net::OutageTelling refusal_;  // under mutex_
};

}  // namespace Corvane
