/*
 * Checks the element classes for users, their cards and roles, and for devices with their
 * equipment and status. As in the metadata tests, most checks are tables handed to shared helpers,
 * here with a choice between strict and lenient children. Role tokens get closer attention,
 * because a role element has both a numeric code and the token it was read from, and the two must
 * not lose each other. The last test sends a member through the whole path: it is read from XML
 * into a record, set into elements, copied into a second record, written as XML and read once
 * more.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/object/ComPtr.h"
#include "sdk/element/AtomUserReader.h"
#include "sdk/element/AtomWriter.h"
#include "sdk/element/UserDeviceElements.h"
#include "tests/sdk/element/AtomTestSupport.h"
#include "tests/sdk/element/ElementTestSupport.h"

namespace {

using namespace Corvane::SDK;
using elementtest::ChildMember;
using elementtest::ExpectLenientChild;
using elementtest::ExpectStrictChild;
using elementtest::ExpectTextsKeptApart;
using elementtest::ElementClass;
using elementtest::ExpectClassesToldApart;
using elementtest::ExpectListsMakeTheirItems;
using elementtest::New;
using elementtest::NewElement;
using quenna::ComPtr;

// Device content and device entry both report code 10, so the interface is the one thing in their
// rows that separates them. The five list classes are the opposite case: they share an interface
// and differ by code.
TEST(UserDeviceElements, AnswerTheirInterfaceAndReportTheirTypeCode) {
    const std::vector<ElementClass> classes = {
        {"UserRoleElement", NewElement<UserRoleElement>, &IUserRoleElement::Iid, 4},
        {"UserNoteItemElement", NewElement<UserNoteItemElement>, &IUserNoteItemElement::Iid, 6},
        {"UserVCardElement", NewElement<UserVCardElement>, &IUserVCardElement::Iid, 3},
        {"UserEntryElement", NewElement<UserEntryElement>, &IUserEntryElement::Iid, 1},
        {"EquipStatusSummaryElement", NewElement<EquipStatusSummaryElement>, &IEquipStatusSummaryElement::Iid, 17},
        {"EquipStatusPropertiesElement", NewElement<EquipStatusPropertiesElement>,
         &IEquipStatusPropertiesElement::Iid, 18},
        {"EquipStatusStreamDeviceElement", NewElement<EquipStatusStreamDeviceElement>,
         &IEquipStatusStreamDeviceElement::Iid, 20},
        {"EquipStatusStreamingElement", NewElement<EquipStatusStreamingElement>, &IEquipStatusStreamingElement::Iid,
         19},
        {"EquipStatusFtpElement", NewElement<EquipStatusFtpElement>, &IEquipStatusFtpElement::Iid, 21},
        {"EquipStatusElement", NewElement<EquipStatusElement>, &IEquipStatusElement::Iid, 14},
        {"EquipStatusOnlineElement", NewElement<EquipStatusOnlineElement>, &IEquipStatusOnlineElement::Iid, 16},
        {"EquipmentElement", NewElement<EquipmentElement>, &IEquipmentElement::Iid, 13},
        {"EquipmentDetailElement", NewElement<EquipmentDetailElement>, &IEquipmentDetailElement::Iid, 15},
        {"DeviceContentElement", NewElement<DeviceContentElement>, &IDeviceContentElement::Iid, 10},
        {"DeviceEntryElement", NewElement<DeviceEntryElement>, &IDeviceEntryElement::Iid, 10},
        {"UserDeviceElement", NewElement<UserDeviceElement>, &IUserDeviceElement::Iid, 8},
        {"UserRoleElementList", NewElement<UserRoleElementList>, &IDataElementList::Iid, 5},
        {"UserNoteItemElementList", NewElement<UserNoteItemElementList>, &IDataElementList::Iid, 7},
        {"UserEntryElementList", NewElement<UserEntryElementList>, &IDataElementList::Iid, 2},
        {"DeviceEntryElementList", NewElement<DeviceEntryElementList>, &IDataElementList::Iid, 11},
        {"UserDeviceElementList", NewElement<UserDeviceElementList>, &IDataElementList::Iid, 9},
    };
    // Classes that share a type code or a shape answer only their own interface.
    ExpectClassesToldApart(classes, {&IEquipStatusElement::Iid, &IEquipStatusOnlineElement::Iid,
                                     &IDeviceContentElement::Iid, &IDeviceEntryElement::Iid, &IEquipmentElement::Iid,
                                     &IEquipmentDetailElement::Iid});
}

// Checks the items of lists that belong to an element as well as of lists that stand alone. The
// expected codes are those of the class table, for example 4 for a role and 6 for a note. For
// devices the code 10 would also fit a device content, so the interface decides.
TEST(UserDeviceElements, ListsMakeItemsOfTheirClass) {
    ComPtr<UserVCardElement> card = New<UserVCardElement>();
    ComPtr<UserEntryElement> member = New<UserEntryElement>();
    ComPtr<UserDeviceElement> devices = New<UserDeviceElement>();
    ComPtr<UserEntryElementList> members = New<UserEntryElementList>();
    ComPtr<UserDeviceElementList> deviceLists = New<UserDeviceElementList>();
    ExpectListsMakeTheirItems({
        {"roles", card->GetRoles(), &IUserRoleElement::Iid, 4},
        {"notes", card->GetNotes(), &IUserNoteItemElement::Iid, 6},
        {"member links", member->GetLinks(), &IEntryLinkElement::Iid, 24},
        {"device links", devices->GetLinks(), &IEntryLinkElement::Iid, 24},
        {"devices", devices->GetDevices(), &IDeviceEntryElement::Iid, 10},
        {"members", members.Get(), &IUserEntryElement::Iid, 1},
        {"device lists", deviceLists.Get(), &IUserDeviceElement::Iid, 8},
    });
}

// The lists of a card exist without any create call, and a fresh card is already usable for adding
// roles and notes.
TEST(UserDeviceElements, ANewVCardHasEmptyListsAndTimeZone0) {
    ComPtr<UserVCardElement> card = New<UserVCardElement>();
    // The null checks must stop the test, because the lists are dereferenced right after them.
    ASSERT_NE(nullptr, card->GetRoles());
    ASSERT_NE(nullptr, card->GetNotes());
    EXPECT_EQ(0, card->GetRoles()->GetCount());
    EXPECT_EQ(0, card->GetNotes()->GetCount());
    // The card is held as its concrete class, so it is converted to IDataElement before the
    // addresses are compared. The owner of the list must be the card itself.
    EXPECT_EQ(static_cast<IDataElement*>(card.Get()), card->GetRoles()->GetOwner());
    EXPECT_EQ(0, card->GetTz());
    // A negative value is used so that a lost sign would show. The same time zone is expected at
    // the end of the last test, after a pass through XML.
    ASSERT_EQ(S_OK, card->SetTz(-330));
    EXPECT_EQ(-330, card->GetTz());

    ComPtr<UserRoleElement> role = New<UserRoleElement>();
    // The start code 0 is also what a role gets from a token outside the code table, so a caller
    // cannot tell the two cases apart by the code.
    EXPECT_EQ(0, role->GetRole());
    ASSERT_EQ(S_OK, role->SetRole(12));
    EXPECT_EQ(12, role->GetRole());
}

// As many accessor pairs as the interface has texts go into one call, so that an exchange between
// two of them can show. Members that are numbers, dates, lists or children are left to the other
// tests.
TEST(UserDeviceElements, TextMembersKeepTheirOwnValues) {
    ComPtr<UserNoteItemElement> note = New<UserNoteItemElement>();
    using N = IUserNoteItemElement;
    // Key and value are the pair that matters most here, since the writer joins them as key=value
    // and an exchange would still give well-formed text.
    ExpectTextsKeptApart<N>(*note, {{&N::GetKey, &N::SetKey}, {&N::GetValue, &N::SetValue}});

    ComPtr<UserVCardElement> card = New<UserVCardElement>();
    using V = IUserVCardElement;
    // The time zone of a card is a number and its roles and notes are lists, which is why they are
    // absent here.
    ExpectTextsKeptApart<V>(*card, {{&V::GetFn, &V::SetFn},
                                    {&V::GetFamilyName, &V::SetFamilyName},
                                    {&V::GetGivenName, &V::SetGivenName},
                                    {&V::GetOrg, &V::SetOrg},
                                    {&V::GetTitle, &V::SetTitle},
                                    {&V::GetEmail, &V::SetEmail},
                                    {&V::GetLang, &V::SetLang}});

    ComPtr<UserEntryElement> member = New<UserEntryElement>();
    using U = IUserEntryElement;
    ExpectTextsKeptApart<U>(*member, {{&U::GetTitle, &U::SetTitle}, {&U::GetId, &U::SetId}});

    ComPtr<EquipStatusSummaryElement> summary = New<EquipStatusSummaryElement>();
    using S = IEquipStatusSummaryElement;
    ExpectTextsKeptApart<S>(*summary, {{&S::GetVersion, &S::SetVersion},
                                       {&S::GetAvailableFunctions, &S::SetAvailableFunctions},
                                       {&S::GetEnabledFunctions, &S::SetEnabledFunctions},
                                       {&S::GetUser, &S::SetUser},
                                       {&S::GetCustomizedBits, &S::SetCustomizedBits}});

    ComPtr<EquipStatusPropertiesElement> properties = New<EquipStatusPropertiesElement>();
    using P = IEquipStatusPropertiesElement;
    // Battery, remaining media and the position are texts. The stream device below has a battery
    // text as well, on its own interface and independent of this one.
    ExpectTextsKeptApart<P>(*properties, {{&P::GetActivities, &P::SetActivities},
                                          {&P::GetMediaSerial, &P::SetMediaSerial},
                                          {&P::GetMediaType, &P::SetMediaType},
                                          {&P::GetMediaRemain, &P::SetMediaRemain},
                                          {&P::GetBattery, &P::SetBattery},
                                          {&P::GetAltitude, &P::SetAltitude},
                                          {&P::GetLongitude, &P::SetLongitude},
                                          {&P::GetLatitude, &P::SetLatitude},
                                          {&P::GetGpsSource, &P::SetGpsSource}});

    ComPtr<EquipStatusStreamDeviceElement> device = New<EquipStatusStreamDeviceElement>();
    using D = IEquipStatusStreamDeviceElement;
    // Bit rates, current and intensity are also kept as the texts they are set with, so any
    // arithmetic on them needs a conversion by the caller.
    ExpectTextsKeptApart<D>(*device, {{&D::GetVendor, &D::SetVendor},
                                      {&D::GetSerial, &D::SetSerial},
                                      {&D::GetMessage, &D::SetMessage},
                                      {&D::GetRtmpStatus, &D::SetRtmpStatus},
                                      {&D::GetType, &D::SetType},
                                      {&D::GetCurrent, &D::SetCurrent},
                                      {&D::GetBattery, &D::SetBattery},
                                      {&D::GetIntensity, &D::SetIntensity},
                                      {&D::GetBitrateUp, &D::SetBitrateUp},
                                      {&D::GetBitrateDown, &D::SetBitrateDown}});

    ComPtr<EquipStatusStreamingElement> streaming = New<EquipStatusStreamingElement>();
    using R = IEquipStatusStreamingElement;
    // Port and active are texts in this interface. A caller who wants to know whether streaming is
    // active gets a text to compare, not a bool.
    ExpectTextsKeptApart<R>(*streaming, {{&R::GetNetwork, &R::SetNetwork},
                                         {&R::GetVersion, &R::SetVersion},
                                         {&R::GetAvailableStreaming, &R::SetAvailableStreaming},
                                         {&R::GetEnabledStreaming, &R::SetEnabledStreaming},
                                         {&R::GetIpAddress, &R::SetIpAddress},
                                         {&R::GetPort, &R::SetPort},
                                         {&R::GetActive, &R::SetActive},
                                         {&R::GetPair, &R::SetPair}});

    ComPtr<EquipStatusFtpElement> ftp = New<EquipStatusFtpElement>();
    using F = IEquipStatusFtpElement;
    ExpectTextsKeptApart<F>(*ftp, {{&F::GetProtocol, &F::SetProtocol},
                                   {&F::GetContentNotification, &F::SetContentNotification},
                                   {&F::GetRemainedProxy, &F::SetRemainedProxy},
                                   {&F::GetRemainedPlaylist, &F::SetRemainedPlaylist}});

    ComPtr<EquipmentElement> equipment = New<EquipmentElement>();
    using E = IEquipmentElement;
    // Firmware and firmware version are two members, and version is a third. All three are listed
    // together since their names invite an exchange.
    ExpectTextsKeptApart<E>(*equipment, {{&E::GetFirmware, &E::SetFirmware},
                                         {&E::GetName, &E::SetName},
                                         {&E::GetType, &E::SetType},
                                         {&E::GetNetworkId, &E::SetNetworkId},
                                         {&E::GetSerial, &E::SetSerial},
                                         {&E::GetFirmwareVersion, &E::SetFirmwareVersion},
                                         {&E::GetVersion, &E::SetVersion}});

    ComPtr<EquipmentDetailElement> detail = New<EquipmentDetailElement>();
    using T = IEquipmentDetailElement;
    // The detail element has the same texts as the equipment element except for version. The
    // interfaces are separate, so a text added to one does not appear in the other.
    ExpectTextsKeptApart<T>(*detail, {{&T::GetFirmware, &T::SetFirmware},
                                      {&T::GetName, &T::SetName},
                                      {&T::GetType, &T::SetType},
                                      {&T::GetNetworkId, &T::SetNetworkId},
                                      {&T::GetSerial, &T::SetSerial},
                                      {&T::GetFirmwareVersion, &T::SetFirmwareVersion}});

    ComPtr<DeviceEntryElement> camera = New<DeviceEntryElement>();
    using C = IDeviceEntryElement;
    ExpectTextsKeptApart<C>(*camera, {{&C::GetTitle, &C::SetTitle}, {&C::GetId, &C::SetId}});

    ComPtr<UserDeviceElement> devices = New<UserDeviceElement>();
    using M = IUserDeviceElement;
    ExpectTextsKeptApart<M>(*devices, {{&M::GetTitle, &M::SetTitle}, {&M::GetId, &M::SetId}});
}

// Both status classes offer the same four children and the same date through a common block
// interface, so one template serves both. The children are checked through that interface and the
// date on the concrete class.
template <class Status>
void ExpectStatusChildrenStrict(Status& status) {
    using B = IEquipStatusBlockElement;
    // The accessors belong to the block interface, so the status passed in must convert to it. A
    // class without that base would fail to compile here.
    ExpectStrictChild<B, IEquipStatusSummaryElement>(
        status, {"summary", &B::GetSummary, &B::CreateSummary, &B::RemoveSummary});
    ExpectStrictChild<B, IEquipStatusPropertiesElement>(
        status, {"properties", &B::GetProperties, &B::CreateProperties, &B::RemoveProperties});
    ExpectStrictChild<B, IEquipStatusStreamingElement>(
        status, {"streaming", &B::GetStreaming, &B::CreateStreaming, &B::RemoveStreaming});
    ExpectStrictChild<B, IEquipStatusFtpElement>(status, {"ftp", &B::GetFtp, &B::CreateFtp, &B::RemoveFtp});

    const AtomDateTime update{2024, 5, 1, 8, 59, 30, 540};
    // The date is compared directly, without dereferencing, because a status returns it by value.
    EXPECT_EQ(AtomDateTime{}, status.GetUpdate());
    ASSERT_EQ(S_OK, status.SetUpdate(&update));
    EXPECT_EQ(update, status.GetUpdate());
    EXPECT_EQ(E_POINTER, status.SetUpdate(nullptr));
}

// Four children are lenient: the authors of the member, the camera and the device list, and the
// content of the device list. The others are strict. The rule belongs to the owner and not to the
// child's class, as device content shows: it is strict in a device entry and lenient in a device
// list.
TEST(UserDeviceElements, ChildrenAreStrictOrLenientAsEachClassHasThem) {
    ComPtr<EquipStatusElement> status = New<EquipStatusElement>();
    ExpectStatusChildrenStrict(*status);
    ComPtr<EquipStatusOnlineElement> online = New<EquipStatusOnlineElement>();
    ExpectStatusChildrenStrict(*online);

    ComPtr<EquipStatusStreamingElement> streaming = New<EquipStatusStreamingElement>();
    // GetDeviceObject is a second way to the device child. It gives null while there is no device
    // and does not create one.
    EXPECT_EQ(nullptr, streaming->GetDeviceObject());
    using R = IEquipStatusStreamingElement;
    ExpectStrictChild<R, IEquipStatusStreamDeviceElement>(
        *streaming, {"device", &R::GetDevice, &R::CreateDevice, &R::RemoveDevice});
    ComPtr<IEquipStatusStreamDeviceElement> device;
    ASSERT_EQ(S_OK, streaming->CreateDevice(device.Put()));
    // Comparing addresses and not values shows that the second getter reaches the very object that
    // CreateDevice handed out.
    EXPECT_EQ(device.Get(), streaming->GetDeviceObject());

    ComPtr<EquipmentElement> equipment = New<EquipmentElement>();
    using E = IEquipmentElement;
    ExpectStrictChild<E, IEquipStatusElement>(*equipment,
                                              {"status", &E::GetStatus, &E::CreateStatus, &E::RemoveStatus});
    ComPtr<EquipmentDetailElement> detail = New<EquipmentDetailElement>();
    using T = IEquipmentDetailElement;
    // Equipment has a status child and equipment detail an online child. The two status classes
    // have the same shape but different interfaces, so one cannot stand in for the other.
    ExpectStrictChild<T, IEquipStatusOnlineElement>(*detail,
                                                    {"online", &T::GetOnline, &T::CreateOnline, &T::RemoveOnline});
    ComPtr<DeviceContentElement> content = New<DeviceContentElement>();
    using C = IDeviceContentElement;
    ExpectStrictChild<C, IEquipmentElement>(
        *content, {"equipment", &C::GetEquipment, &C::CreateEquipment, &C::RemoveEquipment});

    ComPtr<UserEntryElement> member = New<UserEntryElement>();
    using U = IUserEntryElement;
    // The same member has a lenient author and a strict card, so both helpers are applied to one
    // object.
    ExpectLenientChild<U, IUserElement>(*member, {"author", &U::GetAuthor, &U::CreateAuthor, &U::RemoveAuthor});
    ExpectStrictChild<U, IUserVCardElement>(*member, {"vcard", &U::GetVCard, &U::CreateVCard, &U::RemoveVCard});

    ComPtr<DeviceEntryElement> camera = New<DeviceEntryElement>();
    using D = IDeviceEntryElement;
    ExpectLenientChild<D, IUserElement>(*camera, {"author", &D::GetAuthor, &D::CreateAuthor, &D::RemoveAuthor});
    ExpectStrictChild<D, IDeviceContentElement>(*camera,
                                                {"content", &D::GetContent, &D::CreateContent, &D::RemoveContent});

    ComPtr<UserDeviceElement> devices = New<UserDeviceElement>();
    using M = IUserDeviceElement;
    ExpectLenientChild<M, IUserElement>(*devices, {"author", &M::GetAuthor, &M::CreateAuthor, &M::RemoveAuthor});
    // This is the lenient use of device content. Replacing the helper by the strict one, to match
    // the device entry above, would check a rule this class does not have.
    ExpectLenientChild<M, IDeviceContentElement>(*devices,
                                                 {"content", &M::GetContent, &M::CreateContent, &M::RemoveContent});
}

// Members and devices return a copy of their date, while a device list lends a pointer to its own.
// The two forms look alike at the setter, which takes a pointer in each class, so the getter is
// where they must be told apart.
TEST(UserDeviceElements, DatesAreCopiedOrLentAsEachClassHasThem) {
    const AtomDateTime updated{2024, 5, 1, 9, 0, 0, 540};
    ComPtr<UserEntryElement> member = New<UserEntryElement>();
    EXPECT_EQ(AtomDateTime{}, member->GetUpdated());
    ASSERT_EQ(S_OK, member->SetUpdated(&updated));
    EXPECT_EQ(updated, member->GetUpdated());
    ComPtr<DeviceEntryElement> camera = New<DeviceEntryElement>();
    ASSERT_EQ(S_OK, camera->SetUpdated(&updated));
    EXPECT_EQ(updated, camera->GetUpdated());

    ComPtr<UserDeviceElement> devices = New<UserDeviceElement>();
    // The pointer is taken while the date is still unset. It must stay the same after the setter
    // has run and then show the new date, so the setter may not replace the storage.
    const AtomDateTime* lent = devices->GetUpdated();
    EXPECT_EQ(AtomDateTime{}, *lent);
    ASSERT_EQ(S_OK, devices->SetUpdated(&updated));
    EXPECT_EQ(lent, devices->GetUpdated());
    EXPECT_EQ(updated, *lent);
    EXPECT_EQ(E_POINTER, devices->SetUpdated(nullptr));
}

// Covers the helper functions that put a token into a role element and get one out. A token the
// code table knows becomes its code; an unknown one gives code 0 but is kept as text.
TEST(UserRoleToken, KeepsATokenOutsideTheCodeTable) {
    // The columns are the token given, the code expected and the token written back. The row mcc
    // shows that case is ignored and the table's spelling wins: it gives code 3 and comes back as
    // MCC. LIVE-DESK has no code, so it gives 0 and comes back letter for letter.
    const struct {
        const char* token;
        int32_t code;
        const char* written;
    } cases[] = {
        {"FTP", 1, "FTP"},
        {"mcc", 3, "MCC"},
        {"BCC+", 12, "BCC+"},
        {"LIVE-DESK", 0, "LIVE-DESK"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        // A fresh role for each row keeps a token or code of the row before from answering for the
        // next one.
        ComPtr<UserRoleElement> role = New<UserRoleElement>();
        ASSERT_EQ(S_OK, SetUserRoleToken(*role, c.token)) << c.token;
        EXPECT_EQ(c.code, role->GetRole()) << c.token;
        EXPECT_STREQ(c.written, UserRoleToken(*role)) << c.token;
    }

    // A code set later wins over the token it was read from, when it has a name.
    ComPtr<UserRoleElement> role = New<UserRoleElement>();
    ASSERT_EQ(S_OK, SetUserRoleToken(*role, "LIVE-DESK"));
    // The element now has the kept token LIVE-DESK and the code 2. Code 2 has the name ZDL, so
    // that is written and the old token is passed over.
    ASSERT_EQ(S_OK, role->SetRole(2));
    EXPECT_STREQ("ZDL", UserRoleToken(*role));
    // A code without name and without token gives nothing to write.
    ComPtr<UserRoleElement> bare = New<UserRoleElement>();
    ASSERT_EQ(S_OK, bare->SetRole(99));
    EXPECT_STREQ("", UserRoleToken(*bare));
    // Null is refused before anything is changed: the code 99 set above is still there afterwards.
    EXPECT_EQ(E_POINTER, SetUserRoleToken(*bare, nullptr));
    EXPECT_EQ(99, bare->GetRole());
}

// Role tokens read from a member, kept in role elements beside one a caller
// adds by code, reach the member writer unchanged, also those the code table
// does not know. The web service's own round trip is tested against the fake
// cloud (MemberRequestsTest).
TEST(UserDeviceElements, RoleTokensGoThroughRoleElementsToTheMemberWriterUnchanged) {
    const atomtest::ParsedAtom feed(atomtest::ReadAtomFixture("members.xml"));
    UserEntryInfo record;
    // The second half of the test depends on this record, so a failed read must end the test here
    // and not go on with empty fields.
    ASSERT_TRUE(ReadUserEntry(record, feed.Entry(0)));

    ComPtr<UserEntryElementList> members = New<UserEntryElementList>();
    ComPtr<IUserEntryElement> member;
    ASSERT_EQ(S_OK, members->AddNewAs(-1, IUserEntryElement::Iid, member.PutVoid()));
    ASSERT_EQ(S_OK, member->SetTitle(record.title.c_str()));
    ASSERT_EQ(S_OK, member->SetId(record.id.c_str()));
    ASSERT_EQ(S_OK, member->SetUpdated(&record.updated));
    ComPtr<IUserVCardElement> card;
    // The card is a child and has to be created before its fields can be set, unlike its role and
    // note lists, which come with it.
    ASSERT_EQ(S_OK, member->CreateVCard(card.Put()));
    ASSERT_EQ(S_OK, card->SetFn(record.vcard.fn.c_str()));
    ASSERT_EQ(S_OK, card->SetTz(record.vcard.tz));
    for (const std::string& token : record.vcard.roles) {
        ComPtr<IUserRoleElement> role;
        ASSERT_EQ(S_OK, card->GetRoles()->AddNewAs(-1, IUserRoleElement::Iid, role.PutVoid()));
        // The token is set and not a code, since a code would lose what the table does not know:
        // LIVE-DESK would be stored as 0 and nothing could be written for it. The roles are added
        // in the order read, and the output is expected in that order.
        ASSERT_EQ(S_OK, SetUserRoleToken(*role, token.c_str()));
    }
    // Key and value are set separately, so a value may itself contain an equals sign without being
    // split again here.
    for (const VCardNote& note : record.vcard.notes) {
        ComPtr<IUserNoteItemElement> item;
        ASSERT_EQ(S_OK, card->GetNotes()->AddNewAs(-1, IUserNoteItemElement::Iid, item.PutVoid()));
        ASSERT_EQ(S_OK, item->SetKey(note.key.c_str()));
        ASSERT_EQ(S_OK, item->SetValue(note.value.c_str()));
    }
    // The caller adds a role by code.
    ComPtr<IUserRoleElement> added;
    ASSERT_EQ(S_OK, card->GetRoles()->AddNewAs(-1, IUserRoleElement::Iid, added.PutVoid()));
    // This role gets a code and no token, the opposite of the roles read above. Its text has to be
    // found from the code when the member is written.
    ASSERT_EQ(S_OK, added->SetRole(FunctionNameToCode("LSS")));

    // The second record is filled from the elements alone and never from the first record. A value
    // that an element dropped or changed would therefore show in the XML. Fields of the card that
    // are not copied here, such as the family name, stay at their defaults.
    UserEntryInfo request;
    request.title = member->GetTitle();
    request.id = member->GetId();
    request.updated = member->GetUpdated();
    request.vcard.fn = card->GetFn();
    request.vcard.tz = card->GetTz();
    for (int32_t i = 0; i < card->GetRoles()->GetCount(); ++i) {
        IUserRoleElement* role = nullptr;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(card->GetRoles()->GetItem(i), &role));
        // The token is copied into the vector of strings before the role is released, so the
        // record does not depend on text that the element owns.
        request.vcard.roles.push_back(UserRoleToken(*role));
        // QueryInterfaceAs gave an owned reference, so each pass has to release it. The pointer
        // from GetItem is not released.
        role->Release();
    }
    for (int32_t i = 0; i < card->GetNotes()->GetCount(); ++i) {
        IUserNoteItemElement* note = nullptr;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(card->GetNotes()->GetItem(i), &note));
        // Both texts are copied into the new note, so the release on the next line cannot take
        // them away.
        request.vcard.notes.push_back({note->GetKey(), note->GetValue()});
        note->Release();
    }

    tinyxml2::XMLDocument document;
    ASSERT_TRUE(WriteUserEntry(request, document));
    // The searches below expect an element and its text without line breaks or indents between
    // them, which is why the compact form is printed.
    const std::string body = PrintCompact(document);
    // The first four tokens were read from the member and keep their order; LSS was added by code
    // and comes last. That also shows that adding at position -1 appends.
    EXPECT_NE(std::string::npos, body.find("<div class=\"role\">FTP,ZDL,MCC,LIVE-DESK,LSS</div>")) << body;
    // Notes are written as key=value and joined by semicolons. The last one has a second equals
    // sign, which is written as it stands, without any escaping.
    EXPECT_NE(std::string::npos, body.find("<div class=\"note\">team=blue desk;shift=early;formula=a=b</div>"))
        << body;

    UserEntryInfo readBack;
    // The parsed document is a temporary that lives until the end of this full expression. That is
    // long enough for ReadUserEntry to copy from its root, but the root pointer must not be kept
    // for later lines.
    ASSERT_TRUE(ReadUserEntry(readBack, atomtest::ParsedAtom(body).Root()));
    // Reading back must split the joined text into five separate roles again, with the unknown
    // token intact between the known ones.
    EXPECT_EQ((std::vector<std::string>{"FTP", "ZDL", "MCC", "LIVE-DESK", "LSS"}), readBack.vcard.roles);
    EXPECT_EQ(-330, readBack.vcard.tz);
}

}  // namespace
