#pragma once

// The rows that both framework libraries answer: Quenna has exactly these,
// Quenna.Qt has them first and its Qt-based classes after them.

#include <array>

#include "framework/Quenna.h"
#include "framework/object/ClassTable.h"
#include "framework/object/ErrorInfo.h"

namespace quenna {

inline constexpr std::array<ClassTableEntry, 1> QtFreeClassRows = {{
    {"Error Information", &CLSID_ErrorInfo, &CreateObject<ErrorInfo>},
}};

}  // namespace quenna
