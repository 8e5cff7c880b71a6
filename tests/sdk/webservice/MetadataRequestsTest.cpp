// Metadata presets against the fake cloud service: one created, listed,
// read and deleted, with what the fake stored compared to what was given;
// an assignment to a camcorder listed for its member; the children a new
// preset needs; what reading one preset makes of unusual answers.

#include <functional>
#include <optional>

#include "sdk/element/MetadataEventElements.h"
#include "tests/sdk/webservice/AccountTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

class MetadataTest : public AccountRequestTest {
protected:
    std::optional<FakeMetadata> StoredPreset(const std::string& title) const {
        for (const FakeMetadata& preset : fake_.Data().metadata) {
            if (preset.title == title) return preset;
        }
        return std::nullopt;
    }

    static std::vector<std::string> Names(IDataElementList* people) {
        std::vector<std::string> names;
        for (const ComPtr<IUserElement>& person : ItemsOf<IUserElement>(people)) names.push_back(person->GetName());
        return names;
    }

    // The preset as an entry of the list or the single read gives it.
    void ExpectPreset(IMetadataEntryElement& entry, const FakeMetadata& stored, const std::string& name) {
        const std::string number = std::to_string(stored.number);
        EXPECT_EQ(stored.title, entry.GetTitle()) << name;
        EXPECT_EQ("urn:corvane:fake:metadata:" + number, entry.GetId()) << name;
        ASSERT_NE(nullptr, entry.GetLink()) << name;
        EXPECT_EQ(fake_.BaseUrl() + "/rest/metadata/" + number + "/", entry.GetLink()->GetHref()) << name;
        EXPECT_STREQ("self", entry.GetLink()->GetRel()) << name;
        EXPECT_EQ(stored.updated, FormatAtomDateTime(*entry.GetUpdated())) << name;
        EXPECT_EQ(stored.updated, FormatAtomDateTime(*entry.GetPublished())) << name;
        ASSERT_NE(nullptr, entry.GetAuthor()) << name;
        EXPECT_EQ(stored.author, entry.GetAuthor()->GetName()) << name;
        EXPECT_EQ(stored.contributors, Names(entry.GetContributors())) << name;
        ASSERT_NE(nullptr, entry.GetCategory()) << name;
        EXPECT_EQ(stored.categoryScheme, entry.GetCategory()->GetScheme()) << name;
        EXPECT_EQ(stored.categoryTerm, entry.GetCategory()->GetTerm()) << name;
        // Content and summary are not taken over.
        EXPECT_EQ(nullptr, entry.GetContent()) << name;
        EXPECT_EQ(nullptr, entry.GetSummary()) << name;
    }
};

