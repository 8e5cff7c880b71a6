#pragma once

#include <string>

namespace Corvane::Model::Service {

// The cloud login a network service hands to its web service
// ("Network.Veltro.UserID", "Network.Veltro.Password").
struct ServiceCredential {
    std::string userId;
    std::string password;
};

}  // namespace Corvane::Model::Service
