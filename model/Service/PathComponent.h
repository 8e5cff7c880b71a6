#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Corvane::Model::Service {

// The longest name of one folder entry that the file systems take, in bytes.
constexpr size_t MaxPathComponentBytes = 255;

// Text from the cloud service or from clip metadata made safe as one file or
// folder name inside a folder of ours: "/", "\", NUL and every other control
// character (C0, DEL and C1), and the bidirectional controls (U+202A-U+202E,
// U+2066-U+2069) that would let a name pose as another type, become "_";
// "", "." and ".." become fallback. A name longer than MaxPathComponentBytes
// is shortened (ShortenedName). Any other name comes back byte for byte, so
// the paths stored for earlier downloads stay valid. Every piece of outside
// text that becomes part of a path goes through here.
std::string SafePathComponent(std::string_view text, std::string_view fallback = "_");

// name + "." + extension as one file name, each part made safe as above;
// the name is shortened so that the whole fits, the extension is kept (cut
// with the name only when it leaves no room for a shortened one). Every file
// name made of a name and an extension of outside text is made here.
std::string SafeFileName(std::string_view name, std::string_view extension);

// A safe name that its caller lengthens by at most reserve bytes (a number,
// an extension) into a file name that still fits.
std::string SafeFileStem(std::string_view text, size_t reserve);

// name + extension within limit bytes: unchanged when it fits; otherwise
// name is cut at a UTF-8 character boundary and followed by "~" and 16 hex
// digits of a hash of the whole text, so that long names that differ only
// after the cut still differ in one folder; extension stays whole.
std::string ShortenedName(std::string_view name, std::string_view extension, size_t limit = MaxPathComponentBytes);

}  // namespace Corvane::Model::Service
