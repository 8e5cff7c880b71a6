#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Corvane::Model::Service {

// Arguments of the services' log lines as their formats take them: a result
// code for "0x%08X" and a record id for "%lld".
inline uint32_t Code(HRESULT result) { return static_cast<uint32_t>(result); }
inline long long Id(int64_t id) { return static_cast<long long>(id); }

}  // namespace Corvane::Model::Service
