#include "framework/logging/SharedLogFile.h"

#include <sys/stat.h>

#include <map>
#include <utility>

namespace quenna::logging {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedLogFile>> files;
};

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

Registry& TheRegistry() {
    // Never destroyed: a sink may still close its file while the process ends.
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

std::shared_ptr<SharedLogFile> SharedLogFile::Open(const std::string& path) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Append: a file of the same name that exists already keeps its lines.
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "a"));
    if (!file) return nullptr;
    // Keyed by the file's identity, so that two spellings of one path share it.
    struct stat status {};
    if (::fstat(fileno(file.get()), &status) != 0) return nullptr;
    for (auto entry = registry.files.begin(); entry != registry.files.end();) {
        entry = entry->second.expired() ? registry.files.erase(entry) : std::next(entry);
    }
    const auto key = std::make_pair(status.st_dev, status.st_ino);
    if (auto it = registry.files.find(key); it != registry.files.end()) {
        if (std::shared_ptr<SharedLogFile> shared = it->second.lock()) return shared;
    }
    std::shared_ptr<SharedLogFile> opened(new SharedLogFile(file.get()));
    file.release();
    registry.files[key] = opened;
    return opened;
}

SharedLogFile::~SharedLogFile() { std::fclose(file_); }

void SharedLogFile::Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), file_);
    // On disk at once: the last lines before a crash or a kill matter most.
    std::fflush(file_);
}

}  // namespace quenna::logging
