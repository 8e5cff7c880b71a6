#pragma once

// The elements of the member and camcorder answers of the cloud service: a
// member entry with its hCard, a camcorder entry with its equipment and
// equipment status, the detail of one camcorder and a member's device list.
// The web service fills them from the records of AtomUserReader.h. The
// operations of each interface are in their binary order; child and list
// getters lend their result, text getters never return null. Child creates
// hand the child out with a reference: a strict create needs an out pointer
// and answers S_OK also for an existing child; a lenient create accepts a
// null out and answers S_FALSE for an existing child.

#include <cstdint>

#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/AtomValues.h"
#include "sdk/element/DataElementInterfaces.h"

namespace Corvane::SDK {

// One role of a member: the code of an equipment function token
// (FunctionNameToCode). The element's generic text keeps the token itself,
// so that a token outside the code table survives (see UserRoleToken).
struct IUserRoleElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{CA3F89F4-88DD-4BDC-B6B0-D3B2651EA1D8}");

    virtual int32_t GetRole() = 0;
    virtual HRESULT SetRole(int32_t value) = 0;

protected:
    ~IUserRoleElement() = default;
};

// One note of a member's hCard.
struct IUserNoteItemElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{B8853F87-12C6-4D9C-9A49-7BBA5388DC56}");

    virtual const char* GetKey() = 0;
    virtual HRESULT SetKey(const char* value) = 0;
    virtual const char* GetValue() = 0;
    virtual HRESULT SetValue(const char* value) = 0;

protected:
    ~IUserNoteItemElement() = default;
};

// A member's hCard. Roles holds IUserRoleElement items and Notes
// IUserNoteItemElement items, in document order; Tz is the time zone's
// offset from UTC in minutes.
struct IUserVCardElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{80423514-8F34-4B5C-A718-E9C32A8BD14B}");

    virtual const char* GetFn() = 0;
    virtual HRESULT SetFn(const char* value) = 0;
    virtual const char* GetFamilyName() = 0;
    virtual HRESULT SetFamilyName(const char* value) = 0;
    virtual const char* GetGivenName() = 0;
    virtual HRESULT SetGivenName(const char* value) = 0;
    virtual const char* GetOrg() = 0;
    virtual HRESULT SetOrg(const char* value) = 0;
    virtual IDataElementList* GetRoles() = 0;
    virtual const char* GetTitle() = 0;
    virtual HRESULT SetTitle(const char* value) = 0;
    virtual const char* GetEmail() = 0;
    virtual HRESULT SetEmail(const char* value) = 0;
    virtual IDataElementList* GetNotes() = 0;
    virtual int32_t GetTz() = 0;
    virtual HRESULT SetTz(int32_t value) = 0;
    virtual const char* GetLang() = 0;
    virtual HRESULT SetLang(const char* value) = 0;

protected:
    ~IUserVCardElement() = default;
};

// One member of the company account. Links holds IEntryLinkElement items.
struct IUserEntryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{C4FE2DDC-B48F-4F89-ABE6-A87C69A69441}");

    virtual const char* GetTitle() = 0;
    virtual HRESULT SetTitle(const char* value) = 0;
    virtual const char* GetId() = 0;
    virtual HRESULT SetId(const char* value) = 0;
    virtual IDataElementList* GetLinks() = 0;
    virtual IUserElement* GetAuthor() = 0;
    virtual HRESULT CreateAuthor(IUserElement** out) = 0;  // lenient
    virtual HRESULT RemoveAuthor() = 0;
    virtual AtomDateTime GetUpdated() = 0;
    virtual HRESULT SetUpdated(const AtomDateTime* value) = 0;
    virtual IUserVCardElement* GetVCard() = 0;
    virtual HRESULT CreateVCard(IUserVCardElement** out) = 0;  // strict
    virtual HRESULT RemoveVCard() = 0;

protected:
    ~IUserEntryElement() = default;
};

