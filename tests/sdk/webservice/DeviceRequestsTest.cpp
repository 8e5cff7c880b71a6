// The camcorder, member device and camera client requests against the fake cloud service:
// what the fake receives (hostile ids included), what the results hold,
// argument checks, failures, and the profile's password kept out of the log.

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "sdk/element/UserDeviceElements.h"
#include "tests/sdk/webservice/AccountTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

const std::string& Declaration = XmlDeclaration;

// Binary mode keeps the bytes untranslated on every platform. A file that cannot be opened yields
// "", so a missing download shows up as a failed comparison and not as an error of its own.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Adds a temporary folder and one download target to the account fixture, and a listing helper
// that the tests use to see the effect of registering and deleting.
class DeviceRequestTest : public AccountRequestTest {
protected:
    // Asks for page 1 of the account's own company with no filter. The order of the result matters
    // to the callers: entry 0 is the online camcorder, entry 1 an offline one, and a newly
    // registered one comes as entry 3.
    std::vector<ComPtr<IDeviceEntryElement>> ListDevices() {
        ComPtr<IDataElementList> devices;
        EXPECT_EQ(S_OK, service_->GetDeviceList(nullptr, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                                devices.Put(), nullptr));
        return ItemsOf<IDeviceEntryElement>(devices.Get());
    }
    // The registration of a camcorder with everything filled.
    static DeviceRegistration FullRegistration() {
        // The values are matched to the members by position, so a change in the order of
        // DeviceRegistration would move them silently. "unused" appears in no expected request.
        // The name contains & and angle brackets to make the escaping visible.
        return {"", "unused", "bruno", "update", "Camera & <B>", "FAKE-CAM 2", "NET-0100", "S0100"};
    }

    // Must stay declared before target_: members are initialised in declaration order, and target_
    // asks this folder for its path.
    TemporaryDirectory folder_;
    const std::string target_ = folder_.File("fetched.bin");
};

