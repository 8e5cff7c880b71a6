// Members against the fake cloud service: one created, listed, read back,
// changed, given a password and deleted, with what the fake stored compared
// to what was given; roles the code table does not know; passwords kept out
// of the log.

#include <optional>

#include "sdk/element/UserDeviceElements.h"
#include "tests/sdk/webservice/AccountTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;
using Notes = std::vector<std::pair<std::string, std::string>>;

class MemberTest : public AccountRequestTest {
protected:
    std::optional<FakeMember> Stored(const std::string& company, const std::string& fn) const {
        FakeCloudData data = fake_.Data();
        const FakeMember* member = data.FindMember(company, fn);
        return member != nullptr ? std::optional<FakeMember>(*member) : std::nullopt;
    }

    std::vector<ComPtr<IUserEntryElement>> List(const char* company) {
        ComPtr<IDataElementList> users;
        EXPECT_EQ(S_OK, service_->GetUserList(company, 0, 0, users.Put(), nullptr));
        return ItemsOf<IUserEntryElement>(users.Get());
    }

    static std::vector<int32_t> RoleCodes(IUserVCardElement& card) {
        std::vector<int32_t> codes;
        for (const auto& role : ItemsOf<IUserRoleElement>(card.GetRoles())) codes.push_back(role->GetRole());
        return codes;
    }

    static Notes NotesOf(IUserVCardElement& card) {
        Notes notes;
        for (const auto& note : ItemsOf<IUserNoteItemElement>(card.GetNotes())) {
            notes.emplace_back(note->GetKey(), note->GetValue());
        }
        return notes;
    }
};

TEST_F(MemberTest, AMemberIsCreatedListedChangedGivenAPasswordAndDeleted) {
    const char* company = "harbour team";
    ASSERT_EQ(S_OK, service_->CreateNewUser(NewVCard("Zoe Park", company).Get(), nullptr));
    std::optional<FakeMember> stored = Stored(company, "Zoe Park");
    ASSERT_TRUE(stored);
    EXPECT_EQ("Park", stored->familyName);
    EXPECT_EQ("Zoe", stored->givenName);
    EXPECT_EQ((std::vector<std::string>{"FTP", "MCC"}), stored->roles);
    EXPECT_EQ("Editor", stored->title);
    EXPECT_EQ("zoe@example.test", stored->email);
    EXPECT_EQ((Notes{{"desk", "night shift"}, {"formula", "a=b"}}), stored->notes);
    EXPECT_EQ("-05:30", stored->tz);
    EXPECT_EQ("ko", stored->lang);
    EXPECT_EQ(User, stored->author);
    EXPECT_TRUE(IsSendingTime(stored->updated)) << stored->updated;

    // Read back as the list gives it.
    std::vector<ComPtr<IUserEntryElement>> members = List(company);
    ASSERT_EQ(1u, members.size());
    IUserEntryElement& member = *members[0];
    EXPECT_STREQ("Zoe Park", member.GetTitle());
    EXPECT_STREQ("urn:corvane:fake:member:harbour team:Zoe Park", member.GetId());
    EXPECT_EQ(stored->updated, FormatAtomDateTime(member.GetUpdated()));
    ASSERT_EQ(1, member.GetLinks()->GetCount());
    EXPECT_EQ(nullptr, member.GetAuthor());
    IUserVCardElement* card = member.GetVCard();
    ASSERT_NE(nullptr, card);
    EXPECT_STREQ("Zoe Park", card->GetFn());
    EXPECT_STREQ("Park", card->GetFamilyName());
    EXPECT_STREQ("Zoe", card->GetGivenName());
    EXPECT_STREQ(company, card->GetOrg());
    EXPECT_STREQ("Editor", card->GetTitle());
    EXPECT_STREQ("zoe@example.test", card->GetEmail());
    EXPECT_EQ(-330, card->GetTz());
    EXPECT_STREQ("ko", card->GetLang());
    EXPECT_EQ((std::vector<int32_t>{FunctionNameToCode("FTP"), FunctionNameToCode("MCC")}), RoleCodes(*card));
    EXPECT_EQ((Notes{{"desk", "night shift"}, {"formula", "a=b"}}), NotesOf(*card));

    // The hCard read back, changed and sent: the organisation chooses the company again.
    ASSERT_EQ(S_OK, card->SetTitle("Chief editor"));
    ComPtr<IUserNoteItemElement> room;
    ASSERT_EQ(S_OK, card->GetNotes()->AddNewAs(-1, IUserNoteItemElement::Iid, room.PutVoid()));
    room->SetKey("room");
    room->SetValue("4 = top floor");
    ASSERT_EQ(S_OK, service_->UpdateUserInfo(card, nullptr));
    stored = Stored(company, "Zoe Park");
    ASSERT_TRUE(stored);
    EXPECT_EQ("Chief editor", stored->title);
    EXPECT_EQ((Notes{{"desk", "night shift"}, {"formula", "a=b"}, {"room", "4 = top floor"}}), stored->notes);
    EXPECT_EQ((std::vector<std::string>{"FTP", "MCC"}), stored->roles);
    EXPECT_EQ("-05:30", stored->tz);

    const std::string password = "n3w pass;&<x> ";
    ASSERT_EQ(S_OK, service_->UpdateUserPassword("Zoe Park", password.c_str(), company, nullptr));
    EXPECT_EQ(password, Stored(company, "Zoe Park")->password);

    ASSERT_EQ(S_OK, service_->DeleteUser("Zoe Park", company, nullptr));
    EXPECT_FALSE(Stored(company, "Zoe Park"));
    EXPECT_TRUE(List(company).empty());
    EXPECT_EQ(3u, List(nullptr).size());
}