// The "summary" block of a camcorder's equipment status. The function lists
// are the texts of the answer.
struct IEquipStatusSummaryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{814BD811-3BE1-41E1-8A7C-11D5671B37C4}");

    virtual const char* GetVersion() = 0;
    virtual HRESULT SetVersion(const char* value) = 0;
    virtual const char* GetAvailableFunctions() = 0;
    virtual HRESULT SetAvailableFunctions(const char* value) = 0;
    virtual const char* GetEnabledFunctions() = 0;
    virtual HRESULT SetEnabledFunctions(const char* value) = 0;
    virtual const char* GetUser() = 0;
    virtual HRESULT SetUser(const char* value) = 0;
    virtual const char* GetCustomizedBits() = 0;
    virtual HRESULT SetCustomizedBits(const char* value) = 0;

protected:
    ~IEquipStatusSummaryElement() = default;
};

// The "properties" block of a camcorder's equipment status.
struct IEquipStatusPropertiesElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{7DB3841F-220C-43A5-AF58-9D8CE67325E6}");

    virtual const char* GetActivities() = 0;
    virtual HRESULT SetActivities(const char* value) = 0;
    virtual const char* GetMediaSerial() = 0;
    virtual HRESULT SetMediaSerial(const char* value) = 0;
    virtual const char* GetMediaType() = 0;
    virtual HRESULT SetMediaType(const char* value) = 0;
    virtual const char* GetMediaRemain() = 0;
    virtual HRESULT SetMediaRemain(const char* value) = 0;
    virtual const char* GetBattery() = 0;
    virtual HRESULT SetBattery(const char* value) = 0;
    virtual const char* GetAltitude() = 0;
    virtual HRESULT SetAltitude(const char* value) = 0;
    virtual const char* GetLongitude() = 0;
    virtual HRESULT SetLongitude(const char* value) = 0;
    virtual const char* GetLatitude() = 0;
    virtual HRESULT SetLatitude(const char* value) = 0;
    virtual const char* GetGpsSource() = 0;
    virtual HRESULT SetGpsSource(const char* value) = 0;

protected:
    ~IEquipStatusPropertiesElement() = default;
};

// The "device" inside the "streaming" block.
struct IEquipStatusStreamDeviceElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{CF3B5E53-8B56-440A-9AF5-6106E3A7BAAC}");

    virtual const char* GetVendor() = 0;
    virtual HRESULT SetVendor(const char* value) = 0;
    virtual const char* GetSerial() = 0;
    virtual HRESULT SetSerial(const char* value) = 0;
    virtual const char* GetMessage() = 0;
    virtual HRESULT SetMessage(const char* value) = 0;
    virtual const char* GetRtmpStatus() = 0;
    virtual HRESULT SetRtmpStatus(const char* value) = 0;
    virtual const char* GetType() = 0;
    virtual HRESULT SetType(const char* value) = 0;
    virtual const char* GetCurrent() = 0;
    virtual HRESULT SetCurrent(const char* value) = 0;
    virtual const char* GetBattery() = 0;
    virtual HRESULT SetBattery(const char* value) = 0;
    virtual const char* GetIntensity() = 0;
    virtual HRESULT SetIntensity(const char* value) = 0;
    virtual const char* GetBitrateUp() = 0;
    virtual HRESULT SetBitrateUp(const char* value) = 0;
    virtual const char* GetBitrateDown() = 0;
    virtual HRESULT SetBitrateDown(const char* value) = 0;

protected:
    ~IEquipStatusStreamDeviceElement() = default;
};

// The "streaming" block of a camcorder's equipment status.
struct IEquipStatusStreamingElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{2A1156B5-87C9-48E0-B698-7CC5DA23E060}");

    virtual const char* GetNetwork() = 0;
    virtual HRESULT SetNetwork(const char* value) = 0;
    virtual const char* GetVersion() = 0;
    virtual HRESULT SetVersion(const char* value) = 0;
    virtual const char* GetAvailableStreaming() = 0;
    virtual HRESULT SetAvailableStreaming(const char* value) = 0;
    virtual const char* GetEnabledStreaming() = 0;
    virtual HRESULT SetEnabledStreaming(const char* value) = 0;
    virtual const char* GetIpAddress() = 0;
    virtual HRESULT SetIpAddress(const char* value) = 0;
    virtual const char* GetPort() = 0;
    virtual HRESULT SetPort(const char* value) = 0;
    virtual const char* GetActive() = 0;
    virtual HRESULT SetActive(const char* value) = 0;
    virtual const char* GetPair() = 0;
    virtual HRESULT SetPair(const char* value) = 0;
    virtual IEquipStatusStreamDeviceElement* GetDevice() = 0;
    virtual HRESULT CreateDevice(IEquipStatusStreamDeviceElement** out) = 0;  // strict
    virtual HRESULT RemoveDevice() = 0;
    // The same device as GetDevice; the slot is kept for the binary order.
    virtual IEquipStatusStreamDeviceElement* GetDeviceObject() = 0;