TEST_F(DeviceRequestTest, SendsEachRequestAsTheServiceExpectsIt) {
    // Paths are expected as lists of segments, so an id containing separators has to arrive as one
    // segment and cannot pass by happening to join into the same text.
    const auto devicePath = [](const std::string& company, const std::string& device) {
        return std::vector<std::string>{"rest", "users", company, "camcorders", device};
    };
    // Each case names the call, then the method, path segments, query, content type and body that
    // the fake must have received. Optional arguments left null or empty fall back to the account:
    // company my_company and member alice.
    const std::vector<RequestCase> cases = {
        {"GetDeviceList sends only the filter values it knows",
         [](IWebService& s) {
             ComPtr<IDataElementList> devices;
             // Page 0 is sent as 1. "yes", "TRUE" and "active" are not accepted values and are
             // dropped, as are the item count 0 and the null network id. That leaves page, order
             // and type in the query.
             return s.GetDeviceList(nullptr, 0, "yes", "online", 0, "TRUE", "FAKE-CAM 1", "active", nullptr,
                                    devices.Put(), nullptr);
         },
         "GET", {"rest", "users", "my_company", "camcorders", "atom"},
         {{"page", "1"}, {"order", "online"}, {"type", "FAKE-CAM 1"}}, "", ""},
        {"GetDeviceList with every filter",
         [](IWebService& s) {
             ComPtr<IDataElementList> devices;
             // The counterpart of the case above: eight accepted values give eight parameters, and
             // the free texts among them must come back out of the query unchanged.
             return s.GetDeviceList(Hostile.c_str(), 3, "true", "online", 25, "true", Hostile.c_str(), "pending",
                                    Hostile.c_str(), devices.Put(), nullptr);
         },
         "GET", {"rest", "users", Hostile, "camcorders", "atom"},
         {{"page", "3"},
          {"detail", "true"},
          {"order", "online"},
          {"itemsperpage", "25"},
          {"freezecheck", "true"},
          {"type", Hostile},
          {"status", "pending"},
          {"network_id", Hostile}},
         "", ""},
        {"GetDevice without body",
         [](IWebService& s) {
             ComPtr<IEquipmentDetailElement> device;
             // "true" does two things to the request: it adds nobody=true and it ends the path
             // with an empty segment, that is, with a slash after the id.
             return s.GetDevice(Hostile.c_str(), Hostile.c_str(), "true", device.Put(), nullptr);
         },
         "GET", {"rest", "users", Hostile, "camcorders", Hostile, ""}, {{"nobody", "true"}}, "", ""},
        {"GetDevice compares nobody exactly",
         [](IWebService& s) {
             ComPtr<IEquipmentDetailElement> device;
             // The value is compared with its case, so "TRUE" counts as not asked for: no query is
             // sent and the path ends at the id. The empty company becomes the account's.
             return s.GetDevice("", "cam-01", "TRUE", device.Put(), nullptr);
         },
         "GET", devicePath("my_company", "cam-01"), {}, "", ""},
        {"DownloadCameraProfile of a member",
         [&](IWebService& s) {
             // The given password is escaped for XML before it goes into the body. In the next
             // case a null password is replaced by the account's own, as are the null company and
             // the empty member.
             return s.DownloadCameraProfile(Hostile.c_str(), Hostile.c_str(), "p<&>w", target_.c_str(), nullptr);
         },
         "POST", {"rest", "users", Hostile, "members", Hostile, "zedranwcon.zip"}, {}, UnlabelledPost,
         Declaration + "<password>p&lt;&amp;&gt;w</password>"},
        {"DownloadCameraProfile of the account",
         [&](IWebService& s) { return s.DownloadCameraProfile(nullptr, "", nullptr, target_.c_str(), nullptr); },
         "POST", {"rest", "users", "my_company", "members", "alice", "zedranwcon.zip"}, {}, UnlabelledPost,
         Declaration + "<password>s3cret</password>"},
        {"CreateNewDevice with the least filled",
         [](IWebService& s) {
             // With no member filled, the company, the author alice and the action "register" are
             // supplied by the service. Title and network_id remain as empty elements, while name,
             // type and serial are left out altogether.
             const DeviceRegistration least{};
             return s.CreateNewDevice(&least, "", nullptr);
         },
         "POST", {"rest", "users", "my_company", "camcorders", ""}, {{"errmsglang", ""}}, AtomEntryType,
         Declaration +
             "<entry xmlns=\"http://www.w3.org/2005/Atom\"><title/><author><name>alice</name></author>"
             "<updated>NOW</updated><content type=\"text/xml\"><zedraequipment version=\"1.0\" action=\"register\">"
             "<network_id/></zedraequipment></content></entry>"},
        {"CreateNewDevice with everything",
         [](IWebService& s) {
             DeviceRegistration full = FullRegistration();
             full.userId = Hostile;
             // The suffix follows errmsglang directly and brings its own equals sign. What comes
             // after that sign is one value: the & and # in it must not start a second parameter
             // or a fragment. The empty suffix of the case before gives the parameter an empty
             // value.
             return s.CreateNewDevice(&full, "=ja&x=1#y", nullptr);
         },
         "POST", {"rest", "users", Hostile, "camcorders", ""}, {{"errmsglang", "ja&x=1#y"}}, AtomEntryType,
         Declaration +
             "<entry xmlns=\"http://www.w3.org/2005/Atom\"><title>NET-0100</title><author><name>bruno</name>"
             "</author><updated>NOW</updated><content type=\"text/xml\"><zedraequipment version=\"1.0\" "
             "action=\"update\"><name>Camera &amp; &lt;B&gt;</name><type>FAKE-CAM 2</type>"
             "<network_id>NET-0100</network_id><serial>S0100</serial></zedraequipment></content></entry>"},
        {"DeleteDevice",
         [](IWebService& s) { return s.DeleteDevice(Hostile.c_str(), Hostile.c_str(), nullptr); },
         "DELETE", devicePath(Hostile, Hostile), {}, "", ""},
        {"DownloadCameraThumbnail",
         [&](IWebService& s) { return s.DownloadCameraThumbnail(Hostile.c_str(), target_.c_str(), nullptr); },
         "GET", {"rest", "clients", "stream", Hostile}, {}, "", ""},
        {"GetUserDeviceList of the account, every page",
         [](IWebService& s) {
             ComPtr<IDataElementList> devices;
             // Page 0 asks for the whole listing, which starts with page 1. A positive number, as
             // in the next case, requests just that page.
             return s.GetUserDeviceList("", nullptr, 0, devices.Put(), nullptr);
         },
         "GET", {"rest", "users", "my_company", "members", "alice", "property", "camcorders", "atom"},
         {{"page", "1"}}, "", ""},
        {"GetUserDeviceList of one page",
         [](IWebService& s) {
             ComPtr<IDataElementList> devices;
             return s.GetUserDeviceList(Hostile.c_str(), Hostile.c_str(), 4, devices.Put(), nullptr);
         },
         "GET", {"rest", "users", Hostile, "members", Hostile, "property", "camcorders", "atom"}, {{"page", "4"}},
         "", ""},
        {"SendCameraControlCommand",
         [](IWebService& s) { return s.SendCameraControlCommand(Hostile.c_str(), "zoom in&<x>=1", nullptr); },
         "POST", {"rest", "clients", "command", Hostile}, {}, UnlabelledPost, "zoom in&<x>=1"},
    };
    // The command of the last case is expected exactly as given, unlike the passwords and names
    // above: its body is plain text, so & and < are not escaped.
    ExpectSent(cases);
}

