/*
 * Keeps member entries, camcorder entries and a member's device list as trees of elements. The
 * accessors written here hand each call to a property object of the same element and return that
 * property's result unchanged. Nested elements sit in child properties and repeated ones in list
 * properties, and both kinds receive the holding element's this pointer. A camcorder tree goes
 * from entry to content, equipment and status, and from there to the summary, properties,
 * streaming and ftp blocks. Code that builds a tree works from the top down, because the Create
 * call for a level belongs to the element above it.
 */
#pragma once

// The classes of the member and camcorder answers (interfaces in
// UserDeviceInterfaces.h). Type codes repeat (DeviceContentElement and
// DeviceEntryElement are both 10): callers tell classes apart by QueryInterface.

#include <cstdint>

#include "sdk/element/AtomEntryElements.h"
#include "sdk/element/ElementProperties.h"
#include "sdk/element/SharedTextMembers.h"
#include "sdk/element/UserDeviceInterfaces.h"

namespace Corvane::SDK {

// A role lives in two places: its code in role_ and its token in the element's generic text.
// SetUserRoleToken writes both, the text first. A bare SetRole leaves the text alone;
// UserRoleToken then answers with the new code's name if it has one, but with the old text if it
// has none.
class UserRoleElement final : public DataElementOf<IUserRoleElement> {
public:
    // The base needs no template arguments here: it does not depend on a template parameter, so
    // its own name is found inside the class.
    explicit UserRoleElement(IDataElement* owner) : DataElementOf(ElementType::UserRole, owner) {}

    int32_t GetRole() override { return role_.Get(); }
    HRESULT SetRole(int32_t value) override { return role_.Set(value); }

private:
    Int32Property role_;
};

using UserRoleElementList = ElementList<UserRoleElement, ElementType::UserRoleList>;

// Sets a role from a token of the member's hCard: the token's code, and the
// token itself as the element's text. E_POINTER for a null token.
HRESULT SetUserRoleToken(IUserRoleElement& role, const char* token) noexcept;
// The token to write back for a role: the name of its code, else the token
// it was read from; "" when it has neither (writers skip empty tokens). Lent
// by the element or static.
const char* UserRoleToken(IUserRoleElement& role) noexcept;

// Key and value are independent texts: setting one leaves the other as it was. The class does not
// look at its neighbours, so it does not itself notice another note with the same key.
class UserNoteItemElement final : public DataElementOf<IUserNoteItemElement> {
public:
    explicit UserNoteItemElement(IDataElement* owner) : DataElementOf(ElementType::UserNoteItem, owner) {}

    const char* GetKey() override { return key_.Get(); }
    HRESULT SetKey(const char* value) override { return key_.Set(value); }
    const char* GetValue() override { return value_.Get(); }
    HRESULT SetValue(const char* value) override { return value_.Set(value); }

private:
    TextProperty key_;
    TextProperty value_;
};

using UserNoteItemElementList = ElementList<UserNoteItemElement, ElementType::UserNoteItemList>;

// Roles and notes are lists and have no setter in this class. They are changed through the list
// that the getter lends, while the other members are replaced whole by their setters.
class UserVCardElement final : public DataElementOf<IUserVCardElement> {
public:
    explicit UserVCardElement(IDataElement* owner) : DataElementOf(ElementType::UserVCard, owner) {}

