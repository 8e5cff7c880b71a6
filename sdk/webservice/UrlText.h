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

}  // namespace Corvane::SDK