TEST_F(DeviceRequestTest, CamcordersAreListedReadRegisteredAndDeleted) {
    std::vector<ComPtr<IDeviceEntryElement>> devices = ListDevices();
    ASSERT_EQ(3u, devices.size());
    // This reference and the equipment and status pointers taken below are borrowed from the
    // objects in devices. They must not be used once devices is assigned again further down.
    IDeviceEntryElement& online = *devices[0];
    EXPECT_STREQ("NET-0001", online.GetTitle());
    EXPECT_STREQ("cam-01", online.GetId());
    EXPECT_EQ("2024-05-01T09:00:00+09:00", FormatAtomDateTime(online.GetUpdated()));
    // The nested elements are fetched one level at a time, with an assertion before each
    // dereference, so a missing block ends the test with a message and not with a crash.
    ASSERT_NE(nullptr, online.GetAuthor());
    EXPECT_STREQ("alice", online.GetAuthor()->GetName());
    ASSERT_NE(nullptr, online.GetContent());
    IEquipmentElement* equipment = online.GetContent()->GetEquipment();
    ASSERT_NE(nullptr, equipment);
    EXPECT_STREQ("Camera cam-01", equipment->GetName());
    EXPECT_STREQ("FAKE-CAM 1", equipment->GetType());
    EXPECT_STREQ("NET-0001", equipment->GetNetworkId());
    EXPECT_STREQ("S0001", equipment->GetSerial());
    EXPECT_STREQ("1.20", equipment->GetFirmware());
    EXPECT_STREQ("1.20.1", equipment->GetFirmwareVersion());
    IEquipStatusElement* status = equipment->GetStatus();
    ASSERT_NE(nullptr, status);
    EXPECT_EQ("2024-05-01T09:00:00+09:00", FormatAtomDateTime(status->GetUpdate()));
    ASSERT_NE(nullptr, status->GetSummary());
    EXPECT_STREQ("alice", status->GetSummary()->GetUser());
    EXPECT_STREQ("PROXY,STREAM", status->GetSummary()->GetAvailableFunctions());
    ASSERT_NE(nullptr, status->GetProperties());
    EXPECT_STREQ("80", status->GetProperties()->GetBattery());
    ASSERT_NE(nullptr, status->GetStreaming());
    EXPECT_STREQ("LTE", status->GetStreaming()->GetNetwork());
    ASSERT_NE(nullptr, status->GetStreaming()->GetDevice());
    EXPECT_STREQ("Corvane Test", status->GetStreaming()->GetDevice()->GetVendor());
    ASSERT_NE(nullptr, status->GetFtp());
    EXPECT_STREQ("ftp", status->GetFtp()->GetProtocol());
    // An offline camcorder's entry has no status block.
    ASSERT_NE(nullptr, devices[1]->GetContent());
    ASSERT_NE(nullptr, devices[1]->GetContent()->GetEquipment());
    EXPECT_EQ(nullptr, devices[1]->GetContent()->GetEquipment()->GetStatus());

    ComPtr<IEquipmentDetailElement> detail;
    // The third argument may not be null, but anything other than "true" requests the full detail.
    ASSERT_EQ(S_OK, service_->GetDevice(nullptr, "cam-01", "false", detail.Put(), nullptr));
    EXPECT_STREQ("Camera cam-01", detail->GetName());
    EXPECT_STREQ("FAKE-CAM 1", detail->GetType());
    EXPECT_STREQ("NET-0001", detail->GetNetworkId());
    EXPECT_STREQ("1.20.1", detail->GetFirmwareVersion());
    EXPECT_STREQ("S0001", detail->GetSerial());
    // The list entry above gives "1.20" for this field. The detail leaves it as an empty string,
    // not null, and fills just the longer firmware version.
    EXPECT_STREQ("", detail->GetFirmware());
    ASSERT_NE(nullptr, detail->GetOnline());
    ASSERT_NE(nullptr, detail->GetOnline()->GetSummary());
    EXPECT_STREQ("alice", detail->GetOnline()->GetSummary()->GetUser());
    // The detail has every block of the status, also for an offline camcorder.
    ComPtr<IEquipmentDetailElement> offline;
    ASSERT_EQ(S_OK, service_->GetDevice(nullptr, "cam-02", "true", offline.Put(), nullptr));
    ASSERT_NE(nullptr, offline->GetOnline());
    EXPECT_NE(nullptr, offline->GetOnline()->GetSummary());
    EXPECT_NE(nullptr, offline->GetOnline()->GetStreaming());
    // The blocks exist for an offline camcorder but their texts are empty, so a caller cannot take
    // a non-null summary as a sign that the camcorder is online.
    EXPECT_STREQ("", offline->GetOnline()->GetSummary()->GetUser());

    const DeviceRegistration registration = FullRegistration();
    ASSERT_EQ(S_OK, service_->CreateNewDevice(&registration, "=en", nullptr));
    // A local snapshot of the fake's data. The reference registered points into it, which keeps
    // the id usable for both deletions below even after the fake has removed the camcorder.
    const FakeCloudData data = fake_.Data();
    ASSERT_EQ(4u, data.devices.size());
    const FakeDevice& registered = data.devices.back();
    EXPECT_EQ("NET-0100", registered.networkId);
    // The name was escaped on its way out and has to be stored in its original form.
    EXPECT_EQ("Camera & <B>", registered.name);
    // The registration's author becomes the member who owns the camcorder.
    EXPECT_EQ("bruno", registered.member);
    devices = ListDevices();
    ASSERT_EQ(4u, devices.size());
    // The new camcorder is listed last, and its title is the network id, not its name.
    EXPECT_STREQ("NET-0100", devices[3]->GetTitle());

    ASSERT_EQ(S_OK, service_->DeleteDevice(nullptr, registered.id.c_str(), nullptr));
    EXPECT_EQ(3u, ListDevices().size());
    // Deleting the same id again tells apart a deletion that took effect from one that was merely
    // answered with success.
    EXPECT_EQ(quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, service_->DeleteDevice(nullptr, registered.id.c_str(), nullptr));
}

