#pragma once

#include <string>

namespace Corvane {

// Folders and files on the local disk, for the windows. Paths are UTF-8.
// GUI thread only (OpenLocalPath talks to the desktop).

// Creates the folder and every missing parent. True when the folder exists
// afterwards (also when it did before); false for an empty path or when it
// cannot be made (a file in the way, no permission).
bool MakeDirectory(const std::string& path);

// Opens an existing file or folder in the desktop's handler, as a local-file
// URL made by QUrl::fromLocalFile, so "#", "?" and "%" in a name stay part of
// the name. A relative path is taken from the current folder. False, and
// nothing opened, when the path does not exist.
bool OpenLocalPath(const std::string& path);

}  // namespace Corvane
