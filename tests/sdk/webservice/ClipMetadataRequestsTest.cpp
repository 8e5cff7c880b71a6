// The clip metadata requests: the document read into IClipMetadata, the
// document written from it, and their result codes.

#include <array>
#include <optional>

#include "tests/sdk/webservice/WebServiceTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

// The thirteen fields as texts, "<unset>" for an unset one; numbers in decimal.
using FieldTexts = std::array<std::string, 13>;

// The position in the array is the contract: 0 is the clip name, 3 the place name, 7 the program
// name, 8 the scene, 9 the take and 12 the object. The tests address fields by these numbers, so a
// reordering here has to be followed in Unset and in the indices given to With.
FieldTexts Fields(IClipMetadata& metadata) {
    // A null pointer becomes "<unset>" while "" stays "", so a comparison tells a missing text
    // from an empty one.
    const auto text = [](const char* value) { return value != nullptr ? std::string(value) : "<unset>"; };
    return {text(metadata.GetUserClipName()),
            text(metadata.GetCreator()),
            text(metadata.GetShooter()),
            text(metadata.GetPlaceName()),
            text(metadata.GetAltitude()),
            text(metadata.GetLongitude()),
            text(metadata.GetLatitude()),
            text(metadata.GetProgramName()),
            std::to_string(metadata.GetSceneNo()),
            std::to_string(metadata.GetTakeNo()),
            text(metadata.GetReporter()),
            text(metadata.GetPurpose()),
            text(metadata.GetObject())};
}

// Positions 8 and 9 hold "0" because the two numbers have no unset form: a scene or take that was
// not given reads as 0.
const FieldTexts Unset = {"<unset>", "<unset>", "<unset>", "<unset>", "<unset>", "<unset>", "<unset>",
                          "<unset>", "0",       "0",       "<unset>", "<unset>", "<unset>"};

// Starts from a copy of Unset and overwrites the named positions, so With({{8, "12"}}) expects
// scene 12 and nothing else. The index is not range checked and must stay below 13.
FieldTexts With(std::initializer_list<std::pair<size_t, std::string>> changes) {
    FieldTexts texts = Unset;
    for (const auto& [index, text] : changes) texts[index] = text;
    return texts;
}

class ClipMetadataTest : public WebServiceTest {
protected:
    // Serve puts this number into the route's path and the reading test asks for the same number,
    // which is how the prepared document reaches the request.
    static constexpr int32_t ServedClip = 77;

    // The clip's metadata answered with exactly this document.
    void Serve(const std::string& document) {
        // The route carries the fixture's user and password along with the document. Repeated
        // calls set the same method and path, so the reading test depends on the latest document
        // being the one answered.
        HttpRoute route;
        route.contentType = "application/xml";
        route.body = document;
        route.user = User;
        route.password = Password;
        fake_.Server().SetRoute("GET", "/rest/clips_metadata/" + std::to_string(ServedClip), route);
    }

    // A failed creation is reported with EXPECT, since GoogleTest's ASSERT macros return without a
    // value and cannot stand in a function that returns one. The caller gets the pointer in either
    // case and dereferences it unchecked.
    ComPtr<IClipMetadata> NewMetadata() {
        ComPtr<IClipMetadata> metadata;
        EXPECT_EQ(S_OK, service_->CreateClipMetadata(metadata.Put()));
        return metadata;
    }

    // The body of the last update the fake received.
    std::string LastUpdateBody() const {
        const auto requests = AnsweredRequests();
        return requests.empty() ? "<none>" : requests.back().body;
    }
};