TEST_F(DeviceRequestTest, CameraClientsAndProfilesAreReachedThroughTheService) {
    ASSERT_EQ(S_OK, service_->DownloadCameraThumbnail("client-7", target_.c_str(), nullptr));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 4096 bytes of binary data. The
    // length is covered as well, since a shorter or longer file is unequal.
    EXPECT_TRUE(ReadFile(target_) == HttpTestServer::GeneratedBytes(0, 4096));

    ASSERT_EQ(S_OK, service_->SendCameraControlCommand("client-7", "zoom in", nullptr));
    // The record is read back from the fake, so this checks which client the command was filed
    // under and not just the result code.
    const std::vector<FakeCommand> commands = fake_.Data().commands;
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ("client-7", commands[0].client);
    EXPECT_EQ("zoom in", commands[0].body);

    // A file of its own, so the thumbnail downloaded above cannot be mistaken for the profile.
    const std::string profile = folder_.File("profile.zip");
    ASSERT_EQ(S_OK, service_->DownloadCameraProfile(nullptr, "bruno", "pw", profile.c_str(), nullptr));
    EXPECT_TRUE(ReadFile(profile) == HttpTestServer::GeneratedBytes(0, 2048));
}

TEST_F(DeviceRequestTest, GetDeviceTellsAnAnswerThatIsNoCamcorderFromOneThatIsNoDocument) {
    // A well-formed document whose root is not a camcorder. It parses, so the request did not
    // fail, yet there is nothing to hand out.
    HttpRoute other;
    other.contentType = "text/xml";
    other.body = Declaration + "<device><name>not equipment</name></device>";
    fake_.Server().SetRoute("GET", "/rest/users/my_company/camcorders/other", other);
    ComPtr<IEquipmentDetailElement> device;
    Failure failure = RunWithErrorInfo(
        [&](quenna::IErrorInfo** info) { return service_->GetDevice(nullptr, "other", "", device.Put(), info); });
    // S_FALSE is a success code: SUCCEEDED is true for it although the output is null. A caller
    // therefore has to look at the pointer or compare with S_OK.
    EXPECT_EQ(S_FALSE, failure.result);
    EXPECT_FALSE(failure.handedOut);
    EXPECT_EQ(nullptr, device.Get());

    // Now the answer cannot be parsed, which gives E_FAIL. No error object comes with it here, in
    // contrast to the two listings, which describe the same fault as a failure to parse.
    fake_.SetFault({FakeRoute::Device}, UnparsableFault());
    failure = RunWithErrorInfo(
        [&](quenna::IErrorInfo** info) { return service_->GetDevice(nullptr, "cam-01", "", device.Put(), info); });
    EXPECT_EQ(E_FAIL, failure.result);
    EXPECT_FALSE(failure.handedOut);
    EXPECT_EQ(nullptr, device.Get());
}

