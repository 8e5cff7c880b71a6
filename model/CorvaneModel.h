/*
 * Lets a program create the library's objects without including their classes: it passes a class
 * id from below and the id of the interface it wants to the factory function, and receives the
 * object through out.
 */
#pragma once

// What the program needs of the model library: its factory export and the
// class ids of its repositories and services.

#include "framework/object/Export.h"
#include "platform/WinTypes.h"

// C linkage keeps the exported name free of C++ mangling.
extern "C" CORVANE_EXPORT HRESULT CorvaneModel_CreateInstance(const GUID& classId, const GUID& iid, void** out);

namespace Corvane::Model {

// These values are compiled into the callers as well, so a changed id no longer matches in a
// program built with the old one. A new class needs an id here and a row in the ClassTable of
// ModelExports.cpp.
inline constexpr GUID CLSID_ProxyRepository = MakeGuid("{DEB2D058-06BC-4E9A-9115-AAA57AEEA2A0}");
inline constexpr GUID CLSID_SequenceRepository = MakeGuid("{92EAD3CC-9D61-48C5-8C3C-BA0659EC1B0C}");
inline constexpr GUID CLSID_HiResRepository = MakeGuid("{BCEC7988-216A-47F7-A469-1D0FF65B8BB5}");
inline constexpr GUID CLSID_DownloaderRepository = MakeGuid("{9838D160-1D6D-48A8-A4C9-05327B12CA25}");
inline constexpr GUID CLSID_ProxyDownloadManager = MakeGuid("{EEAA1DA5-9BC0-40EF-8BB8-8E4D903D07EF}");
inline constexpr GUID CLSID_ProxyCombineManager = MakeGuid("{13BC5CED-578A-4F81-B92E-3C4253569FAB}");
inline constexpr GUID CLSID_ProxyTranscodeManager = MakeGuid("{2E003D58-0D60-45D7-9773-5E288A703016}");
inline constexpr GUID CLSID_ProxyUpdateMonitor = MakeGuid("{F8DCB5B6-27A0-4DD6-A9B3-DEBEA7D08730}");
inline constexpr GUID CLSID_ThumbnailDownloadManager = MakeGuid("{3C2FD816-437D-49A5-A963-42D26185F27C}");
inline constexpr GUID CLSID_ProxyUploadManager = MakeGuid("{44549D7E-3248-4B09-B02D-6F89F49B2716}");
inline constexpr GUID CLSID_ThumbnailCreateManager = MakeGuid("{4F43A485-E99F-44D9-B04E-AC8648B042C6}");

}  // namespace Corvane::Model