TEST_F(ClipMetadataTest, ReadsTheFieldsWhereTheDocumentHasThem) {
    // The two lengths lie on either side of a limit of 100: the clip name of 101 characters is
    // dropped and the program name of 100 is kept. A creator of 31 characters is dropped in the
    // same case.
    const std::string longName(101, 'n');
    const std::string fullName(100, 'n');
    struct Case {
        const char* name;
        std::string document;
        FieldTexts expected;
    };
    // Numbers are read up to the first character that does not fit: " 12ab" gives 12 and "abc"
    // gives 0. They are held in 32 bits and shown signed, so 4294967295 appears as -1. 4294967296
    // is held at that maximum and also gives -1, where wrapping would give 0, and "-2" stays -2.
    const std::vector<Case> cases = {
        {"every field",
         "<ClipMetadata><UserClipName>Harbour</UserClipName><Access><Creator>Ines</Creator></Access>"
         "<Shoot><Shooter>Kai</Shooter><Location><PlaceName>Pier &amp; quay</PlaceName><Altitude>12</Altitude>"
         "<Longitude>E139.7</Longitude><Latitude>N35.6</Latitude></Location></Shoot>"
         "<Scenario><ProgramName>News</ProgramName><SceneNo.>12</SceneNo.><TakeNo.>3</TakeNo.></Scenario>"
         "<News><Reporter>Tomo</Reporter><Purpose>open</Purpose><Object>boat</Object></News></ClipMetadata>",
         {"Harbour", "Ines", "Kai", "Pier & quay", "12", "E139.7", "N35.6", "News", "12", "3", "Tomo", "open", "boat"}},
        {"nothing", "<ClipMetadata/>", Unset},
        {"empty elements are unset",
         "<ClipMetadata><UserClipName/><Access><Creator></Creator></Access><Scenario><SceneNo./></Scenario>"
         "</ClipMetadata>",
         Unset},
        {"numbers the C way",
         "<ClipMetadata><Scenario><SceneNo.> 12ab</SceneNo.><TakeNo.>abc</TakeNo.></Scenario></ClipMetadata>",
         With({{8, "12"}})},
        {"largest unsigned numbers",
         "<ClipMetadata><Scenario><SceneNo.>4294967295</SceneNo.><TakeNo.>0</TakeNo.></Scenario></ClipMetadata>",
         With({{8, "-1"}})},
        {"numbers beyond 32 bits and below 0",
         "<ClipMetadata><Scenario><SceneNo.>4294967296</SceneNo.><TakeNo.>-2</TakeNo.></Scenario></ClipMetadata>",
         With({{8, "-1"}, {9, "-2"}})},
        {"names beyond their limit stay unset",
         "<ClipMetadata><UserClipName>" + longName + "</UserClipName><Scenario><ProgramName>" + fullName +
             "</ProgramName></Scenario><Access><Creator>" + std::string(31, 'c') + "</Creator></Access></ClipMetadata>",
         With({{7, fullName}})},
        {"fields outside their containers",
         "<ClipMetadata><PlaceName>loose</PlaceName><Location><Latitude>N1</Latitude></Location>"
         "<Shoot><Reporter>misplaced</Reporter></Shoot></ClipMetadata>",
         Unset},
        {"the first of a name counts",
         "<ClipMetadata><UserClipName>first</UserClipName><UserClipName>second</UserClipName>"
         "<News><Object>one</Object></News><News><Object>two</Object></News></ClipMetadata>",
         With({{0, "first"}, {12, "one"}})},
        {"another root", "<entry><ClipMetadata><UserClipName>inside</UserClipName></ClipMetadata></entry>", Unset},
    };
    for (const Case& c : cases) {
        Serve("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + c.document);
        // A new pointer in each pass keeps fields read for an earlier case out of this one. The
        // assertion on the next line protects the dereference after it.
        ComPtr<IClipMetadata> metadata;
        ASSERT_EQ(S_OK, service_->GetClipMetadata(ServedClip, metadata.Put())) << c.name;
        EXPECT_EQ(c.expected, Fields(*metadata)) << c.name;
    }
}

TEST_F(ClipMetadataTest, WritesSetFieldsAndAlwaysTheScenario) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*fill)(IClipMetadata&);
        std::string body;  // below the declaration and <entry><ClipMetadata>
    };
    // Scenario is written with both number elements even when nothing is set, and a 0 becomes an
    // empty element. The other containers appear when a field inside them is set, so a latitude
    // alone brings Shoot and Location. A text set to "" gives an empty element, an unset one gives
    // none.
    const std::vector<Case> cases = {
        {"nothing set", [](IClipMetadata&) {}, "<Scenario><SceneNo./><TakeNo./></Scenario>"},
        {"only the latitude", [](IClipMetadata& m) { m.SetLatitude("N35.6"); },
         "<Shoot><Location><Latitude>N35.6</Latitude></Location></Shoot><Scenario><SceneNo./><TakeNo./></Scenario>"},
        {"scene 7, take 0",
         [](IClipMetadata& m) {
             m.SetSceneNo(7);
             // An explicit 0 leaves the same document as a take that was not set.
             m.SetTakeNo(0);
         },
         "<Scenario><SceneNo.>7</SceneNo.><TakeNo./></Scenario>"},
        {"numbers written unsigned", [](IClipMetadata& m) { m.SetTakeNo(-1); },
         "<Scenario><SceneNo./><TakeNo.>4294967295</TakeNo.></Scenario>"},
        {"empty texts are empty elements",
         [](IClipMetadata& m) {
             m.SetUserClipName("");
             m.SetReporter("");
         },
         "<UserClipName/><Scenario><SceneNo./><TakeNo./></Scenario><News><Reporter/></News>"},
        {"every field",
         [](IClipMetadata& m) {
             m.SetUserClipName("Harbour <dawn>");
             m.SetCreator("Ines");
             m.SetShooter("Kai");
             m.SetPlaceName("Pier & quay");
             m.SetAltitude("12");
             m.SetLongitude("E139.7");
             m.SetLatitude("N35.6");
             m.SetProgramName("News");
             m.SetSceneNo(12);
             m.SetTakeNo(3);
             m.SetReporter("Tomo");
             m.SetPurpose("open");
             m.SetObject("boat");
         },
         "<UserClipName>Harbour &lt;dawn&gt;</UserClipName><Access><Creator>Ines</Creator></Access>"
         "<Shoot><Shooter>Kai</Shooter><Location><PlaceName>Pier &amp; quay</PlaceName><Altitude>12</Altitude>"
         "<Longitude>E139.7</Longitude><Latitude>N35.6</Latitude></Location></Shoot>"
         "<Scenario><ProgramName>News</ProgramName><SceneNo.>12</SceneNo.><TakeNo.>3</TakeNo.></Scenario>"
         "<News><Reporter>Tomo</Reporter><Purpose>open</Purpose><Object>boat</Object></News>"},
        {"a shooter without a location", [](IClipMetadata& m) { m.SetShooter("Kai"); },
         "<Shoot><Shooter>Kai</Shooter></Shoot><Scenario><SceneNo./><TakeNo./></Scenario>"},
    };
    // The number has to be one the fake holds, because an update of an unknown clip is answered
    // with not found.
    const int32_t clip = fake_.Data().shots.front().clips.front().number;
    for (const Case& c : cases) {
        const ComPtr<IClipMetadata> metadata = NewMetadata();
        c.fill(*metadata);
        // Without this a failed update would leave the previous case's body as the last one, and
        // the comparison below would look at the wrong request.
        fake_.ClearRequests();
        EXPECT_EQ(S_OK, service_->UpdateClipMetadata(clip, metadata.Get())) << c.name;
        EXPECT_EQ(declaration + "<entry><ClipMetadata>" + c.body + "</ClipMetadata></entry>", LastUpdateBody())
            << c.name;
        const auto requests = AnsweredRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ("PUT", requests.back().method);
        EXPECT_EQ("/rest/clips_metadata/" + std::to_string(clip), requests.back().target);
    }
}