TEST_F(DeviceRequestTest, AMembersCamcordersComeAsOneElementPerPage) {
    fake_.ChangeData([](FakeCloudData& data) {
        // Six camcorders at three to a page make two full pages. The day is built as "0" plus the
        // number, so the count cannot go beyond 9 without breaking the dates.
        for (int i = 1; i <= 6; ++i) {
            // A copy of the first camcorder in which five fields are replaced. What is not
            // replaced stays, which is why the name "Camera cam-01" is expected further down.
            FakeDevice device = data.devices.front();
            device.id = "chen-" + std::to_string(i);
            device.member = "chen";
            device.networkId = "NET-C" + std::to_string(i);
            // This text returns as the user in the status summary, which lets the test see whose
            // status a page's content holds.
            device.online = "chen " + std::to_string(i);
            device.updated = "2024-05-0" + std::to_string(i) + "T10:00:00+09:00";
            data.devices.push_back(device);
        }
    });
    ComPtr<IDataElementList> list;
    ASSERT_EQ(S_OK, service_->GetUserDeviceList(nullptr, "chen", 0, list.Put(), nullptr));
    // Page 0 means the whole listing. Two requests are made, and the second page, which carries no
    // "next" link, is the last.
    EXPECT_EQ((std::vector<int32_t>{1, 2}), RequestedPages());
    const std::vector<ComPtr<IUserDeviceElement>> pages = ItemsOf<IUserDeviceElement>(list.Get());
    ASSERT_EQ(2u, pages.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        IUserDeviceElement& page = *pages[p];
        EXPECT_STREQ("camcorders of chen", page.GetTitle());
        ASSERT_NE(nullptr, page.GetAuthor());
        EXPECT_STREQ("chen", page.GetAuthor()->GetName());
        // Both pages give the date of the sixth camcorder, the newest of the member, although the
        // first page ends with the third.
        EXPECT_EQ("2024-05-06T10:00:00+09:00", FormatAtomDateTime(*page.GetUpdated()));
        std::vector<std::string> rels;
        for (const auto& link : ItemsOf<IEntryLinkElement>(page.GetLinks())) rels.push_back(link->GetRel());
        const std::vector<std::string> expectedRels =
            p == 0 ? std::vector<std::string>{"self", "next"} : std::vector<std::string>{"self"};
        EXPECT_EQ(expectedRels, rels);
        const std::vector<ComPtr<IDeviceEntryElement>> devices = ItemsOf<IDeviceEntryElement>(page.GetDevices());
        ASSERT_EQ(3u, devices.size());
        for (size_t d = 0; d < devices.size(); ++d) {
            // Numbers run on across the pages: the first entry of the second page has p = 1 and d
            // = 0, which gives 1 * 3 + 0 + 1 = 4.
            const std::string number = std::to_string(p * 3 + d + 1);
            EXPECT_EQ("NET-C" + number, std::string(devices[d]->GetTitle()));
            EXPECT_EQ("chen-" + number, std::string(devices[d]->GetId()));
            EXPECT_EQ("2024-05-0" + number + "T10:00:00+09:00", FormatAtomDateTime(devices[d]->GetUpdated()));
        }
        // The page's content holds the last camcorder of the page.
        const std::string last = std::to_string(p * 3 + 3);
        ASSERT_NE(nullptr, page.GetContent());
        IEquipmentElement* equipment = page.GetContent()->GetEquipment();
        ASSERT_NE(nullptr, equipment);
        // The number is 3 on the first page and 6 on the second. The network id, the update time
        // and the summary's user must agree on it, so the content cannot be a mixture of several
        // camcorders.
        EXPECT_EQ("NET-C" + last, std::string(equipment->GetNetworkId()));
        EXPECT_STREQ("Camera cam-01", equipment->GetName());
        ASSERT_NE(nullptr, equipment->GetStatus());
        EXPECT_EQ("2024-05-0" + last + "T10:00:00+09:00", FormatAtomDateTime(equipment->GetStatus()->GetUpdate()));
        ASSERT_NE(nullptr, equipment->GetStatus()->GetSummary());
        EXPECT_EQ("chen " + last, std::string(equipment->GetStatus()->GetSummary()->GetUser()));
    }

    // RequestedPages is asked again below and must not count the two pages of the first listing.
    fake_.ClearRequests();
    list.Reset();
    ASSERT_EQ(S_OK, service_->GetUserDeviceList(nullptr, "chen", 2, list.Put(), nullptr));
    EXPECT_EQ((std::vector<int32_t>{2}), RequestedPages());
    ASSERT_EQ(1, list->GetCount());

    // A later page that fails ends the listing with what came before it.
    fake_.SetFault({FakeRoute::UserDeviceFeed, 2}, StatusFault(500));
    list.Reset();
    // The fault is set for page 2 alone, so page 1 arrives and is kept, and S_FALSE marks the list
    // as incomplete. When the first page fails there is nothing to keep, and the call ends with an
    // error and no list.
    ASSERT_EQ(S_FALSE, service_->GetUserDeviceList(nullptr, "chen", 0, list.Put(), nullptr));
    EXPECT_EQ(1, list->GetCount());
    // A member without camcorders has one empty page.
    list.Reset();
    // The fault on page 2 is still in force but does not matter, because this listing ends with
    // its first page.
    ASSERT_EQ(S_OK, service_->GetUserDeviceList(nullptr, "nobody", 0, list.Put(), nullptr));
    const std::vector<ComPtr<IUserDeviceElement>> empty = ItemsOf<IUserDeviceElement>(list.Get());
    ASSERT_EQ(1u, empty.size());
    EXPECT_EQ(0, empty[0]->GetDevices()->GetCount());
    // The content comes from a page's last camcorder, so a page without camcorders has none. Code
    // that walks the pages has to expect null here.
    EXPECT_EQ(nullptr, empty[0]->GetContent());
}

