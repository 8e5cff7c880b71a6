#pragma once

#include <string>

namespace Corvane {

// Whether folders can be made inside folder (which is made first, with its
// parents, when it is missing). The probe makes a folder of a new, unique
// name there and removes just that folder again: nothing that was in folder
// before is touched, whatever its name.
bool CanCreateFolderIn(const std::string& folder);

}  // namespace Corvane