    const char* GetFn() override { return fn_.Get(); }
    HRESULT SetFn(const char* value) override { return fn_.Set(value); }
    const char* GetFamilyName() override { return familyName_.Get(); }
    HRESULT SetFamilyName(const char* value) override { return familyName_.Set(value); }
    const char* GetGivenName() override { return givenName_.Get(); }
    HRESULT SetGivenName(const char* value) override { return givenName_.Set(value); }
    const char* GetOrg() override { return org_.Get(); }
    HRESULT SetOrg(const char* value) override { return org_.Set(value); }
    // The items are reached through the generic list interface, so a caller needs QueryInterface
    // to get from an item to IUserRoleElement.
    IDataElementList* GetRoles() override { return roles_.Get(); }
    const char* GetTitle() override { return title_.Get(); }
    HRESULT SetTitle(const char* value) override { return title_.Set(value); }
    const char* GetEmail() override { return email_.Get(); }
    HRESULT SetEmail(const char* value) override { return email_.Set(value); }
    IDataElementList* GetNotes() override { return notes_.Get(); }
    int32_t GetTz() override { return tz_.Get(); }
    HRESULT SetTz(int32_t value) override { return tz_.Set(value); }
    const char* GetLang() override { return lang_.Get(); }
    HRESULT SetLang(const char* value) override { return lang_.Set(value); }

private:
    TextProperty fn_;
    TextProperty familyName_;
    TextProperty givenName_;
    TextProperty org_;
    // The list gets this while the element is still under construction: the base class is
    // complete, but title_ and the members below it do not exist yet. Members are destroyed in
    // reverse order and before the base, so the lists go while the base is still there.
    ListProperty<UserRoleElementList> roles_{this};
    TextProperty title_;
    TextProperty email_;
    ListProperty<UserNoteItemElementList> notes_{this};
    // Signed minutes, so zones west of UTC are negative: +09:00 is 540, +05:30 is 330 and -05:00
    // is -300. Zero is a real offset, UTC itself, and so cannot serve as a sure mark for a missing
    // zone.
    Int32Property tz_;
    TextProperty lang_;
};

// Title, id, author and update time come from AtomEntryOf; this class adds the links and the
// hCard. The Lenient argument goes to that base and does not reach vcard_, which chooses its own
// mode in CreateVCard.
class UserEntryElement final : public AtomEntryOf<IUserEntryElement, ChildCreate::Lenient> {
public:
    explicit UserEntryElement(IDataElement* owner) : AtomEntryOf(ElementType::UserEntry, owner) {}

    IDataElementList* GetLinks() override { return links_.Get(); }
    IUserVCardElement* GetVCard() override { return vcard_.Get(); }
    // Strict, unlike CreateAuthor of the same element: a second call here answers S_OK, a second
    // CreateAuthor S_FALSE. The result therefore does not tell whether the hCard is new, and the
    // caller must release the reference it receives.
    HRESULT CreateVCard(IUserVCardElement** out) override { return vcard_.CreateStrict(out); }
    HRESULT RemoveVCard() override { return vcard_.Remove(); }

private:
    ListProperty<EntryLinkElementList> links_{this};
    ChildProperty<UserVCardElement> vcard_{this};
};

using UserEntryElementList = ElementList<UserEntryElement, ElementType::UserEntryList>;

// Both function lists are held as whole texts. They are neither split nor compared here, so the
// class does not notice when the enabled list names a function that the available list lacks.
class EquipStatusSummaryElement final : public DataElementOf<IEquipStatusSummaryElement> {
public:
    explicit EquipStatusSummaryElement(IDataElement* owner) : DataElementOf(ElementType::EquipStatusSummary, owner) {}

    const char* GetVersion() override { return version_.Get(); }
    HRESULT SetVersion(const char* value) override { return version_.Set(value); }
    const char* GetAvailableFunctions() override { return availableFunctions_.Get(); }
    HRESULT SetAvailableFunctions(const char* value) override { return availableFunctions_.Set(value); }
    const char* GetEnabledFunctions() override { return enabledFunctions_.Get(); }
    HRESULT SetEnabledFunctions(const char* value) override { return enabledFunctions_.Set(value); }
    const char* GetUser() override { return user_.Get(); }
    HRESULT SetUser(const char* value) override { return user_.Set(value); }
    const char* GetCustomizedBits() override { return customizedBits_.Get(); }
    HRESULT SetCustomizedBits(const char* value) override { return customizedBits_.Set(value); }

private:
    TextProperty version_;
    TextProperty availableFunctions_;
    TextProperty enabledFunctions_;
    TextProperty user_;
    TextProperty customizedBits_;
};

// Altitude, longitude and latitude come from the base. Without it, six pure virtual members would
// stay open and the class could not be created. The interface places those six between battery and
// GPS source, and it alone fixes the slots, so the accessors below may stand in another order.
class EquipStatusPropertiesElement final : public PositionTextsOf<IEquipStatusPropertiesElement> {
public:
    // The constructor names the class template PositionTexts because that is the base's own name;
    // the alias PositionTextsOf is only another way to write the type and would need its argument
    // here.
    explicit EquipStatusPropertiesElement(IDataElement* owner)
        : PositionTexts(ElementType::EquipStatusProperties, owner) {}

