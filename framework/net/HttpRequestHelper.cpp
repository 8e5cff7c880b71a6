/*
 * Reads a request through its interface into plain values, turning each failed call into an
 * exception so that callers need no result checks. BuildUrl joins the URL and the encoded query,
 * and Read gathers all parts into one HttpRequestData. RangeStart works on such a copy, not on the
 * request.
 */
#include "framework/net/HttpRequestHelper.h"

#include <strings.h>

#include <charconv>

#include "framework/object/QuennaException.h"
#include "framework/object/TextBuffer.h"

namespace quenna::net {
namespace {

// Only failure codes throw; S_FALSE and other success codes pass.
void Check(HRESULT result, const char* message) {
    if (FAILED(result)) throw NetworkException(message, result);
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Reads one of the request's two pair lists.
template <class CountGetter, class PairGetter>
std::vector<std::pair<std::string, std::string>> ReadPairs(CountGetter count, PairGetter get,
                                                           const char* countMessage, const char* pairMessage) {
    std::vector<std::pair<std::string, std::string>> pairs;
    int32_t total = 0;
    Check(count(&total), countMessage);
    for (int32_t index = 0; index < total; ++index) {
        // Starts with null pointers, so a getter that succeeds without filling the pair leads to a
        // skipped pair, not to a read through garbage.
        HttpNameValue pair{};
        Check(get(index, &pair), pairMessage);
        if (pair.name == nullptr || pair.value == nullptr || *pair.name == '\0' || *pair.value == '\0') continue;
        // Copies the text at once, because the pointers belong to the request.
        pairs.emplace_back(pair.name, pair.value);
    }
    return pairs;
}

}  // namespace

int64_t HttpRequestData::RangeStart() const {
    for (const auto& [name, value] : headers) {
        // Header names match in any case, and the first Range header decides: later ones are not
        // looked at.
        if (strcasecmp(name.c_str(), "Range") != 0) continue;
        constexpr std::string_view prefix = "bytes=";
        if (value.compare(0, prefix.size(), prefix) != 0) return -1;
        // "bytes=-N" asks for the last N bytes: no first byte.
        int64_t start = -1;
        const char* first = value.data() + prefix.size();
        // Parsing stops at the first character that is not part of the number, so "bytes=500-999"
        // gives 500. "bytes=-200" parses as -200 and is turned into -1 below, as are text without
        // digits and a number too large for 64 bits.
        const auto [end, error] = std::from_chars(first, value.data() + value.size(), start);
        return error == std::errc() && end != first && start >= 0 ? start : -1;
    }
    return -1;
}

std::string HttpRequestHelper::PercentEncode(const std::string& text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    // The byte must be unsigned: as a negative char it would give a wrong index into Hex. A space
    // (0x20) becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9.
    for (const unsigned char c : text) {
        if (IsUnreserved(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += Hex[c >> 4];
            encoded += Hex[c & 0x0F];
        }
    }
    return encoded;
}

std::string HttpRequestHelper::BuildUrl() const {
    std::string url;
    Check(ReadText([&](char* b, int32_t n, int32_t* o) { return request_->GetUrl(b, n, o); }, url),
          "Failed to get URL.");
    if (url.empty()) throw NetworkException("URL is empty.", E_INVALIDARG);

    const auto parameters = ReadPairs(
        [&](int32_t* count) { return request_->GetQueryParameterCount(count); },
        [&](int32_t index, HttpNameValue* pair) { return request_->GetQueryParameter(index, pair); },
        "Failed to get query parameter count.", "Failed to get query parameter.");
    // Without parameters the URL goes out exactly as it was set, fragment included.
    if (parameters.empty()) return url;

    std::string fragment;
    // The fragment is cut off before the search for "?", since a question mark behind the "#" does
    // not start a query.
    if (const size_t hash = url.find('#'); hash != std::string::npos) {
        fragment = url.substr(hash);
        url.resize(hash);
    }
    std::string query;
    for (const auto& [name, value] : parameters) {
        if (!query.empty()) query += '&';
        query += PercentEncode(name) + '=' + PercentEncode(value);
    }
    // With x=1 to add, "/a" becomes "/a?x=1" and "/a?y=2" becomes "/a?y=2&x=1". "/a?" already ends
    // in a separator and gets no second one.
    const size_t questionMark = url.find('?');
    if (questionMark == std::string::npos) {
        url += '?';
    } else if (url.back() != '?' && url.back() != '&') {
        url += '&';
    }
    return url + query + fragment;
}

HttpMethod HttpRequestHelper::ReadMethod() const {
    int32_t method = 0;
    Check(request_->GetMethod(&method), "Failed to get request type.");
    return method;
}

std::vector<std::pair<std::string, std::string>> HttpRequestHelper::ReadHeaders() const {
    return ReadPairs([&](int32_t* count) { return request_->GetHeaderCount(count); },
                     [&](int32_t index, HttpNameValue* pair) { return request_->GetHeader(index, pair); },
                     "Failed to get header count.", "Failed to get header.");
}

std::string HttpRequestHelper::ReadBody() const {
    int32_t size = 0;
    // The first call has no buffer and only asks for the size; the second fetches the bytes.
    Check(request_->GetBody(nullptr, 0, &size), "Failed to get content.");
    std::string body(static_cast<size_t>(size > 0 ? size : 0), '\0');
    int32_t written = 0;
    if (size > 0) {
        Check(request_->GetBody(body.data(), size, &written), "Failed to get content.");
        // If fewer bytes came than were announced, the zero bytes left at the end are cut off.
        if (written >= 0 && written < size) body.resize(static_cast<size_t>(written));
    }
    return body;
}

std::vector<std::string> HttpRequestHelper::ReadFiles() const {
    int32_t count = 0;
    Check(request_->GetFileCount(&count), "Failed to get file count.");
    std::vector<std::string> files;
    for (int32_t index = 0; index < count; ++index) {
        const char* path = nullptr;
        Check(request_->GetFile(index, &path), "Failed to get file.");
        // A null path still takes a place, so the list is as long as the request's count.
        files.emplace_back(path != nullptr ? path : "");
    }
    return files;
}

HttpRequestData HttpRequestHelper::Read() const {
    HttpRequestData data;
    // An empty URL throws here, before anything else is read. A failure further down throws as
    // well, so no half-filled data is returned.
    data.url = BuildUrl();
    data.headers = ReadHeaders();
    data.method = ReadMethod();
    data.body = ReadBody();
    data.files = ReadFiles();
    return data;
}

}  // namespace quenna::net
