#pragma once

#include <string>
#include <string_view>

namespace Corvane::Model::Service {

// Text from the cloud service or from clip metadata made safe as one file or
// folder name inside a folder of ours: "/", "\", NUL and every other control
// character become "_"; "", "." and ".." become fallback. Any other name
// comes back byte for byte, so the paths stored for earlier downloads stay
// valid. Every piece of outside text that becomes part of a path goes
// through here.
std::string SafePathComponent(std::string_view text, std::string_view fallback = "_");

}  // namespace Corvane::Model::Service