// One failing call with what it must leave behind. The description decides about the error object
// as well: when it is empty, no object may be handed out and the source is empty too.
struct FailureCase {
    const char* name;
    // Takes effect only together with a fault. In the cases without one the value is not used, as
    // with the picture of an unknown client, which names the Device route although the request
    // goes elsewhere.
    FakeRoute route;
    std::optional<FakeFault> fault;  // none: the answer as the fake gives it
    std::function<HRESULT(IWebService&, quenna::IErrorInfo**)> run;
    HRESULT result;
    std::string description;  // "": no error object
    std::string source;
};

TEST_F(DeviceRequestTest, FailuresBecomeTheirCodeAndAnErrorObjectOfTheirOperation) {
    // The number in brackets is the result code of the same failure, so code and text have to
    // change together. The three texts are shared by the operations that report the client's
    // failure unchanged.
    const std::string notFound = "[0xA0050015] Failed to send HTTP request. : 404 Not Found";
    const std::string serverError = "[0xA005001E] Failed to send HTTP request. : 500 Internal Server Error";
    const std::string unauthorized = "[0xA0050016] Failed to send HTTP request. : 401 Unauthorized";
    const std::vector<FailureCase> cases = {
        {"camcorder list 500", FakeRoute::DeviceFeed, StatusFault(500),
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> devices;
             const HRESULT result =
                 s.GetDeviceList(nullptr, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, devices.Put(), e);
             // Checked inside the call because the list is local to it: a failure must not leave a
             // partly filled list in the caller's pointer.
             EXPECT_EQ(nullptr, devices.Get());
             return result;
         },
         quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR, serverError, "WebService::GetDeviceList()"},
        {"camcorder list not XML", FakeRoute::DeviceFeed, UnparsableFault(),
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> devices;
             return s.GetDeviceList(nullptr, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, devices.Put(),
                                    e);
         },
         E_FAIL, "[0x80004005] Failed to parse XML content.", "WebService::GetDeviceList()"},
        {"unknown camcorder", FakeRoute::Device, std::nullopt,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IEquipmentDetailElement> device;
             return s.GetDevice(nullptr, "cam-99", "", device.Put(), e);
         },
         quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, notFound, "WebService::GetDevice()"},
        {"registration refused", FakeRoute::Device, StatusFault(401),
         [](IWebService& s, quenna::IErrorInfo** e) {
             // The registration is complete and the refusal comes from the fake, so this covers
             // the answer's handling and not the argument checks.
             const DeviceRegistration registration = FullRegistration();
             return s.CreateNewDevice(&registration, "=en", e);
         },
         quenna::QUENNA_E_NET_AUTHENTICATION_REQUIRED, unauthorized, "WebService::CreateNewDevice()"},
        {"deletion of an unknown camcorder", FakeRoute::Device, std::nullopt,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteDevice(nullptr, "cam-99", e); },
         quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, notFound, "WebService::DeleteDevice()"},
        {"picture of an unknown client", FakeRoute::Device, std::nullopt,
         [&](IWebService& s, quenna::IErrorInfo** e) {
             // Downloads report differently from the other requests: the result is E_FAIL whatever
             // the status was, and the HTTP status appears in the text behind a second code.
             return s.DownloadCameraThumbnail("nobody", target_.c_str(), e);
         },
         E_FAIL, "[0x80004005] [0xA1020001] HTTP Response : 404 Not Found", "WebService::DownloadCameraThumbnail()"},
        {"profile refused", FakeRoute::CameraProfile, StatusFault(500),
         [&](IWebService& s, quenna::IErrorInfo** e) {
             // The profile download hands out no error object even though one was asked for, so
             // the caller has just E_FAIL to go by.
             return s.DownloadCameraProfile(nullptr, nullptr, nullptr, target_.c_str(), e);
         },
         E_FAIL, "", ""},
        {"member's camcorders, first page not XML", FakeRoute::UserDeviceFeed, UnparsableFault(),
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> devices;
             // The failure of the first page is an error with no list, whereas the failure of a
             // later page gives S_FALSE and the pages before it.
             const HRESULT result = s.GetUserDeviceList(nullptr, nullptr, 0, devices.Put(), e);
             EXPECT_EQ(nullptr, devices.Get());
             return result;
         },
         E_FAIL, "[0x80004005] Failed to parse XML content.", "WebService::GetUserDeviceList()"},
        {"command refused", FakeRoute::ClientCommand, StatusFault(500),
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SendCameraControlCommand("client-7", "zoom", e); },
         quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR, serverError, "WebService::SendCameraControlCommand()"},
    };
    for (const FailureCase& c : cases) {
        // Faults outlast a case. Without this, the 401 set for the registration would also meet
        // the deletion that follows it on the same route, which counts on the fake's normal
        // answer.
        fake_.ClearFaults();
        if (c.fault) fake_.SetFault({c.route}, *c.fault);
        // The helper supplies the error pointer and returns the result code together with what was
        // found in the object, so the table entries need to pass on just the pointer.
        const Failure failure = RunWithErrorInfo([&](quenna::IErrorInfo** e) { return c.run(*service_, e); });
        EXPECT_EQ(c.result, failure.result) << c.name << " " << Hex(failure.result);
        // Tells an error object with an empty text from no object at all, which the comparison of
        // the descriptions alone could not do.
        EXPECT_EQ(!c.description.empty(), failure.handedOut) << c.name;
        EXPECT_EQ(c.description, failure.description) << c.name;
        EXPECT_EQ(c.source, failure.source) << c.name;
    }
}

