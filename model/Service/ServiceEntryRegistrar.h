#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/logging/LoggerHelper.h"
#include "framework/net/RetryBook.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/RouteProbe.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

// What lets a route that fails as a whole be asked now and then by the
// registrations; kept across them (null: not held).
struct RegistrationProbes {
    // The clip metadata, asked while they fail as a whole (null: every registration asks).
    RouteProbe* clipMetadata = nullptr;
    // A shot whose clip list has not failed, while the clip lists fail as a
    // whole: the work in hand goes on past the shots failing to ask it (null:
    // it stops at the first one).
    RouteProbe* clipListScout = nullptr;
    // A shot whose clip list failed, asked again while the clip lists fail as
    // a whole (null: each as it is due).
    RouteProbe* clipListProbe = nullptr;
};

// Stores what the cloud service lists of one shot in the proxy repository:
// the shot record, its metadata, its clips and the shot's published state.
// A shot record is written whole only when it is new or its description is
// incomplete (no creation date yet), and then only its description columns
// (the download state stays); its metadata is rewritten every time; a clip
// record is written once.
//
// Made for one run of the shot list (the shot-list thread); borrows
// everything it is given.
class ServiceEntryRegistrar {
public:
    using Probes = RegistrationProbes;

    // clipListPace: how a shot's clip list that failed is asked again (the
    // retry rule of the web service keeps its streak across registrations).
    ServiceEntryRegistrar(Repository::IProxyRepository& repository, SDK::IWebService& webService, std::string serverUrl,
                          quenna::logging::LoggerHelper& logger, quenna::net::RetryPace clipListPace = {},
                          Probes probes = {})
        : repository_(repository),
          webService_(webService),
          serverUrl_(std::move(serverUrl)),
          logger_(logger),
          clipListPace_(clipListPace),
          probes_(probes) {}

    // How far the sequence for one shot came.
    enum class Step {
        Registered,      // the shot and its clips are stored (a clip may have failed: clipFailed)
        ShotFailed,      // the shot record could not be stored: nothing else was done
        ClipListFailed,  // the service's clip list could not be read: code
        ClipListWaits,   // its clip list failed before and is not due again yet: not asked (code S_FALSE,
                         // or ClipListsFailAsAWhole when it stops the work)
        Stopped,         // stopRequested answered true before a clip
    };
    // The code of a ClipListWaits that stops the work in hand: the clip
    // lists fail as a whole.
    static constexpr HRESULT ClipListsFailAsAWhole = E_ABORT;
    // What the retry rule calls a shot's clip list, whoever asks for it.
    static std::string ClipListResource(int32_t number) { return "clip list " + std::to_string(number); }

    struct Outcome {
        Step step = Step::Registered;
        HRESULT code = S_OK;
        bool clipFailed = false;
        // Registered only: the metadata or the published state could not be written.
        bool otherFailed = false;
        // Registered only: the stored shot is marked published.
        bool published = false;
        // ClipListFailed, ClipListWaits only: the clip lists fail as a whole
        // (the web service's record says so) or the account is refused. The
        // work in hand stops here; this failure is not logged, being the
        // service's, which is logged and told once.
        bool stopsWork = false;
        // ClipListFailed, ClipListWaits: not logged, being the service's trouble
        // (stopsWork) or maybe so (others of its route fail with it); it is
        // logged once it shows as the shot's own.
        bool quiet = false;
    };

    // The whole sequence for one listed shot, number being its title read
    // as a shot number (util::ReadShotNumber; the names are made from the number,
    // never from the title): shot, metadata, clips, published state;
    // stopRequested is asked before each request to the service and each
    // clip. Every failure is logged, but a quiet one (Outcome::quiet).
    Outcome Register(SDK::IShotEntryElement& entry, int32_t number, const std::function<bool()>& stopRequested);

    // S_OK stored (new or refilled), S_FALSE stored already complete (out is
    // the stored record either way), or the repository's failure. *inserted
    // (when given) tells whether the shot is new.
    HRESULT RegisterShotEntry(SDK::IShotEntryElement& entry, const std::string& name,
                              quenna::ComPtr<Repository::IProxyShotData>& out, bool* inserted = nullptr);
    // Rewrites the shot's metadata from the entry and from the user-editable
    // metadata of the first of clips (the service's clip list; null when it
    // could not be read). newShot: the shot was inserted just now.
    HRESULT RegisterShotMetadata(SDK::IShotEntryElement& entry, int64_t shotId, SDK::IDataElementList* clips,
                                 bool newShot);
    // S_OK stored, S_FALSE stored already (left unchanged), E_FAIL for an
    // entry without a clip tree, E_INVALIDARG for one whose title is not a
    // clip number, or the repository's failure. newShot: the
    // clip's shot was inserted just now, so the clip is not looked for.
    HRESULT RegisterClipEntry(SDK::IClipEntryElement& entry, int64_t shotId, int32_t index,
                              quenna::ComPtr<Repository::IProxyClipData>& out, bool newShot = false);
    // Marks the shot published (unless suspended) when it has no global shot
    // id or the service names a published date for it, and takes a longer
    // duration from the service. A failed service query changes nothing.
    HRESULT UpdatePublishedState(Repository::IProxyShotData& shot);

private:
    // Whether the route fails as a whole now, as the record of answers says.
    bool RouteFails(const char* route);
    // The user-edited metadata of the clip of that number, asked for unless
    // they fail as a whole and it is no probe's turn (null then, as when the ask fails).
    quenna::ComPtr<SDK::IClipMetadata> EditedMetadata(int32_t clipNumber);
    // While the clip lists fail as a whole: whether the work in hand goes on
    // past a shot whose clip list fails, to the scout's.
    bool ScoutGoesOn() const { return probes_.clipListScout != nullptr && probes_.clipListScout->Lets(); }

    Repository::IProxyRepository& repository_;
    SDK::IWebService& webService_;
    const std::string serverUrl_;
    quenna::logging::LoggerHelper& logger_;
    const quenna::net::RetryPace clipListPace_;
    const Probes probes_;
};

}  // namespace Corvane::Model::Service