TEST_F(MemberTest, RolesTheCodeTableDoesNotKnowGoBackUnchanged) {
    fake_.ChangeData(
        [](FakeCloudData& data) { data.FindMember("my_company", "alice")->roles = {"FTP", "LIVE-DESK", "zdl"}; });
    const std::vector<ComPtr<IUserEntryElement>> members = List(nullptr);
    ASSERT_EQ(3u, members.size());
    IUserVCardElement* card = members[0]->GetVCard();
    ASSERT_NE(nullptr, card);
    EXPECT_EQ((std::vector<int32_t>{FunctionNameToCode("FTP"), 0, FunctionNameToCode("ZDL")}), RoleCodes(*card));

    ASSERT_EQ(S_OK, service_->UpdateUserInfo(card, nullptr));
    const std::optional<FakeMember> stored = Stored("my_company", "alice");
    ASSERT_TRUE(stored);
    // Known tokens go by the name of their code.
    EXPECT_EQ((std::vector<std::string>{"FTP", "LIVE-DESK", "ZDL"}), stored->roles);
    EXPECT_EQ((Notes{{"team", "blue"}, {"shift", "early"}}), stored->notes);
    EXPECT_EQ("s3cret", stored->password);
}

TEST_F(MemberTest, AMemberWithoutFormattedNameHasNoHCard) {
    fake_.ChangeData([](FakeCloudData& data) {
        FakeMember unnamed;
        unnamed.company = "odd";
        unnamed.title = "Ghost";
        data.members.push_back(unnamed);
    });
    const std::vector<ComPtr<IUserEntryElement>> members = List("odd");
    ASSERT_EQ(1u, members.size());
    EXPECT_EQ(nullptr, members[0]->GetVCard());
}

TEST_F(MemberTest, NeverLogsAPassword) {
    const ServiceLog log(*service_, *client_);
    ASSERT_EQ(S_OK, service_->SetNetworkSettings(&settings_));

    const std::string password = "N3w-Secret-Word";
    EXPECT_EQ(S_OK, service_->UpdateUserPassword("bruno", password.c_str(), nullptr, nullptr));
    EXPECT_EQ(quenna::QUENNA_E_NET_CONTENT_NOT_FOUND,
              service_->UpdateUserPassword("nobody", password.c_str(), nullptr, nullptr));
    fake_.SetFault({FakeRoute::Member}, StatusFault(500));
    EXPECT_EQ(quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR,
              service_->UpdateUserPassword("bruno", password.c_str(), nullptr, nullptr));

    // The failures and the plain-http warning were logged, without either password.
    EXPECT_GE(log.Count(), 3u);
    log.ExpectNowhere({password, Password});
}

}  // namespace
}  // namespace corvane::test