TEST_F(DeviceRequestTest, ChecksArgumentsAndTheClientBeforeAnythingIsSent) {
    const DeviceRegistration registration = FullRegistration();
    const char* target = target_.c_str();
    // Varies just the output pointer, so the same call serves for the missing output here and,
    // with a valid pointer, for the service without a client.
    const auto list = [](IWebService& s, IDataElementList** out, quenna::IErrorInfo** e) {
        return s.GetDeviceList(nullptr, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, out, e);
    };
    // The codes follow one pattern: a null where a value is required is E_POINTER, while an empty
    // required text or an id of "." or ".." is E_INVALIDARG. The dots are refused because in a
    // path they mean the current or the parent directory and would lead to another resource.
    const std::vector<EarlyCase> cases = {
        {"list without out", E_POINTER, [&](IWebService& s, quenna::IErrorInfo** e) { return list(s, nullptr, e); }},
        {"list of company ..", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> devices;
             return s.GetDeviceList("..", 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, devices.Put(),
                                    e);
         }},
        {"detail of no camcorder", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IEquipmentDetailElement> device;
             return s.GetDevice(nullptr, nullptr, "", device.Put(), e);
         }},
        {"detail without nobody", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IEquipmentDetailElement> device;
             // Null is refused for this flag although "" is accepted, so a caller with no
             // preference has to pass the empty string. A null company in the same call is fine
             // and means the account's.
             return s.GetDevice(nullptr, "cam-01", nullptr, device.Put(), e);
         }},
        {"detail without out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.GetDevice(nullptr, "cam-01", "", nullptr, e); }},
        {"detail of an empty id", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IEquipmentDetailElement> device;
             // An empty id would leave the path of the whole camcorder collection, the one
             // registrations are posted to. The same check protects the deletion below.
             return s.GetDevice(nullptr, "", "", device.Put(), e);
         }},
        {"detail of camcorder ..", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IEquipmentDetailElement> device;
             return s.GetDevice(nullptr, "..", "", device.Put(), e);
         }},
        {"profile without path", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DownloadCameraProfile(nullptr, "", "", nullptr, e); }},
        {"profile to an empty path", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DownloadCameraProfile(nullptr, "", "", "", e); }},
        {"profile of member .", E_INVALIDARG,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.DownloadCameraProfile(nullptr, ".", "", target, e); }},
        {"registration missing", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.CreateNewDevice(nullptr, "", e); }},
        {"registration without suffix", E_POINTER,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.CreateNewDevice(&registration, nullptr, e); }},
        {"deletion of no camcorder", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteDevice(nullptr, nullptr, e); }},
        {"deletion of an empty id", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteDevice(nullptr, "", e); }},
        {"deletion of camcorder ..", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteDevice(nullptr, "..", e); }},
        {"picture of no client", E_POINTER,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.DownloadCameraThumbnail(nullptr, target, e); }},
        {"picture to no path", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DownloadCameraThumbnail("client-7", nullptr, e); }},
        {"picture of an empty client", E_INVALIDARG,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.DownloadCameraThumbnail("", target, e); }},
        {"picture of client ..", E_INVALIDARG,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.DownloadCameraThumbnail("..", target, e); }},
        {"command of no client", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SendCameraControlCommand(nullptr, "zoom", e); }},
        {"no command", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SendCameraControlCommand("client-7", nullptr, e); }},
        {"empty command", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SendCameraControlCommand("client-7", "", e); }},
        {"member's camcorders without out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.GetUserDeviceList(nullptr, nullptr, 0, nullptr, e); }},
        {"camcorders of member ..", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> devices;
             // The member goes into the path just as the company does, so it is checked in the
             // same way. Null stands for the account's member and is not an error.
             return s.GetUserDeviceList(nullptr, "..", 0, devices.Put(), e);
         }},
        {"command of client .", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SendCameraControlCommand(".", "zoom", e); }},
    };
    ExpectEarlyReturns(*service_, cases);
    // Checked once after the whole table: a single request sent by one of the calls would make it
    // fail.
    EXPECT_TRUE(fake_.Requests().empty());

    // Every one of them needs the HTTP client.
    const ComPtr<WebService> unconnected = quenna::MakeObject<WebService>();
    // The arguments here pass the checks above, so the missing client is what each call has to
    // report. A null or empty value would hide that behind an argument error.
    const std::vector<EarlyCase> withoutClient = {
        {"list", quenna::QUENNA_E_WRONG_STATE,
         [&](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> devices;
             return list(s, devices.Put(), e);
         }},
        {"detail", quenna::QUENNA_E_WRONG_STATE,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IEquipmentDetailElement> device;
             return s.GetDevice(nullptr, "cam-01", "", device.Put(), e);
         }},
        {"profile", quenna::QUENNA_E_WRONG_STATE,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.DownloadCameraProfile(nullptr, "", "", target, e); }},
        {"registration", quenna::QUENNA_E_WRONG_STATE,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.CreateNewDevice(&registration, "", e); }},
        {"deletion", quenna::QUENNA_E_WRONG_STATE,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteDevice(nullptr, "cam-01", e); }},
        {"picture", quenna::QUENNA_E_WRONG_STATE,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.DownloadCameraThumbnail("client-7", target, e); }},
        {"member's camcorders", quenna::QUENNA_E_WRONG_STATE,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> devices;
             return s.GetUserDeviceList(nullptr, nullptr, 0, devices.Put(), e);
         }},
        {"command", quenna::QUENNA_E_WRONG_STATE,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SendCameraControlCommand("client-7", "zoom", e); }},
    };
    // Run against the service without settings, not the fixture's, which has a client and would
    // really send these requests.
    ExpectEarlyReturns(*unconnected, withoutClient);
}