    const char* GetActivities() override { return activities_.Get(); }
    HRESULT SetActivities(const char* value) override { return activities_.Set(value); }
    const char* GetMediaSerial() override { return mediaSerial_.Get(); }
    HRESULT SetMediaSerial(const char* value) override { return mediaSerial_.Set(value); }
    const char* GetMediaType() override { return mediaType_.Get(); }
    HRESULT SetMediaType(const char* value) override { return mediaType_.Set(value); }
    // The remaining media and the battery level are texts too. A caller that wants to compare
    // amounts has to convert them first and must be ready for a text that is not a number.
    const char* GetMediaRemain() override { return mediaRemain_.Get(); }
    HRESULT SetMediaRemain(const char* value) override { return mediaRemain_.Set(value); }
    const char* GetBattery() override { return battery_.Get(); }
    HRESULT SetBattery(const char* value) override { return battery_.Set(value); }
    const char* GetGpsSource() override { return gpsSource_.Get(); }
    HRESULT SetGpsSource(const char* value) override { return gpsSource_.Set(value); }

private:
    TextProperty activities_;
    TextProperty mediaSerial_;
    TextProperty mediaType_;
    TextProperty mediaRemain_;
    TextProperty battery_;
    TextProperty gpsSource_;
};

// The classes stand leaf first, this device before the streaming block and that block before the
// status, since a member can only be declared with a type that is already known.
class EquipStatusStreamDeviceElement final : public DataElementOf<IEquipStatusStreamDeviceElement> {
public:
    explicit EquipStatusStreamDeviceElement(IDataElement* owner)
        : DataElementOf(ElementType::EquipStatusStreamDevice, owner) {}

    const char* GetVendor() override { return vendor_.Get(); }
    HRESULT SetVendor(const char* value) override { return vendor_.Set(value); }
    const char* GetSerial() override { return serial_.Get(); }
    HRESULT SetSerial(const char* value) override { return serial_.Set(value); }
    const char* GetMessage() override { return message_.Get(); }
    HRESULT SetMessage(const char* value) override { return message_.Set(value); }
    const char* GetRtmpStatus() override { return rtmpStatus_.Get(); }
    HRESULT SetRtmpStatus(const char* value) override { return rtmpStatus_.Set(value); }
    const char* GetType() override { return type_.Get(); }
    HRESULT SetType(const char* value) override { return type_.Set(value); }
    const char* GetCurrent() override { return current_.Get(); }
    HRESULT SetCurrent(const char* value) override { return current_.Set(value); }
    // Separate from the battery text of the properties block: setting one does not change the
    // other.
    const char* GetBattery() override { return battery_.Get(); }
    HRESULT SetBattery(const char* value) override { return battery_.Set(value); }
    const char* GetIntensity() override { return intensity_.Get(); }
    HRESULT SetIntensity(const char* value) override { return intensity_.Set(value); }
    // Up and down rates are two texts with no unit attached at this level, so code that changes
    // how they are written must keep their readers in step.
    const char* GetBitrateUp() override { return bitrateUp_.Get(); }
    HRESULT SetBitrateUp(const char* value) override { return bitrateUp_.Set(value); }
    const char* GetBitrateDown() override { return bitrateDown_.Get(); }
    HRESULT SetBitrateDown(const char* value) override { return bitrateDown_.Set(value); }

private:
    TextProperty vendor_;
    TextProperty serial_;
    TextProperty message_;
    TextProperty rtmpStatus_;
    TextProperty type_;
    TextProperty current_;
    TextProperty battery_;
    TextProperty intensity_;
    TextProperty bitrateUp_;
    TextProperty bitrateDown_;
};

// The streaming block keeps its own version text, apart from those of the summary and of the
// equipment. The device it holds is the one nested element; the other members are texts.
class EquipStatusStreamingElement final : public DataElementOf<IEquipStatusStreamingElement> {
public:
    explicit EquipStatusStreamingElement(IDataElement* owner)
        : DataElementOf(ElementType::EquipStatusStreaming, owner) {}

