#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace Corvane::Model::Service {

// The side files (all but the main media) that a clip's deferred attempt had
// brought in whole: kept on disk for its next attempt in the same run, which
// takes them as they are instead of downloading them again (the main media
// resumes from its bytes on disk by itself).
//
// Any thread: the clip tasks of one run of the download manager share it.
class KeptClipFiles {
public:
    // The clip's attempt was deferred with these files whole (full paths).
    void Keep(int64_t clipId, std::set<std::string> paths) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (paths.empty()) {
            kept_.erase(clipId);
        } else {
            kept_[clipId] = std::move(paths);
        }
    }
    // The files kept for the clip, handed to the attempt that begins.
    std::set<std::string> Take(int64_t clipId) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = kept_.find(clipId);
        if (found == kept_.end()) return {};
        std::set<std::string> paths = std::move(found->second);
        kept_.erase(found);
        return paths;
    }

private:
    std::mutex mutex_;
    std::map<int64_t, std::set<std::string>> kept_;
};

}  // namespace Corvane::Model::Service