TEST_F(DeviceRequestTest, TheProfilePasswordTravelsInTheBodyAndNeverReachesTheLog) {
    // Must exist before the settings are applied, because applying them writes the plain-http
    // warning that is counted below.
    const ServiceLog log(*service_, *client_);
    ASSERT_EQ(S_OK, service_->SetNetworkSettings(&settings_));

    const std::string password = "Pr0file-Secret";
    EXPECT_EQ(S_OK, service_->DownloadCameraProfile(nullptr, "bruno", password.c_str(), target_.c_str(), nullptr));
    fake_.SetFault({FakeRoute::CameraProfile}, StatusFault(500));
    // The same download once with success and once with a fault, since the failing path is the one
    // that writes to the log.
    EXPECT_EQ(E_FAIL, service_->DownloadCameraProfile(nullptr, "bruno", password.c_str(), target_.c_str(), nullptr));

    std::vector<std::string> bodies;
    for (const RecordedRequest& request : AnsweredRequests()) bodies.push_back(request.body);
    // Both requests must have carried the password. Without this proof the log could lack it
    // simply because it was not sent.
    EXPECT_EQ(std::vector<std::string>(2, Declaration + "<password>" + password + "</password>"), bodies);
    // The failure and the plain-http warning were logged, without the password.
    EXPECT_GE(log.Count(), 2u);
    // Looks for the account's password too, which the service also holds while it makes these
    // requests.
    log.ExpectNowhere({password, Password});
}

}  // namespace
}  // namespace corvane::test
