#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace util {

// Remembers texts so that a line about each is logged once however often
// it comes back (an entry of the cloud service met again at every read).
// Keeps at most `limit` texts: past that nothing counts as new any more, so
// a service that sends ever new texts cannot make it grow without end.
// Any thread.
class SeenTexts {
public:
    explicit SeenTexts(size_t limit = 1000) : limit_(limit) {}

    // True the first time text is met.
    bool IsNew(std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (seen_.size() >= limit_) return false;
        return seen_.emplace(text).second;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.clear();
    }

private:
    const size_t limit_;
    std::mutex mutex_;
    std::set<std::string, std::less<>> seen_;
};

// Up to maxBytes bytes of text for a log line: printable ASCII as it is,
// every other byte as \xNN, "..." after a cut.
inline std::string PrintableExcerpt(std::string_view text, size_t maxBytes = 64) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string excerpt;
    for (size_t i = 0; i < text.size() && i < maxBytes; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            excerpt += static_cast<char>(byte);
        } else {
            excerpt.append("\\x").append(1, Digits[byte >> 4]).append(1, Digits[byte & 0x0F]);
        }
    }
    if (text.size() > maxBytes) excerpt += "...";
    return excerpt;
}

}  // namespace util
