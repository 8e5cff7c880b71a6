/*
 * Reads members, their vCards and the state of their equipment into plain records. Atom entries
 * and equipment blocks pick children by element name, mostly through the field tables below, while
 * a vCard is picked apart by the "class" values of nested "div" elements. A device runs from
 * ReadUserDeviceEntry through ReadDeviceEntry, ReadDeviceContent and ReadZedraEquipment to
 * ReadEquipStatus and its blocks. A false from an inner block travels up this chain and ends the
 * outer readers too, whereas absent vCard fields simply stay empty.
 */
#include "sdk/element/AtomUserReader.h"

#include <cstring>
#include <utility>

#include "sdk/element/AtomReaderSupport.h"
#include "sdk/element/SplitString.h"

namespace Corvane::SDK {
namespace {

using namespace AtomReading;
using tinyxml2::XMLElement;

// The "div" children of parent that carry a "class" attribute, with its value.
template <class Visit>
void ForEachClassDiv(const XMLElement& parent, Visit&& visit) {
    // Visits direct children only, so each deeper level needs a call of its own. The class is
    // handed over as one whole value: "fn org" equals neither "fn" nor "org". The view points at
    // the attribute text inside the document and must not outlive it.
    for (const XMLElement* div = parent.FirstChildElement("div"); div != nullptr;
         div = div->NextSiblingElement("div")) {
        if (const char* divClass = div->Attribute("class")) visit(*div, std::string_view(divClass));
    }
}

// An empty "div" stores an empty text here, unlike ReadText, which keeps the field. A second,
// empty "fn" therefore wipes the first.
void ReadVCardField(UserVCardInfo& vcard, const XMLElement& div, std::string_view divClass) {
    if (divClass == "fn") {
        vcard.fn = GetFirstChildText(&div);
    } else if (divClass == "n") {
        // The name is the one field whose value lies in further "div" children instead of in its
        // own text.
        ReadVCardName(vcard, &div);
    } else if (divClass == "org") {
        vcard.org = GetFirstChildText(&div);
    } else if (divClass == "role") {
        vcard.roles = SplitString(GetFirstChildText(&div), " ,");
    } else if (divClass == "title") {
        vcard.title = GetFirstChildText(&div);
    } else if (divClass == "email") {
        vcard.email = GetFirstChildText(&div);
    } else if (divClass == "note") {
        vcard.notes = ParseVCardNote(GetFirstChildText(&div));
    } else if (divClass == "tz") {
        vcard.tz = ParseVCardTimeZone(GetFirstChildText(&div));
    } else if (divClass == "lang") {
        vcard.lang = GetFirstChildText(&div);
    }
}

// In these tables a row ties a child's name to a std::string member, so another text child needs
// only a member and a row. Values that look like numbers are stored as the text received.
constexpr TextField<EquipStatusSummaryInfo> SummaryTexts[] = {
    {"version", &EquipStatusSummaryInfo::version},
    {"available_functions", &EquipStatusSummaryInfo::availableFunctions},
    {"enabled_functions", &EquipStatusSummaryInfo::enabledFunctions},
    {"user", &EquipStatusSummaryInfo::user},
    {"customized_bits", &EquipStatusSummaryInfo::customizedBits},
};

constexpr TextField<EquipStatusPropertiesInfo> PropertiesTexts[] = {
    {"activities", &EquipStatusPropertiesInfo::activities},
    {"media_serial", &EquipStatusPropertiesInfo::mediaSerial},
    {"media_type", &EquipStatusPropertiesInfo::mediaType},
    {"media_remain", &EquipStatusPropertiesInfo::mediaRemain},
    {"battery", &EquipStatusPropertiesInfo::battery},
    {"altitude", &EquipStatusPropertiesInfo::altitude},
    {"longitude", &EquipStatusPropertiesInfo::longitude},
    {"latitude", &EquipStatusPropertiesInfo::latitude},
    {"gps_source", &EquipStatusPropertiesInfo::gpsSource},
};

// "type" and "battery" occur in other tables as well. They do not clash, because a table is
// applied only to the direct children of its own block.
constexpr TextField<EquipStatusStreamDeviceInfo> StreamDeviceTexts[] = {
    {"vendor", &EquipStatusStreamDeviceInfo::vendor},
    {"serial", &EquipStatusStreamDeviceInfo::serial},
    {"message", &EquipStatusStreamDeviceInfo::message},
    {"rtmp_status", &EquipStatusStreamDeviceInfo::rtmpStatus},
    {"type", &EquipStatusStreamDeviceInfo::type},
    {"current", &EquipStatusStreamDeviceInfo::current},
    {"battery", &EquipStatusStreamDeviceInfo::battery},
    {"intensity", &EquipStatusStreamDeviceInfo::intensity},
    {"bitrate_up", &EquipStatusStreamDeviceInfo::bitrateUp},
    {"bitrate_down", &EquipStatusStreamDeviceInfo::bitrateDown},
};

// "device" has no row because it is a block with children; ReadEquipStatusStreaming takes it
// before consulting this table.
constexpr TextField<EquipStatusStreamingInfo> StreamingTexts[] = {
    {"network", &EquipStatusStreamingInfo::network},
    {"version", &EquipStatusStreamingInfo::version},
    {"available_streaming", &EquipStatusStreamingInfo::availableStreaming},
    {"enabled_streaming", &EquipStatusStreamingInfo::enabledStreaming},
    {"ip_address", &EquipStatusStreamingInfo::ipAddress},
    {"port", &EquipStatusStreamingInfo::port},
    {"active", &EquipStatusStreamingInfo::active},
    {"pair", &EquipStatusStreamingInfo::pair},
};

constexpr TextField<EquipStatusFtpInfo> FtpTexts[] = {
    {"protocol", &EquipStatusFtpInfo::protocol},
    {"content_notification", &EquipStatusFtpInfo::contentNotification},
    {"remained_proxy", &EquipStatusFtpInfo::remainedProxy},
    {"remained_playlist", &EquipStatusFtpInfo::remainedPlaylist},
};

// "firmware", "firmware_version" and "version" are three separate children, kept apart by the
// exact name comparison. "status" is a nested block and is read by ReadZedraEquipment itself.
constexpr TextField<EquipmentInfo> EquipmentTexts[] = {
    {"name", &EquipmentInfo::name},
    {"type", &EquipmentInfo::type},
    {"network_id", &EquipmentInfo::networkId},
    {"serial", &EquipmentInfo::serial},
    {"firmware", &EquipmentInfo::firmware},
    {"firmware_version", &EquipmentInfo::firmwareVersion},
    {"version", &EquipmentInfo::version},
    {"action", &EquipmentInfo::action},
};

}  // namespace

// Splits "key=value" pieces at ";" and keeps their order, repeated keys included. "a =
// 1;b;=2;c=x=y" gives a with "1" and c with "x=y": "b" has no equals sign, "=2" has no key, and
// only the first "=" of a piece divides it.
std::vector<VCardNote> ParseVCardNote(std::string_view text) {
    std::vector<VCardNote> notes;
    for (const std::string& piece : SplitString(text, ";")) {
        const size_t equals = piece.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view key = TrimBlanks(std::string_view(piece).substr(0, equals));
        if (key.empty()) continue;
        // Key and value are copied because the trimmed views point into piece, which ends with
        // this pass of the loop.
        notes.push_back({std::string(key), std::string(TrimBlanks(std::string_view(piece).substr(equals + 1)))});
    }
    return notes;
}

bool ReadUserEntry(UserEntryInfo& record, const XMLElement* entry) {
    return ReadBlock(record, entry, "entry", [&](const XMLElement& child) {
        const ChildRead basic = ReadEntryBasics(record, child);
        if (basic != ChildRead::NotShared) return basic == ChildRead::Read;
        if (Named(child, "link")) {
            ReadEntryLink(record.links.emplace_back(), &child);
        } else if (Named(child, "content") && !ReadUserVCard(record.vcard, &child)) {
            // A card that ran out of memory halfway could be partly filled, so it is emptied
            // before the entry fails. Title, id and links read earlier stay in the record.
            record.vcard = UserVCardInfo{};
            return false;
        }
        return true;
    });
}

bool ReadUserVCard(UserVCardInfo& vcard, const XMLElement* content) {
    vcard = UserVCardInfo{};
    if (content == nullptr || !Named(*content, "content")) return false;
    const char* type = content->Attribute("type");
    // The null test must come first, as strcmp needs two real strings. The comparison is exact, so
    // type "html" fails here and with it the whole user entry.
    if (type == nullptr || std::strcmp(type, "xhtml") != 0) return false;
    return Guarded([&] {
        ForEachClassDiv(*content, [&](const XMLElement& card, std::string_view cardClass) {
            // The card has to be a direct child of "content"; one wrapped in another "div" is not
            // found, and the result is still true with an empty card. Several cards fill the same
            // record, a later field replacing the earlier one.
            if (cardClass != "vcard") return;
            ForEachClassDiv(card, [&](const XMLElement& div, std::string_view divClass) {
                ReadVCardField(vcard, div, divClass);
            });
        });
        return true;
    });
}

bool ReadVCardName(UserVCardInfo& vcard, const XMLElement* nameDiv) {
    // Clears just the two name parts, not the whole record: ReadVCardField calls this in the
    // middle of a card, when fields from earlier "div" elements are already filled.
    vcard.familyName.clear();
    vcard.givenName.clear();
    if (nameDiv == nullptr) return false;
    return Guarded([&] {
        ForEachClassDiv(*nameDiv, [&](const XMLElement& div, std::string_view divClass) {
            if (divClass == "family-name") {
                vcard.familyName = GetFirstChildText(&div);
            } else if (divClass == "given-name") {
                vcard.givenName = GetFirstChildText(&div);
            }
        });
        return true;
    });
}

// An empty "summary" or one holding only text gives false, and through ReadEquipStatus that fails
// the whole status. Leaving the block out does not. The same holds for "properties" and "ftp".
bool ReadEquipStatusSummary(EquipStatusSummaryInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "summary", SummaryTexts);
}

