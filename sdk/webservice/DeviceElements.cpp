/*
 * Copies parsed camcorder records into the element objects that callers receive. Constant tables
 * pair a string of a record with a setter of an element, and one template loop runs through a
 * table, so most texts need no code of their own. The three public functions build the elements
 * from the outside in: each child is created on its parent, then filled. The listed entry and the
 * detail share one routine for the full status block, while the page content sets just a few
 * status values itself. Results of create and set calls go through Require, and no state is kept
 * between calls.
 */
#include "sdk/webservice/DeviceElements.h"

#include <string>

#include "framework/object/ComPtr.h"
#include "sdk/webservice/ResultElements.h"

namespace Corvane::SDK {
namespace {

using quenna::ComPtr;

// One table row: a pointer to a string member of the record and a pointer to the setter that takes
// it. Both are bound to an object only in FillTexts, so the tables can be compile-time constants.
template <class Info, class Element>
struct TextSetter {
    std::string Info::*field;
    HRESULT (Element::*set)(const char*);
};

// Calls the setters in table order. An empty string is passed on as "" and not skipped, so each
// setter in the table is called whatever the record holds. N comes from the array, so a new row
// needs no other change.
template <class Info, class Element, size_t N>
void FillTexts(Element& element, const Info& info, const TextSetter<Info, Element> (&setters)[N]) {
    for (const TextSetter<Info, Element>& setter : setters) {
        Require((element.*setter.set)((info.*setter.field).c_str()));
    }
}

using Identity = IEquipmentIdentityElement;
// The fullest of the three identity tables and the only one with the firmware text. Listed
// equipment gets its version separately, in FillDeviceEntry.
constexpr TextSetter<EquipmentInfo, Identity> ListedIdentity[] = {
    {&EquipmentInfo::firmware, &Identity::SetFirmware},
    {&EquipmentInfo::name, &Identity::SetName},
    {&EquipmentInfo::type, &Identity::SetType},
    {&EquipmentInfo::networkId, &Identity::SetNetworkId},
    {&EquipmentInfo::serial, &Identity::SetSerial},
    {&EquipmentInfo::firmwareVersion, &Identity::SetFirmwareVersion},
};
constexpr TextSetter<EquipmentInfo, Identity> DetailIdentity[] = {
    {&EquipmentInfo::name, &Identity::SetName},
    {&EquipmentInfo::type, &Identity::SetType},
    {&EquipmentInfo::networkId, &Identity::SetNetworkId},
    {&EquipmentInfo::firmwareVersion, &Identity::SetFirmwareVersion},
    {&EquipmentInfo::serial, &Identity::SetSerial},
};
// Neither firmware nor firmwareVersion is set on a page's equipment, so a reader of that element
// must not count on them.
constexpr TextSetter<EquipmentInfo, Identity> PageIdentity[] = {
    {&EquipmentInfo::name, &Identity::SetName},
    {&EquipmentInfo::type, &Identity::SetType},
    {&EquipmentInfo::networkId, &Identity::SetNetworkId},
    {&EquipmentInfo::serial, &Identity::SetSerial},
};

using Summary = IEquipStatusSummaryElement;
// The version is also what FillStatusBlock tests to decide whether a listed camcorder gets a
// summary at all.
constexpr TextSetter<EquipStatusSummaryInfo, Summary> SummaryTexts[] = {
    {&EquipStatusSummaryInfo::version, &Summary::SetVersion},
    {&EquipStatusSummaryInfo::availableFunctions, &Summary::SetAvailableFunctions},
    {&EquipStatusSummaryInfo::enabledFunctions, &Summary::SetEnabledFunctions},
    {&EquipStatusSummaryInfo::user, &Summary::SetUser},
    {&EquipStatusSummaryInfo::customizedBits, &Summary::SetCustomizedBits},
};

using Properties = IEquipStatusPropertiesElement;
// Battery, remaining media and position are strings in the record too and are passed on without
// conversion or range check.
constexpr TextSetter<EquipStatusPropertiesInfo, Properties> PropertiesTexts[] = {
    {&EquipStatusPropertiesInfo::activities, &Properties::SetActivities},
    {&EquipStatusPropertiesInfo::mediaSerial, &Properties::SetMediaSerial},
    {&EquipStatusPropertiesInfo::mediaType, &Properties::SetMediaType},
    {&EquipStatusPropertiesInfo::mediaRemain, &Properties::SetMediaRemain},
    {&EquipStatusPropertiesInfo::battery, &Properties::SetBattery},
    {&EquipStatusPropertiesInfo::altitude, &Properties::SetAltitude},
    {&EquipStatusPropertiesInfo::longitude, &Properties::SetLongitude},
    {&EquipStatusPropertiesInfo::latitude, &Properties::SetLatitude},
    {&EquipStatusPropertiesInfo::gpsSource, &Properties::SetGpsSource},
};

using StreamDevice = IEquipStatusStreamDeviceElement;
// Filled from the device record nested in the streaming record, and created below the streaming
// element, not directly below the status block.
constexpr TextSetter<EquipStatusStreamDeviceInfo, StreamDevice> StreamDeviceTexts[] = {
    {&EquipStatusStreamDeviceInfo::vendor, &StreamDevice::SetVendor},
    {&EquipStatusStreamDeviceInfo::serial, &StreamDevice::SetSerial},
    {&EquipStatusStreamDeviceInfo::message, &StreamDevice::SetMessage},
    {&EquipStatusStreamDeviceInfo::rtmpStatus, &StreamDevice::SetRtmpStatus},
    {&EquipStatusStreamDeviceInfo::type, &StreamDevice::SetType},
    {&EquipStatusStreamDeviceInfo::current, &StreamDevice::SetCurrent},
    {&EquipStatusStreamDeviceInfo::battery, &StreamDevice::SetBattery},
    {&EquipStatusStreamDeviceInfo::intensity, &StreamDevice::SetIntensity},
    {&EquipStatusStreamDeviceInfo::bitrateUp, &StreamDevice::SetBitrateUp},
    {&EquipStatusStreamDeviceInfo::bitrateDown, &StreamDevice::SetBitrateDown},
};

using Streaming = IEquipStatusStreamingElement;
constexpr TextSetter<EquipStatusStreamingInfo, Streaming> StreamingTexts[] = {
    {&EquipStatusStreamingInfo::network, &Streaming::SetNetwork},
    {&EquipStatusStreamingInfo::version, &Streaming::SetVersion},
    {&EquipStatusStreamingInfo::availableStreaming, &Streaming::SetAvailableStreaming},
    {&EquipStatusStreamingInfo::enabledStreaming, &Streaming::SetEnabledStreaming},
    {&EquipStatusStreamingInfo::ipAddress, &Streaming::SetIpAddress},
    {&EquipStatusStreamingInfo::port, &Streaming::SetPort},
    {&EquipStatusStreamingInfo::active, &Streaming::SetActive},
    {&EquipStatusStreamingInfo::pair, &Streaming::SetPair},
};

using Ftp = IEquipStatusFtpElement;
constexpr TextSetter<EquipStatusFtpInfo, Ftp> FtpTexts[] = {
    {&EquipStatusFtpInfo::protocol, &Ftp::SetProtocol},
    {&EquipStatusFtpInfo::contentNotification, &Ftp::SetContentNotification},
    {&EquipStatusFtpInfo::remainedProxy, &Ftp::SetRemainedProxy},
    {&EquipStatusFtpInfo::remainedPlaylist, &Ftp::SetRemainedPlaylist},
};

// A new (or the present) child made by create, filled with texts.
template <class Parent, class Child, class Info, size_t N>
ComPtr<Child> CreateFilled(Parent& parent, HRESULT (Parent::*create)(Child**), const Info& info,
                           const TextSetter<Info, Child> (&texts)[N]) {
    // Parent is deduced from both the object and the create method, so the object must be passed
    // as the very interface that declares the method. The same holds for Child between create and
    // the table. A mismatch does not compile.
    ComPtr<Child> child;
    // Must come before FillTexts, which dereferences the child.
    Require((parent.*create)(child.Put()));
    FillTexts(*child, info, texts);
    return child;
}

// Takes the common block interface, so it serves both the status of a listed camcorder and the
// Online element of a detail. The flag is the one difference: the list passes false, the detail
// true.
void FillStatusBlock(IEquipStatusBlockElement& block, const EquipStatusInfo& info, bool summaryWithoutVersion) {
    using Block = IEquipStatusBlockElement;
    Require(block.SetUpdate(&info.update));
    // With an empty summary version, a listed camcorder gets no summary element, while a detail
    // gets one whose texts are set from the record, empty or not.
    if (summaryWithoutVersion || !info.summary.version.empty()) {
        CreateFilled(block, &Block::CreateSummary, info.summary, SummaryTexts);
    }
    // Properties, streaming with its device, and FTP are created without a test, even when the
    // strings of their records are empty.
    CreateFilled(block, &Block::CreateProperties, info.properties, PropertiesTexts);
    // The returned pointer is kept here because the device is created on the streaming element;
    // the other children need nothing more once filled.
    const ComPtr<Streaming> streaming = CreateFilled(block, &Block::CreateStreaming, info.streaming, StreamingTexts);
    CreateFilled(*streaming, &Streaming::CreateDevice, info.streaming.device, StreamDeviceTexts);
    CreateFilled(block, &Block::CreateFtp, info.ftp, FtpTexts);
}

}  // namespace

void FillDeviceEntry(IDeviceEntryElement& entry, const DeviceEntryInfo& info) {
    Require(entry.SetTitle(info.title.c_str()));
    Require(entry.SetId(info.id.c_str()));
    Require(entry.SetUpdated(&info.updated));
    CreateAuthor(entry, info.author);
    ComPtr<IDeviceContentElement> content;
    Require(entry.CreateContent(content.Put()));
    ComPtr<IEquipmentElement> equipment;
    Require(content->CreateEquipment(equipment.Put()));
    const EquipmentInfo& block = info.content.equipment;
    // The template arguments are spelled out because the object is an IEquipmentElement while the
    // table is for its identity interface. Deduction would find two different types; with the
    // arguments given, the object converts to the base.
    FillTexts<EquipmentInfo, Identity>(*equipment, block, ListedIdentity);
    Require(equipment->SetVersion(block.version.c_str()));
    // A status block that was read has its format version.
    if (block.status.formatVersion.empty()) return;
    // Reached only with a format version. Without one the equipment has no status element, which
    // is how a caller can tell that the entry carried no status block.
    ComPtr<IEquipStatusElement> status;
    Require(equipment->CreateStatus(status.Put()));
    FillStatusBlock(*status, block.status, false);
}

void FillEquipmentDetail(IEquipmentDetailElement& detail, const EquipmentInfo& info) {
    // The identity goes on the detail element itself, with no content or equipment element in
    // between as in the list.
    FillTexts<EquipmentInfo, Identity>(detail, info, DetailIdentity);
    ComPtr<IEquipStatusOnlineElement> online;
    // Created without looking at the format version, unlike the status in FillDeviceEntry, so a
    // detail has its Online element even when the answer had no status block.
    Require(detail.CreateOnline(online.Put()));
    FillStatusBlock(*online, info.status, true);
}

// Runs once for each camcorder read on a page, with the same page element each time. Texts are set
// even when empty, so where the page hands back the content it already has, no identity text of
// the previous camcorder remains.
void FillUserDeviceContent(IUserDeviceElement& page, const DeviceContentInfo& info) {
    ComPtr<IDeviceContentElement> content;
    Require(page.CreateContent(content.Put()));
    ComPtr<IEquipmentElement> equipment;
    Require(content->CreateEquipment(equipment.Put()));
    FillTexts<EquipmentInfo, Identity>(*equipment, info.equipment, PageIdentity);
    ComPtr<IEquipStatusElement> status;
    Require(equipment->CreateStatus(status.Put()));
    Require(status->SetUpdate(&info.equipment.status.update));
    ComPtr<IEquipStatusSummaryElement> summary;
    Require(status->CreateSummary(summary.Put()));
    // The user is set alone instead of through SummaryTexts, so the summary's version and function
    // texts are not set here.
    Require(summary->SetUser(info.equipment.status.summary.user.c_str()));
}

}  // namespace Corvane::SDK
