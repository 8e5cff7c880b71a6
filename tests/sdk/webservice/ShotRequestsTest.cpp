// The shot and clip listings against the fake cloud service: how entries
// become elements, paging and its end, the cap on clips, the files of a clip.

#include <climits>
#include <optional>

#include "sdk/element/AtomEntryElements.h"
#include "sdk/transfer/IFileDownloader.h"
#include "tests/sdk/webservice/RefusalStatuses.h"
#include "tests/sdk/webservice/WebServiceTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

// 14 shots, 2 a page: 7 pages.
class ShotListTest : public WebServiceTest {
protected:
    ShotListTest() : WebServiceTest(FakeOptions(14, 2)) {}

    // What one GetShotList call gave back. The initial values are ones no listing here is expected
    // to give, so an output that was not written shows up as a mismatch.
    struct Listing {
        HRESULT result = E_UNEXPECTED;
        ComPtr<IDataElementList> shots;
        bool hasNextPage = false;
        int32_t totalResults = -1;
        std::vector<int32_t> pages;
    };

    // Clears the fake's requests before the call and reads them after it, so that pages holds just
    // what this listing asked for, in order. A page count of zero or less reads to the end of the
    // feed.
    Listing List(int32_t firstPage, int32_t pageCount, const char* globalShotId = nullptr) {
        fake_.ClearRequests();
        Listing listing;
        listing.result =
            service_->GetShotList(firstPage, pageCount, globalShotId, nullptr, nullptr, nullptr, nullptr, 0, 0,
                                  &listing.hasNextPage, &listing.totalResults, listing.shots.Put(), nullptr);
        listing.pages = RequestedPages();
        return listing;
    }

    // The shot numbers of the whole service, newest first, as the service lists them.
    std::vector<std::string> NewestFirst(size_t count) const {
        // The data holds the shots oldest first, so the walk goes backwards: a count of 4 out of
        // 14 takes indexes 13, 12, 11 and 10. Fewer come back if the data has fewer.
        const FakeCloudData data = fake_.Data();
        std::vector<std::string> numbers;
        for (auto shot = data.shots.rbegin(); shot != data.shots.rend() && numbers.size() < count; ++shot) {
            numbers.push_back(std::to_string(shot->number));
        }
        return numbers;
    }

    // Cuts the data from its newest end: with a count of 6, indexes 0 to 5 stay and index 5
    // becomes the newest shot. The dropped shots are gone until the data is built again.
    void KeepShots(size_t count) {
        fake_.ChangeData([&](FakeCloudData& data) { data.shots.resize(count); });
    }
};

TEST_F(ShotListTest, ReadsEveryPartOfAShotEntry) {
    const FakeShot shot = fake_.Data().shots.front();
    // Looking a shot up by its global id with no page limit reads to the end of the feed, hence
    // S_FALSE and not S_OK for a shot that was found.
    const Listing listing = List(1, 0, shot.globalShotId.c_str());
    ASSERT_EQ(S_FALSE, listing.result);
    ASSERT_EQ(1, listing.shots->GetCount());
    ComPtr<IShotEntryElement> entry;
    ASSERT_EQ(S_OK, listing.shots->GetItem(0)->QueryInterface(IShotEntryElement::Iid, entry.PutVoid()));

    EXPECT_STREQ(std::to_string(shot.number).c_str(), entry->GetTitle());
    EXPECT_EQ("urn:corvane:fake:shot:" + std::to_string(shot.number), entry->GetId());
    const AtomDateTime* updated = entry->GetUpdated();
    EXPECT_EQ(shot.uploaded.AtomText(), FormatAtomDateTime(*updated));
    // A shot that was never published still has a date in its entry, with every field zero,
    // instead of a null pointer.
    EXPECT_EQ(shot.published ? shot.published->AtomText() : "0000-00-00T00:00:00+00:00",
              FormatAtomDateTime(*entry->GetPublished()));
    // The entry's link describes the main media of the shot's first clip: src holds the bare file
    // name, href the full address with the clip's number in it.
    const FakeFile* media = shot.clips.front().MainMedia();
    ASSERT_NE(nullptr, entry->GetLink());
    EXPECT_STREQ("enclosure", entry->GetLink()->GetRel());
    EXPECT_STREQ(media->name.c_str(), entry->GetLink()->GetSrc());
    EXPECT_EQ(fake_.BaseUrl() + "/files/" + std::to_string(shot.clips.front().number) + "/" + media->name,
              entry->GetLink()->GetHref());
    ASSERT_NE(nullptr, entry->GetIcon());
    EXPECT_STREQ("image/jpeg", entry->GetIcon()->GetType());
    ASSERT_NE(nullptr, entry->GetAuthor());
    EXPECT_EQ(shot.author, entry->GetAuthor()->GetName());
    ASSERT_NE(nullptr, entry->GetCategory());
    EXPECT_EQ(shot.media, entry->GetCategory()->GetTerm());

    ASSERT_NE(nullptr, entry->GetContent());
    IClipElement* clip = entry->GetContent()->GetClip();
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(shot.clips.front().clipName, clip->GetClipName());
    // The clip element inside a shot entry mixes two levels: it has the name of the first clip but
    // the duration of the whole shot.
    EXPECT_EQ(shot.DurationFrames(), clip->GetDuration());
    ASSERT_NE(nullptr, clip->GetRelation());
    EXPECT_EQ(shot.globalShotId, clip->GetRelation()->GetGlobalShotID());
    ASSERT_NE(nullptr, clip->GetRelation()->GetTop());
    EXPECT_EQ(shot.clips.front().globalClipId, clip->GetRelation()->GetTop()->GetGlobalClipID());
}

