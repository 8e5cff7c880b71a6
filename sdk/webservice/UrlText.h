#pragma once

// The texts that requests are built from. Outside text (ids, names, numbers
// as text, form values) never goes into a URL or a form body unencoded.

#include <optional>
#include <string>
#include <string_view>

namespace Corvane::SDK {

// The base URL and a request path with exactly one "/" at the seam when both
// are non-empty; the path alone when the base is empty.
std::string JoinUrl(std::string_view base, std::string_view path);

// "scheme://host:port" of an absolute URL in lower case, without user
// information, path or query; "" for a text without "://". Two spellings of
// one base URL ("http://h/" and "HTTP://h") give the same text.
std::string OriginText(std::string_view url);

// Every byte but A-Z a-z 0-9 "-" "." "_" "~" as %XX (upper-case hex). Text
// made of those characters only comes back unchanged.
std::string PercentEncode(std::string_view text);

// One path segment from outside text, percent-encoded. "." and ".." are
// refused (no value): a server would read them as steps up the path.
std::optional<std::string> EncodePathSegment(std::string_view text);

// A relative path of segments such as "dir/file.mp4": each segment encoded,
// the "/" between them kept; no value when a segment is "." or "..".
std::optional<std::string> EncodePathSegments(std::string_view path);

// A relative request path put together from fixed texts of the service and
// segments of outside text (ids, names). Each outside segment is
// percent-encoded; one that is "." or ".." spoils the path, because a server
// would take it as a step up.
class RequestPath {
public:
    explicit RequestPath(std::string_view start) : text_(start) {}

    RequestPath& Fixed(std::string_view text) {
        text_ += text;
        return *this;
    }
    RequestPath& Segment(std::string_view text);

    // False once a segment was "." or "..".
    bool IsValid() const { return valid_; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    bool valid_ = true;
};

// "/rest/users/<company>", the path of a company account; "my_company" (the
// account's own company) when company is null or empty.
RequestPath CompanyPath(const char* company);

}  // namespace Corvane::SDK
