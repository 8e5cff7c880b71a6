#pragma once

// The clip metadata that a user may edit, as the cloud service keeps it.

#include <cstdint>

#include "platform/WinTypes.h"

namespace Corvane::SDK {

// Each text is either absent (the getter returns null) or present, possibly
// empty. A setter given null makes the text absent; a text longer than the
// field's limit (in bytes) is E_INVALIDARG and the field keeps its state.
// Limits: UserClipName, PlaceName, ProgramName, Purpose and Object 100 bytes;
// Creator, Shooter and Reporter 30; Altitude, Longitude and Latitude none.
struct IClipMetadata : IUnknown {
    static constexpr GUID Iid = MakeGuid("{9D247C4E-9E3D-43B7-8E4B-5218337C5902}");

    virtual const char* GetUserClipName() = 0;
    virtual HRESULT SetUserClipName(const char* value) = 0;
    virtual const char* GetCreator() = 0;
    virtual HRESULT SetCreator(const char* value) = 0;
    virtual const char* GetShooter() = 0;
    virtual HRESULT SetShooter(const char* value) = 0;
    virtual const char* GetPlaceName() = 0;
    virtual HRESULT SetPlaceName(const char* value) = 0;
    virtual const char* GetAltitude() = 0;
    virtual HRESULT SetAltitude(const char* value) = 0;
    virtual const char* GetLongitude() = 0;
    virtual HRESULT SetLongitude(const char* value) = 0;
    virtual const char* GetLatitude() = 0;
    virtual HRESULT SetLatitude(const char* value) = 0;
    virtual const char* GetProgramName() = 0;
    virtual HRESULT SetProgramName(const char* value) = 0;
    virtual int32_t GetSceneNo() = 0;
    virtual HRESULT SetSceneNo(int32_t value) = 0;
    virtual int32_t GetTakeNo() = 0;
    virtual HRESULT SetTakeNo(int32_t value) = 0;
    virtual const char* GetReporter() = 0;
    virtual HRESULT SetReporter(const char* value) = 0;
    virtual const char* GetPurpose() = 0;
    virtual HRESULT SetPurpose(const char* value) = 0;
    virtual const char* GetObject() = 0;
    virtual HRESULT SetObject(const char* value) = 0;

protected:
    ~IClipMetadata() = default;
};

}  // namespace Corvane::SDK