// One listing and what it must give. With 2 shots a page, firstShot is (first page - 1) * 2:
// starting at page 3 skips pages 1 and 2, so the first shot listed has index 4.
struct PagingCase {
    const char* name;
    size_t shots;  // on the service, 2 a page
    int32_t firstPage;
    int32_t pageCount;
    HRESULT expected;
    std::vector<int32_t> pages;
    bool hasNextPage;
    size_t firstShot;  // index of the first shot listed, newest first
    size_t shotCount;
};

TEST_F(ShotListTest, ReadsThePagesAskedForWhileTheFeedGoesOn) {
    // S_OK means that the feed goes on after the last page read, S_FALSE that its end was reached.
    // A page count of 0 or -1 sets no limit, and a first page below 1 is read as page 1. INT32_MAX
    // shows that a page far past the end costs a single request, lists nothing, and still reports
    // the total.
    const std::vector<PagingCase> cases = {
        {"5 of 7 pages", 14, 1, 5, S_OK, {1, 2, 3, 4, 5}, true, 0, 10},
        {"5 of 3 pages", 6, 1, 5, S_FALSE, {1, 2, 3}, false, 0, 6},
        {"to the end", 14, 0, 0, S_FALSE, {1, 2, 3, 4, 5, 6, 7}, false, 0, 14},
        {"from page 3 to the end", 14, 3, -1, S_FALSE, {3, 4, 5, 6, 7}, false, 4, 10},
        {"first page below 1", 14, -3, 2, S_OK, {1, 2}, true, 0, 4},
        {"last possible page", 14, INT32_MAX, 0, S_FALSE, {INT32_MAX}, false, 0, 0},
        {"one page", 14, 2, 1, S_OK, {2}, true, 2, 2},
    };
    // Taken before any case changes the data, to be compared after the loop with what the last
    // restore left.
    const std::vector<std::string> all = NewestFirst(14);
    for (const PagingCase& c : cases) {
        KeepShots(c.shots);
        // Must follow KeepShots, since the newest shots differ once the data is cut.
        const std::vector<std::string> onService = NewestFirst(c.shots);
        const Listing listing = List(c.firstPage, c.pageCount);
        EXPECT_EQ(c.expected, listing.result) << c.name;
        EXPECT_EQ(c.pages, listing.pages) << c.name;
        EXPECT_EQ(c.hasNextPage, listing.hasNextPage) << c.name;
        // The total counts the whole feed and not the shots listed: the "one page" case lists 2
        // and still reports 14.
        EXPECT_EQ(static_cast<int32_t>(c.shots), listing.totalResults) << c.name;
        // Cuts the expected shots out of the full list: from page 3 to the end, firstShot 4 and
        // shotCount 10 take indexes 4 to 13.
        const std::vector<std::string> expected(onService.begin() + static_cast<long>(c.firstShot),
                                                onService.begin() + static_cast<long>(c.firstShot + c.shotCount));
        EXPECT_EQ(expected, Titles<IShotEntryElement>(listing.shots.Get())) << c.name;
        // Builds the data anew from the options of the fixture, because shots cut off by KeepShots
        // cannot be brought back by resizing, and the next case may need all 14.
        fake_.ChangeData([](FakeCloudData& data) { data = FakeCloudData(FakeOptions(14, 2).data); });
    }
    EXPECT_EQ(all, NewestFirst(14));
}

