#pragma once

// Reading the member and camcorder answers of the cloud service: a member
// entry with its hCard, a camcorder entry with its equipment and equipment
// status, and an entry of a member's device list. The reading rules of
// AtomReader.h hold; every reader gives false for a null element. The
// equipment readers give false for an element of another name or without a
// child element, and when a block inside fails.

#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/element/AtomReader.h"
#include "sdk/element/AtomValues.h"

namespace Corvane::SDK {

struct VCardNote {
    std::string key;
    std::string value;
};

// The hCard of a member: "div" elements of the classes in the comments,
// inside a "div" of class "vcard" inside the entry's "content".
struct UserVCardInfo {
    std::string fn;  // "fn"
    std::string familyName;  // "family-name" inside "n"
    std::string givenName;  // "given-name" inside "n"
    std::string org;  // "org"
    std::vector<std::string> roles;  // "role": equipment function tokens, separated by blanks or commas
    std::string title;  // "title"
    std::string email;  // "email"
    std::vector<VCardNote> notes;  // "note": key=value;key=value
    int32_t tz = 0;  // "tz": minutes east of UTC
    std::string lang;  // "lang"
};

// One member; also what WriteUserEntry writes.
struct UserEntryInfo {
    std::string title;
    std::string id;
    std::vector<AtomLinkInfo> links;
    AtomPersonInfo author;
    AtomDateTime updated;
    UserVCardInfo vcard;  // from "content"
};

struct EquipStatusSummaryInfo {
    std::string version;
    std::string availableFunctions;  // "available_functions"
    std::string enabledFunctions;  // "enabled_functions"
    std::string user;
    std::string customizedBits;  // "customized_bits"
};

struct EquipStatusPropertiesInfo {
    std::string activities;
    std::string mediaSerial;  // "media_serial"
    std::string mediaType;  // "media_type"
    std::string mediaRemain;  // "media_remain"
    std::string battery;
    std::string altitude;
    std::string longitude;
    std::string latitude;
    std::string gpsSource;  // "gps_source"
};

struct EquipStatusStreamDeviceInfo {
    std::string vendor;
    std::string serial;
    std::string message;
    std::string rtmpStatus;  // "rtmp_status"
    std::string type;
    std::string current;
    std::string battery;
    std::string intensity;
    std::string bitrateUp;  // "bitrate_up"
    std::string bitrateDown;  // "bitrate_down"
};

struct EquipStatusStreamingInfo {
    std::string network;
    std::string version;
    std::string availableStreaming;  // "available_streaming"
    std::string enabledStreaming;  // "enabled_streaming"
    std::string ipAddress;  // "ip_address"
    std::string port;
    std::string active;
    std::string pair;
    EquipStatusStreamDeviceInfo device;
};

struct EquipStatusFtpInfo {
    std::string protocol;
    std::string contentNotification;  // "content_notification"
    std::string remainedProxy;  // "remained_proxy"
    std::string remainedPlaylist;  // "remained_playlist"
};

// The "status" block of an equipment.
struct EquipStatusInfo {
    std::string formatVersion;  // "1.0" once the block was read whole
    std::string elementName;  // the name of the element read: "status"
    AtomDateTime update;
    EquipStatusSummaryInfo summary;
    EquipStatusPropertiesInfo properties;
    EquipStatusStreamingInfo streaming;
    EquipStatusFtpInfo ftp;
};

// "zedraequipment".
struct EquipmentInfo {
    std::string name;
    std::string type;
    std::string networkId;  // "network_id"
    std::string serial;
    std::string firmware;
    std::string firmwareVersion;  // "firmware_version"
    EquipStatusInfo status;
    std::string version;
    std::string action;
};

// The "content" of a camcorder entry.
struct DeviceContentInfo {
    EquipmentInfo equipment;
    std::string contentType;  // the text of a child element "type", not the attribute
};

// One camcorder.
struct DeviceEntryInfo {
    std::string title;
    std::string id;
    AtomDateTime updated;
    AtomPersonInfo author;
    DeviceContentInfo content;
};

// One entry of a member's device list, with its camcorders.
struct UserDeviceInfo {
    std::string title;
    std::vector<AtomLinkInfo> links;
    AtomPersonInfo author;
    AtomDateTime updated;
    std::string id;
    std::vector<DeviceEntryInfo> devices;  // one per nested "entry"
    DeviceContentInfo content;
};

// The notes of an hCard "note" text: pieces between ";", each split at its
// first "=" into key and value, both without surrounding blanks. A piece
// without "=" or with an empty key is dropped; values keep inner blanks and
// further "=". Throws std::bad_alloc when memory runs out.
std::vector<VCardNote> ParseVCardNote(std::string_view text);

// False when the element is not an "entry" or has no child element, or when
// its "content" is no hCard (ReadUserVCard); the vcard is then empty.
bool ReadUserEntry(UserEntryInfo& record, const tinyxml2::XMLElement* entry);
// The hCard of a "content" element whose attribute "type" is "xhtml"; false
// for another element or type. A content without "vcard" div reads true with
// an empty hCard.
bool ReadUserVCard(UserVCardInfo& vcard, const tinyxml2::XMLElement* content);
// The family and given name from the "n" div.
bool ReadVCardName(UserVCardInfo& vcard, const tinyxml2::XMLElement* nameDiv);

bool ReadEquipStatusSummary(EquipStatusSummaryInfo& record, const tinyxml2::XMLElement* element);
bool ReadEquipStatusProperties(EquipStatusPropertiesInfo& record, const tinyxml2::XMLElement* element);
bool ReadEquipStatusStreamDevice(EquipStatusStreamDeviceInfo& record, const tinyxml2::XMLElement* element);
bool ReadEquipStatusStreaming(EquipStatusStreamingInfo& record, const tinyxml2::XMLElement* element);
bool ReadEquipStatusFtp(EquipStatusFtpInfo& record, const tinyxml2::XMLElement* element);
bool ReadEquipStatus(EquipStatusInfo& record, const tinyxml2::XMLElement* element);
// The detail of one camcorder is its "zedraequipment" element.
bool ReadZedraEquipment(EquipmentInfo& record, const tinyxml2::XMLElement* element);
bool ReadDeviceContent(DeviceContentInfo& record, const tinyxml2::XMLElement* element);
// False when the element is not an "entry" or has no child element, or when
// its content does not read.
bool ReadDeviceEntry(DeviceEntryInfo& record, const tinyxml2::XMLElement* entry);
// An entry of any name with at least one child element; a nested camcorder
// "entry" or a "content" that does not read fails the whole entry.
bool ReadUserDeviceEntry(UserDeviceInfo& record, const tinyxml2::XMLElement* entry);

}  // namespace Corvane::SDK