    const char* GetNetwork() override { return network_.Get(); }
    HRESULT SetNetwork(const char* value) override { return network_.Set(value); }
    const char* GetVersion() override { return version_.Get(); }
    HRESULT SetVersion(const char* value) override { return version_.Set(value); }
    const char* GetAvailableStreaming() override { return availableStreaming_.Get(); }
    HRESULT SetAvailableStreaming(const char* value) override { return availableStreaming_.Set(value); }
    const char* GetEnabledStreaming() override { return enabledStreaming_.Get(); }
    HRESULT SetEnabledStreaming(const char* value) override { return enabledStreaming_.Set(value); }
    const char* GetIpAddress() override { return ipAddress_.Get(); }
    HRESULT SetIpAddress(const char* value) override { return ipAddress_.Set(value); }
    // The port is a text, so this accessor does no range check; a caller that opens a connection
    // must parse it and check for 1 to 65535 itself.
    const char* GetPort() override { return port_.Get(); }
    HRESULT SetPort(const char* value) override { return port_.Set(value); }
    const char* GetActive() override { return active_.Get(); }
    HRESULT SetActive(const char* value) override { return active_.Set(value); }
    const char* GetPair() override { return pair_.Get(); }
    HRESULT SetPair(const char* value) override { return pair_.Set(value); }
    // The pointer is lent. A caller that wants to keep the device past RemoveDevice must take a
    // reference of its own.
    IEquipStatusStreamDeviceElement* GetDevice() override { return device_.Get(); }
    HRESULT CreateDevice(IEquipStatusStreamDeviceElement** out) override { return device_.CreateStrict(out); }
    HRESULT RemoveDevice() override { return device_.Remove(); }
    // Reads the same device_ as GetDevice, so CreateDevice and RemoveDevice act on both getters.
    // Giving it a property of its own would let the two answers drift apart.
    IEquipStatusStreamDeviceElement* GetDeviceObject() override { return device_.Get(); }

private:
    TextProperty network_;
    TextProperty version_;
    TextProperty availableStreaming_;
    TextProperty enabledStreaming_;
    TextProperty ipAddress_;
    TextProperty port_;
    TextProperty active_;
    TextProperty pair_;
    ChildProperty<EquipStatusStreamDeviceElement> device_{this};
};

// The two remained members are texts like the rest, so a count has to be parsed by the caller
// before any arithmetic.
class EquipStatusFtpElement final : public DataElementOf<IEquipStatusFtpElement> {
public:
    explicit EquipStatusFtpElement(IDataElement* owner) : DataElementOf(ElementType::EquipStatusFtp, owner) {}

    const char* GetProtocol() override { return protocol_.Get(); }
    HRESULT SetProtocol(const char* value) override { return protocol_.Set(value); }
    const char* GetContentNotification() override { return contentNotification_.Get(); }
    HRESULT SetContentNotification(const char* value) override { return contentNotification_.Set(value); }
    const char* GetRemainedProxy() override { return remainedProxy_.Get(); }
    HRESULT SetRemainedProxy(const char* value) override { return remainedProxy_.Set(value); }
    const char* GetRemainedPlaylist() override { return remainedPlaylist_.Get(); }
    HRESULT SetRemainedPlaylist(const char* value) override { return remainedPlaylist_.Set(value); }

private:
    TextProperty protocol_;
    TextProperty contentNotification_;
    TextProperty remainedProxy_;
    TextProperty remainedPlaylist_;
};

// The two status classes differ only in their interface and type code.
template <class StatusInterface, ElementType Type>
class EquipStatusBlockElement final : public DataElementOf<StatusInterface> {
public:
    // Here the base depends on a template parameter, so its arguments must be spelled out; the
    // short form used by the plain classes would not be found.
    explicit EquipStatusBlockElement(IDataElement* owner) : DataElementOf<StatusInterface>(Type, owner) {}