TEST_F(ShotListTest, ALaterPageThatFailsEndsTheListingWithThePagesBefore) {
    const std::vector<std::pair<const char*, FakeFault>> faults = {{"status 500", StatusFault(500)},
                                                                   {"not XML", UnparsableFault()}};
    for (const auto& [name, fault] : faults) {
        fake_.ClearFaults();
        // The fault is set for page 3 alone, so pages 1 and 2 are still answered and the listing
        // has something to keep.
        fake_.SetFault({FakeRoute::ShotFeed, 3}, fault);
        const Listing listing = List(1, 0);
        // The same code as at the end of the feed. What tells the two apart is hasNextPage, which
        // is true here and false after a real end.
        EXPECT_EQ(S_FALSE, listing.result) << name;
        // Page 3 is asked for once and page 4 not at all: the listing neither repeats the failed
        // page nor skips over it.
        EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), listing.pages) << name;
        // Two good pages of 2 shots each leave the 4 newest.
        EXPECT_EQ(NewestFirst(4), Titles<IShotEntryElement>(listing.shots.Get())) << name;
        // Page 2 named a next page; its counter is the last one read.
        EXPECT_TRUE(listing.hasNextPage) << name;
        EXPECT_EQ(14, listing.totalResults) << name;
    }
}

// The client's log takes each page for a resource of its own: a page that
// keeps failing while the others answer is told once, whatever the reads.
TEST_F(ShotListTest, APageThatKeepsFailingIsLoggedOnceOverManyReads) {
    const ServiceLog log(*service_, *client_);
    // Each read gets pages 1 and 2 answered and stops at page 3, so good answers and the same
    // failure alternate five times over.
    const auto readFiveTimes = [&](int status) {
        fake_.SetFault({FakeRoute::ShotFeed, 3}, StatusFault(status));
        for (int read = 0; read < 5; ++read) EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), List(1, 0).pages) << status;
    };
    readFiveTimes(503);
    // Once answered well, the page's next failure is told again.
    fake_.ClearFaults();
    // All 7 pages read means that page 3 itself was answered, which is what ends its outage and
    // lets the 504 be logged anew.
    EXPECT_EQ(7u, List(1, 0).pages.size());
    readFiveTimes(504);

    // Each outage at its start on page 3, and at its end on page 1 of the next read.
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {quenna::logging::LogLevelWarn, "Status=503"},
        {quenna::logging::LogLevelInfo, "answered again after 1 without"},
        {quenna::logging::LogLevelWarn, "Status=504"},
        {quenna::logging::LogLevelInfo, "answered again after 1 without"}};
    const auto records = log.Records();
    // Ten failing reads must come down to these four records. The count is asserted first, so that
    // the loop cannot index past the expected ones.
    ASSERT_EQ(expected.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(expected[i].first, records[i].level) << records[i].message;
        EXPECT_NE(std::string::npos, records[i].message.find(expected[i].second)) << records[i].message;
    }
    // Neither the page query nor the password may appear in what was logged.
    log.ExpectNowhere({"page=", Password});
}

TEST_F(ShotListTest, AFirstPageThatFailsFailsTheListing) {
    struct Case {
        const char* name;
        int32_t page;
        FakeFault fault;
        HRESULT expected;
    };
    // The connection is dropped after 100 bytes, so the client gets the beginning of a page but
    // not the whole of it.
    FakeFault cut;
    cut.transfer = HttpFault::DropConnection;
    cut.afterBytes = 100;
    // E_UNEXPECTED in the expected column stands for any failure code, as the check below treats
    // it; the other rows name the exact code.
    const std::vector<Case> cases = {
        {"status 500 on page 1", 1, StatusFault(500), quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR},
        {"not XML on page 1", 1, UnparsableFault(), E_FAIL},
        {"status 503 on the first page asked for", 4, StatusFault(503), quenna::QUENNA_E_NET_SERVICE_UNAVAILABLE},
        // A transfer cut short is no answer of the service: it fails any page.
        {"cut on page 3", 3, cut, E_UNEXPECTED},
    };
    for (const Case& c : cases) {
        fake_.ClearFaults();
        fake_.SetFault({FakeRoute::ShotFeed, c.page}, c.fault);
        ComPtr<IDataElementList> shots;
        // Both outputs start with values the service would not give for a failed call, so the
        // checks below prove that they were left untouched.
        bool hasNextPage = true;
        int32_t totalResults = -7;
        // The cut on page 3 is met by a listing that starts at page 1 and has read two good pages
        // by then. In the other rows the faulty page is the first one asked for, even when that is
        // page 4.
        const HRESULT result = service_->GetShotList(c.page == 3 ? 1 : c.page, 0, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, 0, 0, &hasNextPage, &totalResults, shots.Put(), nullptr);
        if (c.expected == E_UNEXPECTED) {
            EXPECT_TRUE(FAILED(result)) << c.name << " " << Hex(result);
        } else {
            EXPECT_EQ(c.expected, result) << c.name << " " << Hex(result);
        }
        // No partial list is handed out, not even for the cut on page 3, where 4 shots had already
        // been read.
        EXPECT_EQ(nullptr, shots.Get()) << c.name;
        EXPECT_TRUE(hasNextPage) << c.name;
        EXPECT_EQ(-7, totalResults) << c.name;
    }
}

