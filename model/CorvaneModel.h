#pragma once

// What the program needs of the model library: its factory export and the
// class ids of its repositories and services.

#include "framework/object/Export.h"
#include "platform/WinTypes.h"

extern "C" CORVANE_EXPORT HRESULT CorvaneModel_CreateInstance(const GUID& classId, const GUID& iid, void** out);
