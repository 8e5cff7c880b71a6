/*
 * Builds the URL and form texts of requests by working on their bytes. PercentEncode is the base
 * for all outside text: EncodePathSegment adds the refusal of dot segments, and EncodePathSegments
 * and RequestPath apply that segment by segment. JoinUrl and OriginText take whole URLs and encode
 * nothing.
 */
#include "sdk/webservice/UrlText.h"

#include <cctype>

namespace Corvane::SDK {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string JoinUrl(std::string_view base, std::string_view path) {
    std::string url(base);
    if (url.empty() || path.empty()) return url.append(path);
    const bool baseHasSlash = url.back() == '/';
    const bool pathHasSlash = path.front() == '/';
    if (baseHasSlash && pathHasSlash) {
        url.pop_back();
    } else if (!baseHasSlash && !pathHasSlash) {
        url += '/';
    }
    return url.append(path);
}

std::string OriginText(std::string_view url) {
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return {};
    const size_t authorityStart = schemeEnd + 3;
    std::string_view authority = url.substr(authorityStart, url.find_first_of("/?#", authorityStart) - authorityStart);
    // The last "@" counts, so a password that holds an "@" itself leaves no part of it in the
    // origin.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string origin = std::string(url.substr(0, authorityStart)) + std::string(authority);
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char byte : text) {
        // As a signed char a byte above 0x7F would be negative and index outside Hex; as unsigned,
        // 0xE9 becomes "%E9".
        const auto c = static_cast<unsigned char>(byte);
        if (IsUnreserved(c)) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += Hex[c >> 4];
            encoded += Hex[c & 0x0F];
        }
    }
    return encoded;
}

std::optional<std::string> EncodePathSegment(std::string_view text) {
    if (text == "." || text == "..") return std::nullopt;
    return PercentEncode(text);
}

std::optional<std::string> EncodePathSegments(std::string_view path) {
    std::string encoded;
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        const std::optional<std::string> segment = EncodePathSegment(path.substr(start, slash - start));
        if (!segment) return std::nullopt;
        encoded += *segment;
        if (slash == std::string_view::npos) return encoded;
        encoded += '/';
        start = slash + 1;
    }
}

RequestPath& RequestPath::Segment(std::string_view text) {
    const std::optional<std::string> segment = EncodePathSegment(text);
    if (segment) {
        text_ += *segment;
    } else {
        // Nothing is appended and no later call sets this back, so Text() then lacks the segment:
        // ask IsValid() before using it.
        valid_ = false;
    }
    return *this;
}

RequestPath CompanyPath(const char* company) {
    RequestPath path("/rest/users/");
    return path.Segment(company != nullptr && *company != '\0' ? company : "my_company");
}

}  // namespace Corvane::SDK
