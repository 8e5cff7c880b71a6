#pragma once

// What the program needs of the model library: its factory export and the
// class ids of its repositories and services.

#include "framework/object/Export.h"
#include "platform/WinTypes.h"

extern "C" CORVANE_EXPORT HRESULT CorvaneModel_CreateInstance(const GUID& classId, const GUID& iid, void** out);

namespace Corvane::Model {

inline constexpr GUID CLSID_ProxyRepository = MakeGuid("{DEB2D058-06BC-4E9A-9115-AAA57AEEA2A0}");
inline constexpr GUID CLSID_SequenceRepository = MakeGuid("{92EAD3CC-9D61-48C5-8C3C-BA0659EC1B0C}");
inline constexpr GUID CLSID_HiResRepository = MakeGuid("{BCEC7988-216A-47F7-A469-1D0FF65B8BB5}");
inline constexpr GUID CLSID_DownloaderRepository = MakeGuid("{9838D160-1D6D-48A8-A4C9-05327B12CA25}");

}  // namespace Corvane::Model
