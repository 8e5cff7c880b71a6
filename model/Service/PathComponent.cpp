#include "model/Service/PathComponent.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Corvane::Model::Service {
namespace {

// The part from the last "." on that a shortened name keeps, when it looks
// like an extension; longer ones are cut with the rest.
constexpr size_t MaxKeptExtensionBytes = 16;

// The bytes of the unsafe character at `at`, 0 when it is safe: "/", "\\",
// the C0 controls and DEL; the C1 controls U+0080-U+009F (C2 80-9F); the
// bidirectional controls U+202A-U+202E (E2 80 AA-AE) and U+2066-U+2069 (E2 81 A6-A9).
size_t UnsafeCharacterLength(std::string_view text, size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F) return 1;
    const size_t left = text.size() - at;
    const auto second = left >= 2 ? static_cast<unsigned char>(text[at + 1]) : 0;
    if (byte == 0xC2 && second >= 0x80 && second <= 0x9F) return 2;
    if (byte != 0xE2 || left < 3) return 0;
    const auto third = static_cast<unsigned char>(text[at + 2]);
    const bool embedding = second == 0x80 && third >= 0xAA && third <= 0xAE;
    const bool isolate = second == 0x81 && third >= 0xA6 && third <= 0xA9;
    return embedding || isolate ? 3 : 0;
}

// The characters made safe, nothing cut.
std::string ReplaceUnsafeCharacters(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (const size_t unsafe = UnsafeCharacterLength(text, i); unsafe > 0) {
            safe.push_back('_');
            i += unsafe - 1;
        } else {
            safe.push_back(text[i]);
        }
    }
    return safe;
}

std::string SafeOrFallback(std::string_view text, std::string_view fallback) {
    if (text.empty() || text == "." || text == "..") return std::string(fallback);
    return ReplaceUnsafeCharacters(text);
}

// FNV-1a: the same text gives the same name in every run and on every machine.
uint64_t StableHash(std::string_view a, std::string_view b) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (const std::string_view part : {a, b}) {
        for (const char c : part) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001B3ULL;
        }
    }
    return hash;
}

// The first bytes of text, at most `bytes` of them, never splitting a UTF-8 character.
std::string CutAtCharacter(std::string_view text, size_t bytes) {
    if (bytes >= text.size()) return std::string(text);
    size_t keep = bytes;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    return std::string(text.substr(0, keep));
}

}  // namespace

std::string ShortenedName(std::string_view name, std::string_view extension, size_t limit) {
    if (name.size() + extension.size() <= limit) return std::string(name) + std::string(extension);
    char tag[18];
    std::snprintf(tag, sizeof tag, "~%016llx", static_cast<unsigned long long>(StableHash(name, extension)));
    const std::string_view tagText(tag, 17);
    if (tagText.size() > limit) {
        return CutAtCharacter(name, limit);
    }
    if (extension.size() + tagText.size() > limit) {
        // No room for the extension: it is cut with the name.
        return ShortenedName(std::string(name) + std::string(extension), {}, limit);
    }
    return CutAtCharacter(name, limit - extension.size() - tagText.size()) + std::string(tagText) +
           std::string(extension);
}

std::string SafePathComponent(std::string_view text, std::string_view fallback) {
    const std::string safe = SafeOrFallback(text, fallback);
    if (safe.size() <= MaxPathComponentBytes) return safe;
    const size_t dot = safe.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && safe.size() - dot <= MaxKeptExtensionBytes;
    const size_t split = hasExtension ? dot : safe.size();
    return ShortenedName(std::string_view(safe).substr(0, split), std::string_view(safe).substr(split));
}

std::string SafeFileName(std::string_view name, std::string_view extension) {
    return ShortenedName(SafeOrFallback(name, "_"), "." + SafeOrFallback(extension, "_"));
}

std::string SafeFileStem(std::string_view text, size_t reserve) {
    const size_t limit = reserve < MaxPathComponentBytes ? MaxPathComponentBytes - reserve : 1;
    return ShortenedName(SafeOrFallback(text, "_"), {}, limit);
}

}  // namespace Corvane::Model::Service