    // Returns the record by value, so a later SetUpdate does not change what the caller already
    // holds.
    AtomDateTime GetUpdate() override { return update_.GetCopy(); }
    HRESULT SetUpdate(const AtomDateTime* value) override { return update_.Set(value); }
    IEquipStatusSummaryElement* GetSummary() override { return summary_.Get(); }
    // The four blocks are created and removed one by one, and creating one leaves the other three
    // as they were. Code that fills a status therefore needs a Create call for each block it has
    // data for.
    HRESULT CreateSummary(IEquipStatusSummaryElement** out) override { return summary_.CreateStrict(out); }
    HRESULT RemoveSummary() override { return summary_.Remove(); }
    IEquipStatusPropertiesElement* GetProperties() override { return properties_.Get(); }
    HRESULT CreateProperties(IEquipStatusPropertiesElement** out) override { return properties_.CreateStrict(out); }
    HRESULT RemoveProperties() override { return properties_.Remove(); }
    IEquipStatusStreamingElement* GetStreaming() override { return streaming_.Get(); }
    HRESULT CreateStreaming(IEquipStatusStreamingElement** out) override { return streaming_.CreateStrict(out); }
    HRESULT RemoveStreaming() override { return streaming_.Remove(); }
    IEquipStatusFtpElement* GetFtp() override { return ftp_.Get(); }
    HRESULT CreateFtp(IEquipStatusFtpElement** out) override { return ftp_.CreateStrict(out); }
    HRESULT RemoveFtp() override { return ftp_.Remove(); }

private:
    // One update time serves the whole status; the four blocks below have no time member of their
    // own.
    DateProperty<AtomDateTime> update_;
    // The child types are the same for both status classes, so code that fills the blocks can take
    // an IEquipStatusBlockElement and serve either. The two status classes themselves are
    // unrelated types, and neither converts to the other.
    ChildProperty<EquipStatusSummaryElement> summary_{this};
    ChildProperty<EquipStatusPropertiesElement> properties_{this};
    ChildProperty<EquipStatusStreamingElement> streaming_{this};
    ChildProperty<EquipStatusFtpElement> ftp_{this};
};

using EquipStatusElement = EquipStatusBlockElement<IEquipStatusElement, ElementType::EquipStatus>;
using EquipStatusOnlineElement = EquipStatusBlockElement<IEquipStatusOnlineElement, ElementType::EquipStatusOnline>;

// The texts that identify a camcorder, for both equipment classes.
template <class EquipmentInterface>
class EquipmentIdentityOf : public DataElementOf<EquipmentInterface> {
public:
    // These overrides match only if EquipmentInterface declares the same six pairs, as
    // IEquipmentIdentityElement does. An interface without one of them fails to compile at the
    // override keyword.
    const char* GetFirmware() override { return firmware_.Get(); }
    HRESULT SetFirmware(const char* value) override { return firmware_.Set(value); }
    const char* GetName() override { return name_.Get(); }
    HRESULT SetName(const char* value) override { return name_.Set(value); }
    const char* GetType() override { return type_.Get(); }
    HRESULT SetType(const char* value) override { return type_.Set(value); }
    const char* GetNetworkId() override { return networkId_.Get(); }
    HRESULT SetNetworkId(const char* value) override { return networkId_.Set(value); }
    const char* GetSerial() override { return serial_.Get(); }
    HRESULT SetSerial(const char* value) override { return serial_.Set(value); }
    // A different text from GetFirmware: the two have separate properties, and setting one never
    // updates the other.
    const char* GetFirmwareVersion() override { return firmwareVersion_.Get(); }
    HRESULT SetFirmwareVersion(const char* value) override { return firmwareVersion_.Set(value); }

protected:
    using DataElementOf<EquipmentInterface>::DataElementOf;

private:
    TextProperty firmware_;
    TextProperty name_;
    TextProperty type_;
    TextProperty networkId_;
    TextProperty serial_;
    TextProperty firmwareVersion_;
};

// Adds a version and the status to the shared identity texts. With firmware_, firmwareVersion_ and
// version_, an equipment holds three similar texts, so take care which one a change is meant for.
class EquipmentElement final : public EquipmentIdentityOf<IEquipmentElement> {
public:
    explicit EquipmentElement(IDataElement* owner) : EquipmentIdentityOf(ElementType::Equipment, owner) {}

    const char* GetVersion() override { return version_.Get(); }
    HRESULT SetVersion(const char* value) override { return version_.Set(value); }
    IEquipStatusElement* GetStatus() override { return status_.Get(); }
    // Gives the list form of the status, IEquipStatusElement. The detail class has the other form,
    // so a status cannot be moved from one equipment class to the other by its pointer; its values
    // have to be copied.
    HRESULT CreateStatus(IEquipStatusElement** out) override { return status_.CreateStrict(out); }
    HRESULT RemoveStatus() override { return status_.Remove(); }

private:
    TextProperty version_;
    ChildProperty<EquipStatusElement> status_{this};
};

// Has the same identity texts as EquipmentElement but no version member, and its status is reached
// as Online. Code written for both can rely on IEquipmentIdentityElement for the shared texts and
// must treat the status apart.
class EquipmentDetailElement final : public EquipmentIdentityOf<IEquipmentDetailElement> {
public:
    explicit EquipmentDetailElement(IDataElement* owner)
        : EquipmentIdentityOf(ElementType::EquipmentDetail, owner) {}