protected:
    ~IEquipStatusStreamingElement() = default;
};

// The "ftp" block of a camcorder's equipment status.
struct IEquipStatusFtpElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{77C87E74-A3B1-427A-8658-6238E9E9959C}");

    virtual const char* GetProtocol() = 0;
    virtual HRESULT SetProtocol(const char* value) = 0;
    virtual const char* GetContentNotification() = 0;
    virtual HRESULT SetContentNotification(const char* value) = 0;
    virtual const char* GetRemainedProxy() = 0;
    virtual HRESULT SetRemainedProxy(const char* value) = 0;
    virtual const char* GetRemainedPlaylist() = 0;
    virtual HRESULT SetRemainedPlaylist(const char* value) = 0;

protected:
    ~IEquipStatusFtpElement() = default;
};

// The operations that both status interfaces below share, in their binary
// order. Not an interface of its own: it has no id, and no class answers it.
struct IEquipStatusBlockElement : IDataElement {
    virtual AtomDateTime GetUpdate() = 0;
    virtual HRESULT SetUpdate(const AtomDateTime* value) = 0;
    virtual IEquipStatusSummaryElement* GetSummary() = 0;
    virtual HRESULT CreateSummary(IEquipStatusSummaryElement** out) = 0;  // strict
    virtual HRESULT RemoveSummary() = 0;
    virtual IEquipStatusPropertiesElement* GetProperties() = 0;
    virtual HRESULT CreateProperties(IEquipStatusPropertiesElement** out) = 0;  // strict
    virtual HRESULT RemoveProperties() = 0;
    virtual IEquipStatusStreamingElement* GetStreaming() = 0;
    virtual HRESULT CreateStreaming(IEquipStatusStreamingElement** out) = 0;  // strict
    virtual HRESULT RemoveStreaming() = 0;
    virtual IEquipStatusFtpElement* GetFtp() = 0;
    virtual HRESULT CreateFtp(IEquipStatusFtpElement** out) = 0;  // strict
    virtual HRESULT RemoveFtp() = 0;

protected:
    ~IEquipStatusBlockElement() = default;
};

// The "status" block of a camcorder's equipment, as the camcorder list carries it.
struct IEquipStatusElement : IEquipStatusBlockElement {
    static constexpr GUID Iid = MakeGuid("{C66DC315-500D-468C-9B9B-DA1171868D2D}");

protected:
    ~IEquipStatusElement() = default;
};

// The same block as the detail of one camcorder carries it.
struct IEquipStatusOnlineElement : IEquipStatusBlockElement {
    static constexpr GUID Iid = MakeGuid("{26601B27-C3C8-4312-968A-A1FC973DBF79}");

protected:
    ~IEquipStatusOnlineElement() = default;
};

// The texts that both equipment interfaces below start with, in their binary
// order: what identifies a camcorder. Firmware holds the "firmware" text of
// the equipment block. Not an interface of its own: it has no id, and no
// class answers it.
struct IEquipmentIdentityElement : IDataElement {
    virtual const char* GetFirmware() = 0;
    virtual HRESULT SetFirmware(const char* value) = 0;
    virtual const char* GetName() = 0;
    virtual HRESULT SetName(const char* value) = 0;
    virtual const char* GetType() = 0;
    virtual HRESULT SetType(const char* value) = 0;
    virtual const char* GetNetworkId() = 0;
    virtual HRESULT SetNetworkId(const char* value) = 0;
    virtual const char* GetSerial() = 0;
    virtual HRESULT SetSerial(const char* value) = 0;
    virtual const char* GetFirmwareVersion() = 0;
    virtual HRESULT SetFirmwareVersion(const char* value) = 0;

protected:
    ~IEquipmentIdentityElement() = default;
};