TEST_F(ShotListTest, CountsTheShotsOfTheFeed) {
    ComPtr<IShotNumberElement> counters;
    // Returns the feed's counters without the shots. The start index counts from 1.
    ASSERT_EQ(S_OK, service_->GetShotNumber(nullptr, counters.Put(), nullptr));
    EXPECT_EQ(14, counters->GetTotalResults());
    EXPECT_EQ(1, counters->GetStartIndex());
    EXPECT_EQ(2, counters->GetItemsPerPage());
}

// One shot of 12 clips, 10 a page: the first page names a next one.
class ClipListTest : public WebServiceTest {
protected:
    // Static because the constructor calls it for the base class's argument, before this object's
    // own members exist.
    static FakeCloudService::Options Options() {
        FakeCloudService::Options options = FakeOptions(1, 5);
        options.clipsPerPage = 10;
        return options;
    }
    ClipListTest() : WebServiceTest(Options()) {
        fake_.ChangeData([](FakeCloudData& data) {
            FakeShot& shot = data.shots.front();
            // Pads the shot to 12 clips by repeating its last one, so the generated shot must have
            // at least one clip. Twelve is more than one page of 10 and leaves 2 for the second.
            while (shot.clips.size() < 12) {
                FakeClip clip = shot.clips.back();
                clip.number += 1;
                clip.clipName += "x";
                // Each copy begins where the clip before it ends: after a clip at offset 0 lasting
                // 100 frames, the copies would start at 100, 200 and so on.
                clip.offsetInShot += clip.durationFrames;
                shot.clips.push_back(clip);
            }
        });
        // Read back after the change, so that the expected numbers include the added clips.
        const FakeShot shot = fake_.Data().shots.front();
        shotNumber_ = shot.number;
        for (const FakeClip& clip : shot.clips) clipNumbers_.push_back(std::to_string(clip.number));
    }

    // Without a value the key is not set at all, which is a case of its own beside values that are
    // no number. The check is an EXPECT because googletest's ASSERT macros cannot be used in a
    // function that returns a value.
    ComPtr<IKeyValueCollection> Query(std::optional<std::string> maximum) {
        ComPtr<IKeyValueCollection> query;
        EXPECT_EQ(S_OK, service_->CreateKeyValueCollection(query.Put()));
        if (maximum) query->SetValue("maximum", maximum->c_str());
        return query;
    }

    int32_t shotNumber_ = 0;
    // In the order of the shot's clips, and as text, since they are compared with the titles of
    // the entries.
    std::vector<std::string> clipNumbers_;
};

TEST_F(ClipListTest, TakesClipsUpToTheMaximum) {
    struct Case {
        std::optional<std::string> maximum;
        size_t clips;
        std::vector<int32_t> pages;
        HRESULT expected;
    };
    // S_FALSE says that the cap left clips out, S_OK that all 12 were taken. A cap of 10 is filled
    // by page 1, so page 2 is not requested, and a cap of 0 or -1 sends no request at all. "abc"
    // and "2x" are not whole numbers and count as no cap; the 2 in front of the x is not used.
    const std::vector<Case> cases = {
        {std::nullopt, 12, {1, 2}, S_OK}, {"2", 2, {1}, S_FALSE},   {"10", 10, {1}, S_FALSE},
        {"12", 12, {1, 2}, S_OK},         {"0", 0, {}, S_FALSE},    {"-1", 0, {}, S_FALSE},
        {"abc", 12, {1, 2}, S_OK},        {"2x", 12, {1, 2}, S_OK},
    };
    for (const Case& c : cases) {
        const std::string name = c.maximum.value_or("none");
        fake_.ClearRequests();
        ComPtr<IDataElementList> clips;
        EXPECT_EQ(c.expected, service_->GetClipList(Query(c.maximum).Get(), shotNumber_, clips.Put(), nullptr)) << name;
        EXPECT_EQ(c.pages, RequestedPages()) << name;
        const std::vector<std::string> expected(clipNumbers_.begin(),
                                                clipNumbers_.begin() + static_cast<long>(c.clips));
        EXPECT_EQ(expected, Titles<IClipEntryElement>(clips.Get())) << name;
    }
}