TEST_F(MetadataTest, APresetIsCreatedListedReadAndDeleted) {
    const ComPtr<IMetadataEntryElement> given = NewCompleteMetadata("Pier morning");
    // An empty place name is still sent, as an empty element.
    ASSERT_EQ(S_OK, given->GetContent()->GetClipMetadata()->GetShoot()->GetLocation()->SetPlaceName(""));
    ASSERT_EQ(S_OK, service_->CreateNewMetadata(given.Get(), nullptr));

    const std::optional<FakeMetadata> stored = StoredPreset("Pier morning");
    ASSERT_TRUE(stored);
    EXPECT_EQ("my-preset", stored->requestedId);
    EXPECT_EQ(User, stored->author);
    EXPECT_EQ((std::vector<std::string>{"bruno", "chen"}), stored->contributors);
    EXPECT_EQ("urn:corvane:test:kind", stored->categoryScheme);
    EXPECT_EQ("", stored->categoryOptions);
    EXPECT_EQ("preset", stored->categoryTerm);
    FakeLeaves content = CompleteMetadataContent("Pier morning");
    for (auto& [path, text] : content) {
        if (path == "ClipMetadata/Shoot/Location/PlaceName") text.clear();
    }
    EXPECT_EQ(content, stored->content);
    EXPECT_TRUE(IsSendingTime(stored->updated)) << stored->updated;

    // Three presets, two a page: the new one is alone on page 2.
    ComPtr<IDataElementList> list;
    ASSERT_EQ(S_OK, service_->GetMetadataList(0, list.Put(), nullptr));
    const std::vector<ComPtr<IMetadataFeedElement>> feeds = ItemsOf<IMetadataFeedElement>(list.Get());
    ASSERT_EQ(3u, feeds.size());
    IMetadataFeedElement& page2 = *feeds[2];
    EXPECT_STREQ("metadata", page2.GetTitle());
    EXPECT_STREQ("urn:corvane:fake:feed:metadata", page2.GetId());
    ASSERT_NE(nullptr, page2.GetAuthor());
    EXPECT_STREQ(User, page2.GetAuthor()->GetName());
    EXPECT_EQ(stored->updated, FormatAtomDateTime(*page2.GetUpdated()));
    const auto links = ItemsOf<IEntryLinkElement>(page2.GetLinks());
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(fake_.BaseUrl() + "/rest/metadata/atom?page=2", links[0]->GetHref());
    const auto entries = ItemsOf<IMetadataEntryElement>(page2.GetEntries());
    ASSERT_EQ(1u, entries.size());
    ExpectPreset(*entries[0], *stored, "listed");
    // The first page named a next one.
    EXPECT_EQ(2u, ItemsOf<IEntryLinkElement>(feeds[0]->GetLinks()).size());

    ComPtr<IMetadataEntryElement> read;
    ASSERT_EQ(S_OK, service_->GetMetadata(stored->number, read.Put(), nullptr));
    ExpectPreset(*read, *stored, "read");

    ASSERT_EQ(S_OK, service_->DeleteMetadata(stored->number, nullptr));
    EXPECT_FALSE(StoredPreset("Pier morning"));
    ComPtr<IMetadataEntryElement> gone;
    EXPECT_EQ(quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, service_->GetMetadata(stored->number, gone.Put(), nullptr));
    ASSERT_EQ(S_OK, service_->GetMetadataList(0, list.Put(), nullptr));
    EXPECT_EQ(2, list->GetCount());
}

TEST_F(MetadataTest, APresetAssignedToACamcorderIsListedForTheMemberWhoAssignedIt) {
    const std::string source = fake_.BaseUrl() + "/rest/metadata/301/";
    ASSERT_EQ(S_OK, service_->AssignMetadata(nullptr, "cam 7/b", "Harbour morning", "urn:corvane:fake:metadata:301",
                                             source.c_str(), nullptr));
    const std::vector<FakeAssignment> stored = fake_.Data().assignments;
    ASSERT_EQ(1u, stored.size());
    const FakeAssignment& assignment = stored[0];
    EXPECT_EQ("my_company", assignment.company);
    EXPECT_EQ("cam 7/b", assignment.device);
    EXPECT_EQ(User, assignment.member);
    EXPECT_EQ("Harbour morning", assignment.title);
    EXPECT_EQ("urn:corvane:fake:metadata:301", assignment.id);
    EXPECT_EQ(source, assignment.source);
    EXPECT_TRUE(IsSendingTime(assignment.updated)) << assignment.updated;

    ComPtr<IDataElementList> list;
    ASSERT_EQ(S_OK, service_->GetAssignedMetadataList(nullptr, nullptr, 0, list.Put(), nullptr));
    const auto feeds = ItemsOf<IMetadataFeedElement>(list.Get());
    ASSERT_EQ(1u, feeds.size());
    const auto entries = ItemsOf<IMetadataEntryElement>(feeds[0]->GetEntries());
    ASSERT_EQ(1u, entries.size());
    IMetadataEntryElement& entry = *entries[0];
    EXPECT_STREQ("Harbour morning", entry.GetTitle());
    EXPECT_STREQ("urn:corvane:fake:metadata:301", entry.GetId());
    ASSERT_NE(nullptr, entry.GetLink());
    EXPECT_EQ(source, entry.GetLink()->GetHref());
    ASSERT_NE(nullptr, entry.GetCategory());
    EXPECT_STREQ("cam 7/b", entry.GetCategory()->GetTerm());
    EXPECT_EQ(assignment.updated, FormatAtomDateTime(*entry.GetUpdated()));

    ASSERT_EQ(S_OK, service_->GetAssignedMetadataList("", "bruno", 0, list.Put(), nullptr));
    EXPECT_EQ(0, list->GetCount());
}