TEST_F(ClipMetadataTest, WhatIsWrittenReadsBackTheSame) {
    const int32_t clip = fake_.Data().shots.back().clips.back().number;
    const ComPtr<IClipMetadata> written = NewMetadata();
    written->SetUserClipName("港の朝");
    written->SetPlaceName("");
    written->SetLongitude("E139.767");
    // Combines both directions: -1 is written as 4294967295 and has to read back as -1.
    written->SetSceneNo(-1);
    written->SetTakeNo(4);
    written->SetObject("a & b");
    ASSERT_EQ(S_OK, service_->UpdateClipMetadata(clip, written.Get()));

    ComPtr<IClipMetadata> read;
    ASSERT_EQ(S_OK, service_->GetClipMetadata(clip, read.Put()));
    // An empty text comes back as an empty element, which reads as unset.
    FieldTexts expected = Fields(*written);
    expected[3] = "<unset>";
    EXPECT_EQ(expected, Fields(*read));
}

TEST_F(ClipMetadataTest, AnswersWithResultCodesOnly) {
    const int32_t clip = fake_.Data().shots.front().clips.front().number;
    const ComPtr<IClipMetadata> metadata = NewMetadata();
    ComPtr<IClipMetadata> read;

    // The fake answers an update with 204.
    EXPECT_EQ(S_OK, service_->UpdateClipMetadata(clip, metadata.Get()));
    EXPECT_EQ(quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, service_->UpdateClipMetadata(4, metadata.Get()));
    // Clip 0 passes the argument check and is really requested, as the target below shows. -1 is
    // refused further down before anything is sent.
    EXPECT_EQ(quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, service_->GetClipMetadata(0, read.Put()));
    EXPECT_EQ(nullptr, read.Get());
    EXPECT_EQ("/rest/clips_metadata/0", AnsweredRequests().back().target);

    // A status outside 2xx that the client does not fail is E_FAIL; one that
    // it fails keeps the client's code.
    const std::vector<std::pair<FakeFault, HRESULT>> faults = {
        {UnparsableFault(), E_FAIL},
        {StatusFault(304), E_FAIL},
        {StatusFault(500), quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR}};
    for (const auto& [fault, expected] : faults) {
        fake_.SetFault({FakeRoute::ClipMetadata}, fault);
        // The same pointer is used for all the faults and has to be null after each of them, so a
        // failed read leaves no object behind.
        EXPECT_EQ(expected, service_->GetClipMetadata(clip, read.Put())) << Hex(expected);
        EXPECT_EQ(nullptr, read.Get());
    }
    fake_.SetFault({FakeRoute::ClipMetadata}, StatusFault(304));
    EXPECT_EQ(E_FAIL, service_->UpdateClipMetadata(clip, metadata.Get()));

    // Empties the record so that the check near the end proves that none of the refused calls
    // reached the fake.
    fake_.ClearRequests();
    EXPECT_EQ(E_INVALIDARG, service_->GetClipMetadata(-1, read.Put()));
    EXPECT_EQ(E_POINTER, service_->GetClipMetadata(clip, nullptr));
    EXPECT_EQ(E_INVALIDARG, service_->UpdateClipMetadata(-1, metadata.Get()));
    EXPECT_EQ(E_POINTER, service_->UpdateClipMetadata(clip, nullptr));
    EXPECT_EQ(E_POINTER, service_->CreateClipMetadata(nullptr));
    // This service has not been given network settings. The arguments passed to it are valid,
    // which leaves its state as the reason for the refusal.
    const ComPtr<WebService> unconnected = quenna::MakeObject<WebService>();
    EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, unconnected->GetClipMetadata(clip, read.Put()));
    EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, unconnected->UpdateClipMetadata(clip, metadata.Get()));
    EXPECT_TRUE(fake_.Requests().empty());
    EXPECT_EQ(Unset, Fields(*NewMetadata()));
}

}  // namespace
}  // namespace corvane::test
