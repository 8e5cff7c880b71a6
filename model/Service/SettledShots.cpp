#include "model/Service/SettledShots.h"

#include <optional>

#include "framework/object/TextFormat.h"
#include "model/Service/EntryNames.h"
#include "model/Service/LogArguments.h"

namespace Corvane::Model::Service {

namespace {

// What "published" an entry names.
constexpr const char* UnpublishedEntry = " unpublished";
// What the registration found: not published yet.
constexpr const char* UnpublishedShot = " waiting";

// The entry's state as the repository keeps it: its update time,
// "2024-05-01T10:20:30+540" (the offset in minutes; every field in decimal,
// so that two texts are equal exactly when the times are), then
// UnpublishedEntry when it names no published date. A published shot's
// published entry is kept as the time alone, the form earlier versions kept,
// so shots they kept stay settled. Nothing for an entry without an update
// time, which counts as changed at every read.
std::optional<std::string> EntryState(SDK::IShotEntryElement& entry) {
    const SDK::AtomDateTime* updated = entry.GetUpdated();
    if (updated == nullptr || updated->year < 1) return std::nullopt;
    const SDK::AtomDateTime* published = entry.GetPublished();
    return quenna::FormatText("%04d-%02d-%02dT%02d:%02d:%02d%+d%s", updated->year, updated->month, updated->day,
                              updated->hour, updated->minute, updated->second, updated->offset,
                              published != nullptr && published->year >= 1 ? "" : UnpublishedEntry);
}

}  // namespace

SettledShots::State SettledShots::Of(int32_t number, SDK::IShotEntryElement& entry) {
    const std::optional<std::string> state = EntryState(entry);
    if (!state) return State::Changed;
    const std::string name = ShotName(number);
    for (const State kept : {State::Published, State::Unpublished}) {
        const std::string text = kept == State::Published ? *state : *state + UnpublishedShot;
        const HRESULT found = repository_.IsShotEntryTimeKept(name.c_str(), text.c_str());
        if (FAILED(found)) {
            NoteFailure(found, number);
            return State::Changed;
        }
        if (found == S_OK) return kept;
    }
    return State::Changed;
}

bool SettledShots::Keep(int32_t number, SDK::IShotEntryElement& entry, bool published) {
    const std::optional<std::string> state = EntryState(entry);
    if (!state) {
        Forget(number);
        return false;
    }
    const std::string text = published ? *state : *state + UnpublishedShot;
    const HRESULT kept = repository_.KeepShotEntryTime(ShotName(number).c_str(), text.c_str());
    if (FAILED(kept)) NoteFailure(kept, number);
    return true;
}

void SettledShots::Forget(int32_t number) {
    const HRESULT forgotten = repository_.KeepShotEntryTime(ShotName(number).c_str(), nullptr);
    if (FAILED(forgotten)) NoteFailure(forgotten, number);
}

std::string SettledShots::ShotName(int32_t number) const {
    return MakeShotName(serverUrl_, std::to_string(number));
}

void SettledShots::NoteFailure(HRESULT code, int32_t number) {
    if (failureNoted_) return;
    failureNoted_ = true;
    logger_.At(__FILE__, __LINE__)
        .Warning("Failed to read or keep the registered state of shot %d.(0x%08X) : such shots are registered "
                 "again at the next update.",
                 static_cast<int>(number), Code(code));
}

}  // namespace Corvane::Model::Service