bool ReadEquipStatusProperties(EquipStatusPropertiesInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "properties", PropertiesTexts);
}

bool ReadEquipStatusStreamDevice(EquipStatusStreamDeviceInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "device", StreamDeviceTexts);
}

bool ReadEquipStatusStreaming(EquipStatusStreamingInfo& record, const XMLElement* element) {
    return ReadBlock(record, element, "streaming", [&](const XMLElement& child) {
        // Each "device" is read into the same record, which is cleared first, so the last one
        // replaces the others entirely. One that fails ends the streaming block.
        if (Named(child, "device")) return ReadEquipStatusStreamDevice(record.device, &child);
        ReadTextChild(record, child, StreamingTexts);
        return true;
    });
}

bool ReadEquipStatusFtp(EquipStatusFtpInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "ftp", FtpTexts);
}

bool ReadEquipStatus(EquipStatusInfo& record, const XMLElement* element) {
    const bool read = ReadBlock(record, element, "status", [&](const XMLElement& child) {
        if (Named(child, "update")) {
            // Unlike the nested blocks, an "update" that is empty or not a date does not fail the
            // status.
            ReadDate(record.update, child);
        } else if (Named(child, "summary")) {
            return ReadEquipStatusSummary(record.summary, &child);
        } else if (Named(child, "properties")) {
            return ReadEquipStatusProperties(record.properties, &child);
        } else if (Named(child, "streaming")) {
            return ReadEquipStatusStreaming(record.streaming, &child);
        } else if (Named(child, "ftp")) {
            return ReadEquipStatusFtp(record.ftp, &child);
        }
        return true;
    });
    // These two values are fixed, not read from the element. They are set after ReadBlock because
    // it replaces the record when it starts and would wipe them; a failed status goes without
    // them.
    if (read) {
        record.elementName = "status";
        record.formatVersion = "1.0";
    }
    return read;
}