// The equipment of a camcorder entry. Version holds the "version" text of
// the equipment block.
struct IEquipmentElement : IEquipmentIdentityElement {
    static constexpr GUID Iid = MakeGuid("{4E8F99FB-B847-4731-BF25-91D5C27B9996}");

    virtual const char* GetVersion() = 0;
    virtual HRESULT SetVersion(const char* value) = 0;
    virtual IEquipStatusElement* GetStatus() = 0;
    virtual HRESULT CreateStatus(IEquipStatusElement** out) = 0;  // strict
    virtual HRESULT RemoveStatus() = 0;

protected:
    ~IEquipmentElement() = default;
};

// The detail of one camcorder: its equipment block with the status as Online.
struct IEquipmentDetailElement : IEquipmentIdentityElement {
    static constexpr GUID Iid = MakeGuid("{F50F8289-60A9-420D-9C5C-1F5F1A04D65E}");

    virtual IEquipStatusOnlineElement* GetOnline() = 0;
    virtual HRESULT CreateOnline(IEquipStatusOnlineElement** out) = 0;  // strict
    virtual HRESULT RemoveOnline() = 0;

protected:
    ~IEquipmentDetailElement() = default;
};

// The "content" of a camcorder entry.
struct IDeviceContentElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{53618BBE-3A2A-40A5-A26A-1D706112CC6B}");

    virtual IEquipmentElement* GetEquipment() = 0;
    virtual HRESULT CreateEquipment(IEquipmentElement** out) = 0;  // strict
    virtual HRESULT RemoveEquipment() = 0;

protected:
    ~IDeviceContentElement() = default;
};

// One camcorder of the camcorder list.
struct IDeviceEntryElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{15EDF9BB-59AB-48F3-AF0A-BE14D3D0F377}");

    virtual const char* GetTitle() = 0;
    virtual HRESULT SetTitle(const char* value) = 0;
    virtual const char* GetId() = 0;
    virtual HRESULT SetId(const char* value) = 0;
    virtual AtomDateTime GetUpdated() = 0;
    virtual HRESULT SetUpdated(const AtomDateTime* value) = 0;
    virtual IUserElement* GetAuthor() = 0;
    virtual HRESULT CreateAuthor(IUserElement** out) = 0;  // lenient
    virtual HRESULT RemoveAuthor() = 0;
    virtual IDeviceContentElement* GetContent() = 0;
    virtual HRESULT CreateContent(IDeviceContentElement** out) = 0;  // strict
    virtual HRESULT RemoveContent() = 0;

protected:
    ~IDeviceEntryElement() = default;
};

// One entry of a member's device list. Links holds IEntryLinkElement items,
// Devices IDeviceEntryElement items.
struct IUserDeviceElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{2730BB16-51DA-4542-8091-AEC63629408B}");

    virtual const char* GetTitle() = 0;
    virtual HRESULT SetTitle(const char* value) = 0;
    virtual IDataElementList* GetLinks() = 0;
    virtual IUserElement* GetAuthor() = 0;
    virtual HRESULT CreateAuthor(IUserElement** out) = 0;  // lenient
    virtual HRESULT RemoveAuthor() = 0;
    // The element's own record, all zero when there is no date.
    virtual const AtomDateTime* GetUpdated() = 0;
    virtual HRESULT SetUpdated(const AtomDateTime* value) = 0;
    virtual const char* GetId() = 0;
    virtual HRESULT SetId(const char* value) = 0;
    virtual IDataElementList* GetDevices() = 0;
    virtual IDeviceContentElement* GetContent() = 0;
    virtual HRESULT CreateContent(IDeviceContentElement** out) = 0;  // lenient
    virtual HRESULT RemoveContent() = 0;

protected:
    ~IUserDeviceElement() = default;
};

}  // namespace Corvane::SDK