    IEquipStatusOnlineElement* GetOnline() override { return online_.Get(); }
    // Strict, so a null out pointer is not accepted, even from a caller that just wants the block
    // to exist.
    HRESULT CreateOnline(IEquipStatusOnlineElement** out) override { return online_.CreateStrict(out); }
    HRESULT RemoveOnline() override { return online_.Remove(); }

private:
    ChildProperty<EquipStatusOnlineElement> online_{this};
};

// A thin level between an entry and its equipment. Both DeviceEntryElement and UserDeviceElement
// hold one, so a change here reaches the camcorder list and the member's device list alike.
class DeviceContentElement final : public DataElementOf<IDeviceContentElement> {
public:
    explicit DeviceContentElement(IDataElement* owner) : DataElementOf(ElementType::DeviceContent, owner) {}

    IEquipmentElement* GetEquipment() override { return equipment_.Get(); }
    // Needs the content to exist first: the usual order is CreateContent on the entry,
    // CreateEquipment here, then CreateStatus on the equipment, with each reference released once
    // the level below is filled.
    HRESULT CreateEquipment(IEquipmentElement** out) override { return equipment_.CreateStrict(out); }
    HRESULT RemoveEquipment() override { return equipment_.Remove(); }

private:
    ChildProperty<EquipmentElement> equipment_{this};
};

// Takes title, id, author and update time from AtomEntryOf like the member entry, but has no
// links, since its interface declares none.
class DeviceEntryElement final : public AtomEntryOf<IDeviceEntryElement, ChildCreate::Lenient> {
public:
    explicit DeviceEntryElement(IDataElement* owner) : AtomEntryOf(ElementType::DeviceEntry, owner) {}

    IDeviceContentElement* GetContent() override { return content_.Get(); }
    // Strict here, although UserDeviceElement creates the same kind of content leniently. Code
    // shared by the two must not depend on the result for an existing content.
    HRESULT CreateContent(IDeviceContentElement** out) override { return content_.CreateStrict(out); }
    HRESULT RemoveContent() override { return content_.Remove(); }

private:
    ChildProperty<DeviceContentElement> content_{this};
};

using DeviceEntryElementList = ElementList<DeviceEntryElement, ElementType::DeviceEntryList>;

// Carries a list of camcorder entries and also a content of its own; the two are separate
// properties, so filling one leaves the other untouched. Its interface asks for the update time as
// a pointer into the element, not as a copy, so that result must not outlive the element.
class UserDeviceElement final : public AtomEntryOf<IUserDeviceElement, ChildCreate::Lenient> {
public:
    explicit UserDeviceElement(IDataElement* owner) : AtomEntryOf(ElementType::UserDevice, owner) {}

    IDataElementList* GetLinks() override { return links_.Get(); }
    // There is no setter: camcorders are added and removed through the lent list, and each item is
    // a full entry with its own content.
    IDataElementList* GetDevices() override { return devices_.Get(); }
    IDeviceContentElement* GetContent() override { return content_.Get(); }
    // Lenient: out may be null, and an existing content gives S_FALSE. That still counts as
    // success for SUCCEEDED, while a test for S_OK would take it for a failure.
    HRESULT CreateContent(IDeviceContentElement** out) override { return content_.CreateLenient(out); }
    HRESULT RemoveContent() override { return content_.Remove(); }

private:
    ListProperty<EntryLinkElementList> links_{this};
    ListProperty<DeviceEntryElementList> devices_{this};
    // Initialized with this after links_ and devices_ and destroyed before them; moving the
    // declaration changes both orders.
    ChildProperty<DeviceContentElement> content_{this};
};

using UserDeviceElementList = ElementList<UserDeviceElement, ElementType::UserDeviceList>;

}  // namespace Corvane::SDK
