#pragma once

#include <chrono>
#include <cstdint>

namespace Corvane::Model::Service {

// A shot to download. shotKey is the shot's database id, or its shot number
// in the queue of shots not yet in the database.
struct ShotDownloadRequest {
    int64_t shotKey = 0;
    bool resume = false;    // continue where the download stopped
    bool priority = false;  // the shot's clips go in front of the clip queue
    int32_t clipCount = 0;  // clips of the shot when it was parked as unpublished; 0 elsewhere

    // One request per shot: the flags of the first one stay.
    bool IsSameRequest(const ShotDownloadRequest& other) const { return shotKey == other.shotKey; }
};

// Where a clip's last attempt was deferred: at one of its files, or at its
// file list (its next attempt may fail there again and ask for no file).
enum class ClipDeferral : int32_t { None, AtFile, AtFileList };

// A clip to download, with the resume flag of its shot's request.
struct ClipDownloadRequest {
    int64_t shotId = 0;
    int64_t clipId = 0;
    bool resume = false;
    // A clip whose download was deferred (a file or its file list failed
    // while nothing else was answered) waits until due; a new one is due at once.
    ClipDeferral deferral = ClipDeferral::None;
    std::chrono::steady_clock::time_point due{};

    bool Deferred() const { return deferral != ClipDeferral::None; }

    bool IsSameRequest(const ClipDownloadRequest& other) const {
        return shotId == other.shotId && clipId == other.clipId && resume == other.resume;
    }
};

}  // namespace Corvane::Model::Service
