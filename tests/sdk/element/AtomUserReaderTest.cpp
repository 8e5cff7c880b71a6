/*
 * Feeds fixtures and short fragments to the readers that fill member and camcorder structs, and
 * checks both the returned bool and the fields. The readers nest: a device entry holds a content,
 * the content an equipment, the equipment a status with its own blocks, and a block that fails
 * inside makes the readers around it fail. A failed read keeps what it read before the failure and
 * leaves no value of an earlier read. Several tests therefore reuse a filled struct on purpose,
 * and the order of their reads matters.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/element/AtomUserReader.h"
#include "tests/sdk/element/AtomTestSupport.h"

namespace Corvane::SDK {

// Lets EXPECT_EQ compare whole vectors of notes. It has to be in the namespace of VCardNote,
// because the comparison inside std::vector finds it only by argument-dependent lookup.
inline bool operator==(const VCardNote& a, const VCardNote& b) { return a.key == b.key && a.value == b.value; }
inline void PrintTo(const VCardNote& note, std::ostream* out) { *out << '(' << note.key << ", " << note.value << ')'; }

}  // namespace Corvane::SDK

namespace {

using namespace Corvane::SDK;
using atomtest::ReadAtomFixture;
using tinyxml2::XMLElement;

using Parsed = atomtest::ParsedAtom;

TEST(ReadUserEntry, ReadsAMemberWithItsHCard) {
    const Parsed feed(ReadAtomFixture("members.xml"));
    ASSERT_EQ(3u, feed.Document().entries.size());

    UserEntryInfo member;
    ASSERT_TRUE(ReadUserEntry(member, feed.Entry(0)));
    EXPECT_EQ("ines.moreau", member.title);
    EXPECT_EQ("urn:example:user:21", member.id);
    ASSERT_EQ(2u, member.links.size());
    EXPECT_EQ("self", member.links[0].rel);
    EXPECT_EQ("edit", member.links[1].rel);
    EXPECT_EQ("application/atom+xml", member.links[1].type);
    EXPECT_EQ("harbour-team", member.author.name);
    // The last number is the offset in minutes east of UTC.
    EXPECT_EQ((AtomDateTime{2024, 4, 30, 8, 15, 0, 0}), member.updated);

    const UserVCardInfo& card = member.vcard;
    EXPECT_EQ("Ines Moreau", card.fn);  // a div of several class words is not "fn"
    EXPECT_EQ("Moreau", card.familyName);
    EXPECT_EQ("Ines", card.givenName);
    EXPECT_EQ("Harbour News", card.org);
    // Tokens outside the code table are kept as read.
    EXPECT_EQ((std::vector<std::string>{"FTP", "ZDL", "mcc", "LIVE-DESK"}), card.roles);
    EXPECT_EQ("Camera operator", card.title);
    EXPECT_EQ("ines@example.test", card.email);
    // The value "a=b" stays whole because a note is cut only at its first "=".
    EXPECT_EQ((std::vector<VCardNote>{{"team", "blue desk"}, {"shift", "early"}, {"formula", "a=b"}}), card.notes);
    // Five and a half hours west of UTC: -(5 * 60 + 30) = -330.
    EXPECT_EQ(-330, card.tz);
    EXPECT_EQ("fr", card.lang);
}

TEST(ReadUserEntry, AContentThatIsNoHCardRejectsTheMember) {
    const Parsed feed(ReadAtomFixture("members.xml"));
    UserEntryInfo member;
    // Fills the struct with a good member first, so that the empty hCard fields after the failed
    // read prove that nothing of this member is left over.
    ASSERT_TRUE(ReadUserEntry(member, feed.Entry(0)));

    EXPECT_FALSE(ReadUserEntry(member, feed.Entry(1)));
    EXPECT_EQ("rejected.member", member.title);  // what came before the content stays
    EXPECT_EQ("", member.vcard.fn);
    EXPECT_TRUE(member.vcard.roles.empty());

    // A content without a vcard div is an empty hCard.
    ASSERT_TRUE(ReadUserEntry(member, feed.Entry(2)));
    EXPECT_EQ("no.card", member.title);
    EXPECT_EQ("", member.vcard.fn);
    // A card without a time zone and a card in UTC both give 0; the struct cannot tell them apart.
    EXPECT_EQ(0, member.vcard.tz);
}

// The element must be named "content" and its type must be exactly "xhtml": another case, another
// type or no type at all is refused. A content without any vcard div still reads as true with an
// empty card, so true does not mean that a name was found.
TEST(ReadUserVCard, TakesOnlyAnXhtmlContent) {
    const struct {
        const char* text;
        bool read;
        const char* fn;
    } cases[] = {
        {"<content type=\"xhtml\"><div class=\"vcard\"><div class=\"fn\">A</div></div></content>", true, "A"},
        {"<content type=\"xhtml\"/>", true, ""},
        {"<content type=\"text\"><div class=\"vcard\"><div class=\"fn\">A</div></div></content>", false, ""},
        {"<content type=\"XHTML\"><div class=\"vcard\"/></content>", false, ""},
        {"<content><div class=\"vcard\"/></content>", false, ""},
        {"<content src=\"x\"><div class=\"vcard\"/></content>", false, ""},
        {"<summary type=\"xhtml\"><div class=\"vcard\"/></summary>", false, ""},
    };
    for (const auto& c : cases) {
        UserVCardInfo card;
        // The refused rows expect an empty name as well, so this old value shows that a refusal
        // also clears the card.
        card.fn = "old";
        // The temporary Parsed lives until the end of the whole statement, which is long enough
        // for the reader to follow the element pointer.
        EXPECT_EQ(c.read, ReadUserVCard(card, Parsed(c.text).Root())) << c.text;
        EXPECT_EQ(c.fn, card.fn) << c.text;
    }
}

// Both vcard divs write into one card, so a later div replaces an earlier one: fn goes from
// "First" to "Second", and tz from 540 to 0 when "nine" follows "+09:00". A p or span does not
// count even with the right class, nor does a div without a class.
TEST(ReadUserVCard, ReadsTheDivsOfEveryVCardAndKeepsTheLast) {
    const Parsed fragment(
        "<content type=\"xhtml\">"
        "<div class=\"vcard\"><div class=\"fn\">First</div><div class=\"role\">FTP</div></div>"
        "<p class=\"vcard\"><div class=\"fn\">not a div</div></p>"
        "<div><div class=\"fn\">no class</div></div>"
        "<div class=\"vcard\"><div class=\"fn\">Second</div><div class=\"role\"/><span class=\"lang\">x</span>"
        "<div class=\"n\"><div class=\"given-name\">G</div><div>no class</div></div>"
        "<div class=\"tz\">+09:00</div><div class=\"tz\">nine</div></div>"
        "</content>");
    UserVCardInfo card;
    ASSERT_TRUE(ReadUserVCard(card, fragment.Root()));
    EXPECT_EQ("Second", card.fn);
    EXPECT_TRUE(card.roles.empty());  // an empty role div empties the roles
    EXPECT_EQ("", card.lang);
    EXPECT_EQ("", card.familyName);
    EXPECT_EQ("G", card.givenName);
    EXPECT_EQ(0, card.tz);  // a time zone that does not read is 0, never an exception
}

// Runs of blanks and commas act as one separator and empty pieces vanish, so ",, FTP ," gives the
// single role "FTP". The sign of a time zone covers the minutes too: "-05:30" is -(5 * 60 + 30) =
// -330, and "-00:30" is -30 although its hour is 0. The minutes may be missing, as in "+09", which
// is 540, while an hour too large for 32 bits gives 0.
TEST(ReadUserVCard, SplitsRolesAtBlanksAndCommasAndReadsTimeZones) {
    const struct {
        const char* div;
        std::vector<std::string> roles;
        int32_t tz;
    } cases[] = {
        {"<div class=\"role\">editor, viewer,admin</div><div class=\"tz\">-05:30</div>", {"editor", "viewer", "admin"},
         -330},
        {"<div class=\"role\">,, FTP ,</div><div class=\"tz\">+09:00</div>", {"FTP"}, 540},
        {"<div class=\"role\"> </div><div class=\"tz\">-00:30</div>", {}, -30},
        {"<div class=\"tz\">+09</div>", {}, 540},
        {"<div class=\"tz\">+99999999999:00</div>", {}, 0},
    };
    for (const auto& c : cases) {
        const Parsed fragment(std::string("<content type=\"xhtml\"><div class=\"vcard\">") + c.div +
                              "</div></content>");
        UserVCardInfo card;
        ASSERT_TRUE(ReadUserVCard(card, fragment.Root())) << c.div;
        EXPECT_EQ(c.roles, card.roles) << c.div;
        EXPECT_EQ(c.tz, card.tz) << c.div;
    }
}

// A ";" ends a piece wherever it stands, so a value can never contain one, and the notes keep the
// order of the text. Trimming comes before the test for an empty key, which is why " =w" is
// dropped just like "=v". An empty value is no reason to drop a piece: "k=" gives the key "k" with
// the value "".
TEST(ParseVCardNote, SplitsAtSemicolonsThenAtTheFirstEqualsSign) {
    const struct {
        const char* text;
        std::vector<VCardNote> notes;
    } cases[] = {
        {"key1=value1;key2=value2", {{"key1", "value1"}, {"key2", "value2"}}},
        {"key1=value1; key2=value2", {{"key1", "value1"}, {"key2", "value2"}}},
        // Blanks inside a value belong to it; blanks around key and value do not.
        {"k=a b", {{"k", "a b"}}},
        {"  k  =  a b  ;\tm\t=\tc\n", {{"k", "a b"}, {"m", "c"}}},
        {"two words=value", {{"two words", "value"}}},
        // Only the first "=" separates.
        {"url=https://x.test/?a=1&b=2", {{"url", "https://x.test/?a=1&b=2"}}},
        {"k==", {{"k", "="}}},
        {"k=", {{"k", ""}}},
        // Pieces without "=" or without key are dropped.
        {"nokey;k=v", {{"k", "v"}}},
        {"=v; =w;k=v", {{"k", "v"}}},
        {";;k=v;;", {{"k", "v"}}},
        {"", {}},
        {" ; ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.notes, ParseVCardNote(c.text)) << c.text;
}

// The readers keep numbers as the text they found, such as "12.5", "-71" or "0x0003"; in the
// status only the date is turned into numbers.
void ExpectCameraNorthStatus(const EquipStatusInfo& status) {
    // The reader also gives "1.0" to a status that states no version, as the fragments in the
    // ReadEquipStatus test show.
    EXPECT_EQ("1.0", status.formatVersion);
    EXPECT_EQ("status", status.elementName);
    // Half a minute before the entry's own updated time of 09:00:00, so a mix-up of the two dates
    // would show.
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 8, 59, 30, 540}), status.update);
    EXPECT_EQ("2", status.summary.version);
    EXPECT_EQ("FTP,ZDL,MCC", status.summary.availableFunctions);
    EXPECT_EQ("FTP", status.summary.enabledFunctions);
    EXPECT_EQ("ines.moreau", status.summary.user);
    EXPECT_EQ("0x0003", status.summary.customizedBits);
    const EquipStatusPropertiesInfo& properties = status.properties;
    EXPECT_EQ("recording", properties.activities);
    EXPECT_EQ("SD-77", properties.mediaSerial);
    EXPECT_EQ("SDXC", properties.mediaType);
    EXPECT_EQ("120", properties.mediaRemain);
    EXPECT_EQ("80", properties.battery);
    EXPECT_EQ("12.5", properties.altitude);
    EXPECT_EQ("139.76", properties.longitude);
    EXPECT_EQ("35.68", properties.latitude);
    EXPECT_EQ("internal", properties.gpsSource);
    const EquipStatusStreamingInfo& streaming = status.streaming;
    EXPECT_EQ("lte", streaming.network);
    EXPECT_EQ("1", streaming.version);
    EXPECT_EQ("rtmp", streaming.availableStreaming);
    EXPECT_EQ("rtmp", streaming.enabledStreaming);
    EXPECT_EQ("192.0.2.10", streaming.ipAddress);
    EXPECT_EQ("1935", streaming.port);
    EXPECT_EQ("1", streaming.active);
    EXPECT_EQ("unit-2", streaming.pair);
    const EquipStatusStreamDeviceInfo& device = streaming.device;
    EXPECT_EQ("Lintel", device.vendor);
    EXPECT_EQ("LT-88", device.serial);
    EXPECT_EQ("ready", device.message);
    EXPECT_EQ("idle", device.rtmpStatus);
    EXPECT_EQ("modem", device.type);
    EXPECT_EQ("0.8", device.current);
    // The properties have a battery of their own with the value 80, so the two fields cannot be
    // swapped unnoticed.
    EXPECT_EQ("60", device.battery);
    EXPECT_EQ("-71", device.intensity);
    EXPECT_EQ("4000", device.bitrateUp);
    EXPECT_EQ("800", device.bitrateDown);
    EXPECT_EQ("ftps", status.ftp.protocol);
    EXPECT_EQ("on", status.ftp.contentNotification);
    EXPECT_EQ("3", status.ftp.remainedProxy);
    EXPECT_EQ("1", status.ftp.remainedPlaylist);
}

TEST(ReadDeviceEntry, ReadsACamcorderWithItsEquipmentStatus) {
    const Parsed feed(ReadAtomFixture("devices.xml"));
    ASSERT_EQ(2u, feed.Document().entries.size());

    DeviceEntryInfo camera;
    ASSERT_TRUE(ReadDeviceEntry(camera, feed.Entry(0)));
    EXPECT_EQ("Camera North", camera.title);
    EXPECT_EQ("urn:example:device:5", camera.id);
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 9, 0, 0, 540}), camera.updated);
    EXPECT_EQ("https://cloud.example.test/rest/users/17", camera.author.uri);
    EXPECT_EQ("camcorder", camera.content.contentType);  // the child "type", not the attribute
    const EquipmentInfo& equipment = camera.content.equipment;
    EXPECT_EQ("Camera North", equipment.name);
    EXPECT_EQ("PXW-7", equipment.type);
    EXPECT_EQ("NW-0005", equipment.networkId);
    EXPECT_EQ("5000123", equipment.serial);
    // Two separate fields with nearly the same text, "3.10" and "3.10.2"; the values differ so
    // that one read in place of the other is noticed.
    EXPECT_EQ("3.10", equipment.firmware);
    EXPECT_EQ("3.10.2", equipment.firmwareVersion);
    EXPECT_EQ("1.0", equipment.version);
    EXPECT_EQ("none", equipment.action);
    ExpectCameraNorthStatus(equipment.status);

    // An equipment without children rejects the camcorder.
    EXPECT_FALSE(ReadDeviceEntry(camera, feed.Entry(1)));
    // The new title next to an empty equipment name shows the order of a read: the struct is
    // reset, the title is filled in, and only then does the equipment fail.
    EXPECT_EQ("Camera South", camera.title);
    EXPECT_EQ("", camera.content.equipment.name);
}

TEST(ReadZedraEquipment, ReadsTheDetailOfOneCamcorder) {
    const Parsed detail(ReadAtomFixture("device_detail.xml"));
    EquipmentInfo equipment;
    // The root of this document is the equipment itself with no entry around it, so it goes
    // straight to the inner reader.
    ASSERT_TRUE(ReadZedraEquipment(equipment, detail.Root()));
    EXPECT_EQ("Camera East", equipment.name);
    EXPECT_EQ("4.00", equipment.firmware);
    EXPECT_EQ("4.00.1", equipment.firmwareVersion);
    // Text fields are optional: an empty one does not make the reader refuse the equipment.
    EXPECT_EQ("", equipment.version);
    EXPECT_EQ("1.0", equipment.status.formatVersion);
    EXPECT_EQ((AtomDateTime{2024, 5, 2, 7, 30, 0, 0}), equipment.status.update);
    EXPECT_EQ("ZDL,LSS", equipment.status.summary.enabledFunctions);
    EXPECT_EQ("wifi", equipment.status.streaming.network);
    // Since the read succeeded, this empty field cannot come from an ftp block without children,
    // which would have failed the status and the equipment with it.
    EXPECT_EQ("", equipment.status.ftp.protocol);
}

// Wraps every reader in the same signature, with a fresh result struct for each call, so that one
// loop can hold them all to the same rule: the element is there, has the expected name and has at
// least one child element. A reader added to the table is checked against all five inputs.
TEST(EquipmentReaders, RefuseAnElementOfAnotherNameOrWithoutChildren) {
    using Reader = std::function<bool(const XMLElement*)>;
    const struct {
        const char* name;
        Reader read;
    } readers[] = {
        {"summary", [](const XMLElement* e) { EquipStatusSummaryInfo r; return ReadEquipStatusSummary(r, e); }},
        {"properties",
         [](const XMLElement* e) { EquipStatusPropertiesInfo r; return ReadEquipStatusProperties(r, e); }},
        {"device",
         [](const XMLElement* e) { EquipStatusStreamDeviceInfo r; return ReadEquipStatusStreamDevice(r, e); }},
        {"streaming", [](const XMLElement* e) { EquipStatusStreamingInfo r; return ReadEquipStatusStreaming(r, e); }},
        {"ftp", [](const XMLElement* e) { EquipStatusFtpInfo r; return ReadEquipStatusFtp(r, e); }},
        {"status", [](const XMLElement* e) { EquipStatusInfo r; return ReadEquipStatus(r, e); }},
        {"zedraequipment", [](const XMLElement* e) { EquipmentInfo r; return ReadZedraEquipment(r, e); }},
        {"content", [](const XMLElement* e) { DeviceContentInfo r; return ReadDeviceContent(r, e); }},
        {"entry", [](const XMLElement* e) { DeviceEntryInfo r; return ReadDeviceEntry(r, e); }},
    };
    for (const auto& reader : readers) {
        const std::string name = reader.name;
        // One unknown child is enough, so true tells that the block had a usable shape, not that
        // any field was found.
        EXPECT_TRUE(reader.read(Parsed("<" + name + "><x/></" + name + ">").Root())) << name;
        EXPECT_FALSE(reader.read(nullptr)) << name;
        EXPECT_FALSE(reader.read(Parsed("<" + name + "/>").Root())) << name;
        // Text and comments are child nodes in tinyxml2 but not child elements, so this block
        // counts as empty.
        EXPECT_FALSE(reader.read(Parsed("<" + name + ">text<!-- c --></" + name + ">").Root())) << name;
        EXPECT_FALSE(reader.read(Parsed("<other><x/></other>").Root())) << name;
    }
}

// Leaving a block out is fine, and so is an unknown child, but a summary, properties, ftp or
// device that is present without children fails the status. The failure of a device travels up
// through streaming, while a streaming without any device passes.
TEST(ReadEquipStatus, ABlockInsideThatFailsFailsTheStatus) {
    const struct {
        const char* text;
        bool read;
    } cases[] = {
        {"<status><update>2024-05-01T10:00:00+09:00</update></status>", true},
        {"<status><summary/></status>", false},
        {"<status><properties/></status>", false},
        {"<status><ftp/></status>", false},
        {"<status><streaming><network>lte</network></streaming></status>", true},
        {"<status><streaming><device/></streaming></status>", false},
        {"<status><unknown/></status>", true},
    };
    for (const auto& c : cases) {
        EquipStatusInfo status;
        EXPECT_EQ(c.read, ReadEquipStatus(status, Parsed(c.text).Root())) << c.text;
        // None of these texts states a version, so "1.0" comes from the reader, and only when
        // every block inside was read.
        EXPECT_EQ(c.read ? "1.0" : "", status.formatVersion) << c.text;
    }

    EquipStatusInfo status;
    ASSERT_TRUE(ReadEquipStatus(status, Parsed(cases[0].text).Root()));
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 0, 0, 540}), status.update);
    EquipmentInfo equipment;
    const Parsed failing("<zedraequipment><name>n</name><status/></zedraequipment>");
    // The failure climbs one level further: the childless status fails the equipment, which keeps
    // the name that stood before it.
    EXPECT_FALSE(ReadZedraEquipment(equipment, failing.Root()));
    EXPECT_EQ("n", equipment.name);
}

// An entry of this feed holds the camcorders of one member as nested device entries and has a
// content of its own beside them, so the same camcorder can turn up in both places.
TEST(ReadUserDeviceEntry, ReadsTheCamcordersOfAMember) {
    const Parsed feed(ReadAtomFixture("user_devices.xml"));
    ASSERT_EQ(2u, feed.Document().entries.size());

    UserDeviceInfo devices;
    ASSERT_TRUE(ReadUserDeviceEntry(devices, feed.Entry(0)));
    EXPECT_EQ("ines.moreau", devices.title);
    ASSERT_EQ(2u, devices.links.size());
    EXPECT_EQ("related", devices.links[1].rel);
    EXPECT_EQ("Ines", devices.author.name);
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 0, 0, 540}), devices.updated);
    EXPECT_EQ("urn:example:user:21:devices:1", devices.id);
    ASSERT_EQ(2u, devices.devices.size());
    EXPECT_EQ("Camera North", devices.devices[0].title);
    EXPECT_EQ("5000123", devices.devices[0].content.equipment.serial);
    EXPECT_EQ("Camera East", devices.devices[1].title);
    EXPECT_EQ("assigned", devices.content.contentType);
    EXPECT_EQ("Camera North", devices.content.equipment.name);

    // One camcorder that does not read rejects the entry.
    EXPECT_FALSE(ReadUserDeviceEntry(devices, feed.Entry(1)));
    EXPECT_EQ("broken", devices.title);
    // The list held two camcorders after the first read, so its being empty shows both the reset
    // and that the camcorder that failed was not added.
    EXPECT_TRUE(devices.devices.empty());

    // The entry's own name is not examined; its children are.
    EXPECT_TRUE(ReadUserDeviceEntry(devices, Parsed("<item><title>t</title></item>").Root()));
    EXPECT_EQ("t", devices.title);
    EXPECT_FALSE(ReadUserDeviceEntry(devices, Parsed("<entry>text</entry>").Root()));
    // A content without children fails the entry, although an entry with no content at all, like
    // the item above, is accepted.
    EXPECT_FALSE(ReadUserDeviceEntry(devices, Parsed("<entry><content/></entry>").Root()));
}

// A null element gives false but still resets the struct. Each struct gets an old value first, so
// that a reader which returned early without clearing it would be noticed.
TEST(MemberReaders, GiveFalseForAMissingElement) {
    UserEntryInfo member;
    member.title = "old";
    EXPECT_FALSE(ReadUserEntry(member, nullptr));
    EXPECT_EQ("", member.title);
    UserVCardInfo card;
    card.fn = "old";
    EXPECT_FALSE(ReadUserVCard(card, nullptr));
    EXPECT_EQ("", card.fn);
    // Set only now, because the call before has just emptied the whole card.
    card.familyName = "old";
    EXPECT_FALSE(ReadVCardName(card, nullptr));
    EXPECT_EQ("", card.familyName);
    UserDeviceInfo devices;
    devices.title = "old";
    EXPECT_FALSE(ReadUserDeviceEntry(devices, nullptr));
    EXPECT_EQ("", devices.title);
    // Names are compared with their case, and ReadUserEntry does examine the entry's name, unlike
    // ReadUserDeviceEntry, which took a root called "item".
    EXPECT_FALSE(ReadUserEntry(member, Parsed("<Entry><title>t</title></Entry>").Root()));
}

}  // namespace
