#pragma once

// What callers in other libraries need of the cloud client library: its
// factory export and the class ids of its classes.

#include "framework/object/Export.h"
#include "platform/WinTypes.h"

extern "C" CORVANE_EXPORT HRESULT CorvaneSDK_CreateInstance(const GUID& classId, const GUID& iid, void** out);

namespace Corvane::SDK {

inline constexpr GUID CLSID_WebService = MakeGuid("{F73723DB-1B73-429B-A841-7E6ABB3921DD}");
inline constexpr GUID CLSID_XmlClipSerializer = MakeGuid("{037A11C5-6CF3-4086-BA04-028E5F4AA34F}");

}  // namespace Corvane::SDK
