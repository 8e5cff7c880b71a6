#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/net/NetInterfaces.h"
#include "framework/object/ComPtr.h"

namespace quenna::net {

// What the client sends for one request, read out of its record.
struct HttpRequestData {
    HttpMethod method = 0;
    std::string url;
    // Only pairs whose name and value are both non-empty, in request order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::vector<std::string> files;

    // The first byte asked for by a "Range: bytes=N-..." header, or -1.
    int64_t RangeStart() const;
};

// Reads a request record for sending. Every operation raises
// NetworkException with the failing call's code.
class HttpRequestHelper {
public:
    explicit HttpRequestHelper(IHttpRequest* request) : request_(request) {}

    // The URL with the query parameters appended, names and values
    // percent-encoded (all but A-Z a-z 0-9 - . _ ~). Pairs with an empty name
    // or value are left out. The query starts with "?", or continues with "&"
    // when the URL has one already, and goes in front of a "#" fragment.
    std::string BuildUrl() const;
    HttpMethod ReadMethod() const;
    std::vector<std::pair<std::string, std::string>> ReadHeaders() const;
    std::string ReadBody() const;
    std::vector<std::string> ReadFiles() const;
    // All of the above.
    HttpRequestData Read() const;

    static std::string PercentEncode(const std::string& text);

private:
    ComPtr<IHttpRequest> request_;
};

}  // namespace quenna::net