TEST_F(ClipListTest, ReadsTheChainOfClips) {
    ComPtr<IDataElementList> clips;
    ASSERT_EQ(S_OK, service_->GetClipList(nullptr, shotNumber_, clips.Put(), nullptr));
    // Asserted before the loop, because the index also picks the clip from the fake's data.
    ASSERT_EQ(12, clips->GetCount());
    const FakeShot shot = fake_.Data().shots.front();
    for (int32_t i = 0; i < clips->GetCount(); ++i) {
        ComPtr<IClipEntryElement> entry;
        ASSERT_EQ(S_OK, clips->GetItem(i)->QueryInterface(IClipEntryElement::Iid, entry.PutVoid()));
        // Every link in document order: the clip, its media, its files.
        ASSERT_EQ(3, entry->GetLinks()->GetCount()) << i;
        ComPtr<IEntryLinkElement> related;
        // The third link is the one that leads to the feed of the clip's files.
        ASSERT_EQ(S_OK, entry->GetLinks()->GetItem(2)->QueryInterface(IEntryLinkElement::Iid, related.PutVoid()));
        EXPECT_EQ(fake_.BaseUrl() + "/rest/clips/" + clipNumbers_[static_cast<size_t>(i)] + "/atom",
                  related->GetHref());
        ASSERT_NE(nullptr, entry->GetContent());
        IClipElement* clip = entry->GetContent()->GetClip();
        ASSERT_NE(nullptr, clip) << i;
        IRelationElement* relation = clip->GetRelation();
        ASSERT_NE(nullptr, relation);
        EXPECT_EQ(shot.clips[static_cast<size_t>(i)].offsetInShot, relation->GetOffsetInShot());
        // Only the first clip has no previous one and only the last, index 11, has no next one.
        // The comparison fails both for a missing neighbour and for one too many.
        EXPECT_EQ(i == 0, relation->GetPrevious() == nullptr) << i;
        EXPECT_EQ(i == 11, relation->GetNext() == nullptr) << i;
        // Index 11 has no clip after it in the data, so i + 1 may be used only below that.
        if (i < 11) {
            EXPECT_EQ(shot.clips[static_cast<size_t>(i) + 1].globalClipId, relation->GetNext()->GetGlobalClipID());
        }
    }
}

TEST_F(ClipListTest, AShotWithOnePageOfClipsIsComplete) {
    // Three clips fit on one page of 10, so the page names no next one and a single request
    // completes the list.
    fake_.ChangeData([](FakeCloudData& data) { data.shots.front().clips.resize(3); });
    ComPtr<IDataElementList> clips;
    EXPECT_EQ(S_OK, service_->GetClipList(nullptr, shotNumber_, clips.Put(), nullptr));
    EXPECT_EQ(3, clips->GetCount());
    EXPECT_EQ((std::vector<int32_t>{1}), RequestedPages());
}