TEST_F(MetadataTest, ANewPresetNeedsEveryChildItIsWrittenFrom) {
    struct Case {
        const char* child;
        std::function<void(IMetadataEntryElement&)> remove;
    };
    const std::vector<Case> cases = {
        {"category", [](IMetadataEntryElement& e) { e.RemoveCategory(); }},
        {"content", [](IMetadataEntryElement& e) { e.RemoveContent(); }},
        {"expiration", [](IMetadataEntryElement& e) { e.GetContent()->RemoveExpiration(); }},
        {"clip metadata", [](IMetadataEntryElement& e) { e.GetContent()->RemoveClipMetadata(); }},
        {"access", [](IMetadataEntryElement& e) { e.GetContent()->GetClipMetadata()->RemoveAccess(); }},
        {"shoot", [](IMetadataEntryElement& e) { e.GetContent()->GetClipMetadata()->RemoveShoot(); }},
        {"location", [](IMetadataEntryElement& e) { e.GetContent()->GetClipMetadata()->GetShoot()->RemoveLocation(); }},
        {"scenario", [](IMetadataEntryElement& e) { e.GetContent()->GetClipMetadata()->RemoveScenario(); }},
        {"news", [](IMetadataEntryElement& e) { e.GetContent()->GetClipMetadata()->RemoveNews(); }},
        {"memo list", [](IMetadataEntryElement& e) { e.GetContent()->GetClipMetadata()->RemoveMemoList(); }},
        {"memo", [](IMetadataEntryElement& e) { e.GetContent()->GetClipMetadata()->GetMemoList()->RemoveMemo(); }},
    };
    for (const Case& c : cases) {
        const ComPtr<IMetadataEntryElement> entry = NewCompleteMetadata("incomplete");
        c.remove(*entry);
        quenna::IErrorInfo* sentinel = reinterpret_cast<quenna::IErrorInfo*>(0x1);
        EXPECT_EQ(E_INVALIDARG, service_->CreateNewMetadata(entry.Get(), &sentinel)) << c.child;
        EXPECT_EQ(reinterpret_cast<quenna::IErrorInfo*>(0x1), sentinel) << c.child;
    }
    EXPECT_TRUE(fake_.Requests().empty());
    // Contributors are not needed.
    const ComPtr<IMetadataEntryElement> alone = NewCompleteMetadata("alone");
    alone->GetContributors()->Clear();
    EXPECT_EQ(S_OK, service_->CreateNewMetadata(alone.Get(), nullptr));
    EXPECT_TRUE(StoredPreset("alone"));
}

TEST_F(MetadataTest, ReadsAPresetOnlyFromAnEntry) {
    struct Case {
        const char* name;
        std::string body;
        HRESULT expected;
    };
    const std::vector<Case> cases = {
        {"not XML", "this is no <XML", E_FAIL},
        {"a feed", "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>x</title></entry></feed>", S_FALSE},
        {"an entry without children", "<entry/>", S_FALSE},
        {"an entry with a content of no child", "<entry><title>x</title><content/></entry>", S_FALSE},
        {"an entry", "<entry><title>Only a title</title></entry>", S_OK},
    };
    for (const Case& c : cases) {
        HttpRoute route;
        route.contentType = "application/atom+xml";
        route.body = c.body;
        route.user = User;
        route.password = Password;
        fake_.Server().SetRoute("GET", "/rest/metadata/77/", route);
        const Failure failure = RunWithErrorInfo([&](quenna::IErrorInfo** info) {
            ComPtr<IMetadataEntryElement> entry;
            const HRESULT result = service_->GetMetadata(77, entry.Put(), info);
            EXPECT_EQ(result == S_OK, entry.Get() != nullptr) << c.name;
            if (entry) {
                EXPECT_STREQ("Only a title", entry->GetTitle()) << c.name;
            }
            return result;
        });
        EXPECT_EQ(c.expected, failure.result) << c.name;
        // None of these is a failure of the request: no error object.
        EXPECT_FALSE(failure.handedOut) << c.name;
    }
}

}  // namespace
}  // namespace corvane::test
