#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Corvane::Model::Service {

// The text rules of paths inside the services. Paths use "/" as separator;
// "\" counts only where a function says so.

// a and b joined with one "/" at the seam (only "/" counts there): a empty
// gives b, b empty gives a; "a/" + "/b" gives "a/b"; "a\" + "b" gives "a\/b".
std::string Join(std::string_view a, std::string_view b);

// folder (without its trailing "/" and "\") + "/" + name + "." + extension.
// name and extension go through SafeFileName.
std::string FilePath(std::string_view folder, std::string_view name, std::string_view extension);

// The pieces between the characters of delimiters; empty pieces are dropped.
std::vector<std::string> Split(std::string_view text, std::string_view delimiters);

// The pieces between the "/" of text, empty ones kept ("a//b" has three, "/a"
// begins with an empty one), except that a trailing "/" adds none and an
// empty text has no pieces.
std::vector<std::string> SplitPath(std::string_view text);

// path ending in "/": "" gives "/", "a\" gives "a\/".
std::string EnsureTrailingSlash(std::string_view path);

// path without its trailing "/" and "\" characters.
std::string TrimTrailingSeparators(std::string_view path);

}  // namespace Corvane::Model::Service