bool ReadZedraEquipment(EquipmentInfo& record, const XMLElement* element) {
    return ReadBlock(record, element, "zedraequipment", [&](const XMLElement& child) {
        if (Named(child, "status")) return ReadEquipStatus(record.status, &child);
        ReadTextChild(record, child, EquipmentTexts);
        return true;
    });
}

// "type" is a child element here, not the attribute that ReadUserVCard tests. Content with some
// other child but no "zedraequipment" still reads as true, with the equipment left empty.
bool ReadDeviceContent(DeviceContentInfo& record, const XMLElement* element) {
    return ReadBlock(record, element, "content", [&](const XMLElement& child) {
        if (Named(child, "zedraequipment")) return ReadZedraEquipment(record.equipment, &child);
        if (Named(child, "type")) ReadText(record.contentType, child);
        return true;
    });
}

bool ReadDeviceEntry(DeviceEntryInfo& record, const XMLElement* entry) {
    return ReadBlock(record, entry, "entry", [&](const XMLElement& child) {
        const ChildRead basic = ReadEntryBasics(record, child);
        if (basic != ChildRead::NotShared) return basic == ChildRead::Read;
        // An unknown child, "link" included, passes without being read; the short circuit hands
        // only "content" to its reader.
        return !Named(child, "content") || ReadDeviceContent(record.content, &child);
    });
}

bool ReadUserDeviceEntry(UserDeviceInfo& record, const XMLElement* entry) {
    // Checked here because entry->Name() below would dereference the null pointer before ReadBlock
    // could test it. The record is cleared by hand since ReadBlock is not reached.
    if (entry == nullptr) {
        record = UserDeviceInfo{};
        return false;
    }
    // The entry's own name is not examined.
    return ReadBlock(record, entry, entry->Name(), [&](const XMLElement& child) {
        const ChildRead basic = ReadEntryBasics(record, child);
        if (basic != ChildRead::NotShared) return basic == ChildRead::Read;
        if (Named(child, "link")) {
            ReadEntryLink(record.links.emplace_back(), &child);
        } else if (Named(child, "entry")) {
            // The device is built in a local and appended once it has been read completely, so a
            // failed one leaves no partial item. Devices appended before it remain in the record
            // although the result is false.
            DeviceEntryInfo device;
            if (!ReadDeviceEntry(device, &child)) return false;
            record.devices.push_back(std::move(device));
        } else if (Named(child, "content")) {
            // This is the content of the outer entry; the content of a nested device goes into
            // that device's own record.
            return ReadDeviceContent(record.content, &child);
        }
        return true;
    });
}

}  // namespace Corvane::SDK