TEST_F(ClipListTest, FillsOneChildPerKindOfFile) {
    const FakeClip clip = fake_.Data().shots.front().clips.front();
    fake_.ChangeData([&](FakeCloudData& data) {
        // The pointer leads into the fake's own data, so the files are replaced inside this
        // callback and the fake serves them from then on.
        FakeClip& changed = *data.FindClip(clip.number);
        // The last argument is the offset from UTC in minutes: 540 is the +09:00 in the date
        // checked below.
        const FakeTime updated = FakeTime::Local(2024, 5, 1, 9, 0, 0, 540);
        const FakeFile proxy = GeneratedFile("PROXY", "video/mp4", "first.mp4", updated, 10);
        const FakeFile strip = GeneratedFile("THUMBNAIL-STRIP", "image/png", "strip.png", updated, 10);
        const FakeFile again = GeneratedFile("PROXY", "video/quicktime", "second.mov", updated.Plus(60), 10);
        const FakeFile xml = GeneratedFile("CLIP", "application/xml", "clip.xml", updated, 0);
        // The order matters: PROXY stands twice, with a kind that has no child of its own between
        // them, and CLIP comes last so that a cap of 2 ends before it.
        changed.files = {proxy, strip, again, xml};
    });
    const std::string files = fake_.BaseUrl() + "/files/" + std::to_string(clip.number) + "/";

    ComPtr<IClipFilesElement> all;
    ASSERT_EQ(S_OK, service_->GetClipFiles(nullptr, clip.number, all.Put(), nullptr));
    IFileEntryElement* proxy = all->GetProxy();
    ASSERT_NE(nullptr, proxy);
    EXPECT_STREQ("PROXY", proxy->GetTitle());
    EXPECT_EQ("urn:corvane:fake:file:" + std::to_string(clip.number) + ":PROXY", proxy->GetId());
    // Of two entries of one kind the later one wins as a whole: type, source and date are all
    // those of second.mov.
    EXPECT_STREQ("video/quicktime", proxy->GetContentType());
    EXPECT_EQ(files + "second.mov", proxy->GetContentSrc());
    // The second proxy was updated 60 seconds after 09:00:00, and the date keeps the service's
    // local time with its offset.
    EXPECT_EQ("2024-05-01T09:01:00+09:00", FormatAtomDateTime(proxy->GetUpdated()));
    ASSERT_NE(nullptr, all->GetClip());
    EXPECT_EQ(files + "clip.xml", all->GetClip()->GetContentSrc());
    // Kinds the feed does not have leave their child null, and the strip's unknown kind does not
    // end up in any of them.
    for (IFileEntryElement* other :
         {all->GetJpgIcon(), all->GetIcon(), all->GetBin(), all->GetPreview(), all->GetVideo()}) {
        EXPECT_EQ(nullptr, other);
    }

    // The unknown kind does not count against the cap: two entries are both PROXY.
    ComPtr<IClipFilesElement> capped;
    // Capped by its "maximum", this call returns S_OK although the CLIP entry was left out, unlike
    // the clip listing, which answers S_FALSE when its cap cuts something off.
    EXPECT_EQ(S_OK, service_->GetClipFiles(Query("2").Get(), clip.number, capped.Put(), nullptr));
    ASSERT_NE(nullptr, capped->GetProxy());
    EXPECT_EQ(files + "second.mov", capped->GetProxy()->GetContentSrc());
    EXPECT_EQ(nullptr, capped->GetClip());
}

// The clip downloader gives a clip up by this code: a file list refused for
// good says so whatever code the HTTP client gives the status, one that may
// be answered later or after a change of settings does not.
TEST_F(ClipListTest, AFileListIsRefusedByTheStatusesThatRefuseAFileAndNoOthers) {
    const int32_t clipNumber = std::stoi(clipNumbers_.front());
    for (const RefusalStatus& c : RefusalStatuses) {
        fake_.ClearFaults();
        // Set without a page number: the fault is meant for the file feed as such.
        fake_.SetFault({FakeRoute::FileFeed}, StatusFault(c.status));
        ComPtr<IClipFilesElement> files;
        const Failure failure = RunWithErrorInfo(
            [&](quenna::IErrorInfo** info) { return service_->GetClipFiles(nullptr, clipNumber, files.Put(), info); });
        EXPECT_TRUE(FAILED(failure.result)) << c.status;
        // Checked both ways: a refusing status must give a refusal code, and one that does not
        // refuse must still fail, but with another code.
        EXPECT_EQ(c.refuses, Corvane::SDK::IsRefusal(failure.result)) << c.status << " " << Hex(failure.result);
        // The answer is named for the log.
        EXPECT_NE(std::string::npos, failure.description.find(" : " + std::to_string(c.status) + " "))
            << failure.description;
    }
}

TEST_F(ClipListTest, PutsANegativeClipNumberIntoThePathAsItIs) {
    ComPtr<IClipFilesElement> files;
    // The number is not checked before sending. The request goes out and the failure is the
    // service's own answer of not found.
    EXPECT_EQ(quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, service_->GetClipFiles(nullptr, -5, files.Put(), nullptr));
    EXPECT_EQ(nullptr, files.Get());
    const auto requests = AnsweredRequests();
    // Exactly one request shows that the call did not try again after that answer.
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("/rest/clips/-5/atom?page=1", requests.front().target);
}

}  // namespace
}  // namespace corvane::test
