#pragma once

// The name under which the repository keeps a cloud shot, and the shot
// number read back from it.

#include <cstdint>
#include <string>

namespace Corvane {

// The service URL without one trailing "/", then "/Shots/", then the number.
std::string CloudShotName(const std::string& serviceUrl, int32_t shotNum);

// The shot number at the end of a stored shot name: the name split at "/"
// (empty pieces dropped) must have at least three pieces, the one before the
// last exactly "Shots"; the last piece is read as a number. -1 otherwise.
int32_t ShotNumberOfShotName(const char* name);

// The shot number of a stored shot name that belongs to the service at
// serviceUrl: the name begins with CloudShotName's text up to the number
// and ShotNumberOfShotName reads a number from it. -1 otherwise, also for
// the shots of another service whose address begins with the same text.
int32_t ShotNumberOfServiceShot(const std::string& serviceUrl, const char* name);

}  // namespace Corvane
