/*
 * Feeds XML text to the metadata and event entry readers and compares the records they fill. A
 * Parsed object holds the parsed document, a test passes one of its elements to a reader, and the
 * reader answers with a flag and an output record. The fixture tests pin which field each value
 * lands in, while the tables of short fragments pin which shapes make a reader answer false.
 * Failure travels upwards: a nested block that is refused makes the block around it refuse too, up
 * to the entry. Elements are pointers into the parsed document, so the Parsed object has to
 * outlive their use.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/element/AtomMetadataReader.h"
#include "tests/sdk/element/AtomTestSupport.h"

namespace {

using namespace Corvane::SDK;
using atomtest::ReadAtomFixture;
using tinyxml2::XMLElement;

using Parsed = atomtest::ParsedAtom;

// The title gives the entry a child element even when children is empty; a bare "<entry/>" is
// refused, which would hide what a table row is meant to show. It also stands first, so its value
// is stored before a later block can fail.
std::string Entry(const std::string& children) { return "<entry><title>t</title>" + children + "</entry>"; }

TEST(ReadMetadataEntry, ReadsAPresetWithItsClipMetadataAndState) {
    const Parsed feed(ReadAtomFixture("metadata_feed.xml"));
    // A fatal check, because the code below asks for entry 0 and would have nothing to read from a
    // shorter feed.
    ASSERT_EQ(3u, feed.Document().entries.size());

    MetadataEntryInfo preset;
    ASSERT_TRUE(ReadMetadataEntry(preset, feed.Entry(0)));
    EXPECT_EQ("Harbour morning", preset.title);
    // A later link replaces the earlier one.
    EXPECT_EQ("edit", preset.link.rel);
    EXPECT_EQ("application/atom+xml", preset.link.type);
    EXPECT_EQ("urn:example:metadata:301", preset.id);
    // The last number is the zone offset in minutes: 9 * 60 = 540 for +09:00. The clock time stays
    // local and is not shifted to UTC.
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 9, 0, 0, 540}), preset.updated);
    EXPECT_EQ((AtomDateTime{2024, 4, 28, 18, 0, 0, 540}), preset.published);
    EXPECT_EQ("Ines", preset.author.name);
    // Contributors are collected in document order, unlike the link, where one record is
    // overwritten. The count has to be checked fatally before the list is indexed.
    ASSERT_EQ(3u, preset.contributors.size());
    EXPECT_EQ("Tomas", preset.contributors[0].name);
    EXPECT_EQ("Ada", preset.contributors[1].name);
    EXPECT_EQ("https://cloud.example.test/rest/users/24", preset.contributors[1].uri);
    EXPECT_EQ("Noor", preset.contributors[2].name);
    EXPECT_EQ("preset", preset.category.term);
    EXPECT_EQ("shared", preset.category.options);

    // Both expiration values stay plain text. The deadline keeps its zone suffix and is not turned
    // into an AtomDateTime as updated and published are.
    EXPECT_EQ("48", preset.content.expiration.recordHours);
    EXPECT_EQ("2024-05-03T00:00:00+09:00", preset.content.expiration.deadline);
    const ClipMetadataInfo& clip = preset.content.clipMetadata;
    EXPECT_TRUE(clip.confirm);
    EXPECT_FALSE(clip.immediate);
    EXPECT_EQ("Harbour morning", clip.metaName);
    EXPECT_EQ("HARBOUR_AM", clip.userClipName);
    EXPECT_EQ("Ines Moreau", clip.access.creator);
    EXPECT_EQ("Tomas", clip.shoot.shooter);
    EXPECT_EQ("North pier", clip.shoot.location.placeName);
    // Numbers inside the clip metadata are kept as the text found in the document, so altitude,
    // coordinates, scene and take compare as strings.
    EXPECT_EQ("4", clip.shoot.location.altitude);
    EXPECT_EQ("139.77", clip.shoot.location.longitude);
    EXPECT_EQ("35.62", clip.shoot.location.latitude);
    EXPECT_EQ("Morning news", clip.scenario.programName);
    EXPECT_EQ("12", clip.scenario.sceneNo);
    EXPECT_EQ("3", clip.scenario.takeNo);
    EXPECT_EQ("Ada", clip.news.reporter);
    EXPECT_EQ("Opening", clip.news.purpose);
    EXPECT_EQ("Ferry arrival", clip.news.object);
    // The record has room for one memo, so a list with several ends up holding the text of the
    // last one.
    EXPECT_EQ("second", clip.memo.text);

    // The status block and the summary around it both have an error and a message. The differing
    // values, "0" against "none" and "done" against the camcorder text, would expose a reader that
    // mixes up the two levels.
    EXPECT_EQ("100", preset.summary.status.progress);
    EXPECT_EQ("0", preset.summary.status.error);
    EXPECT_EQ("done", preset.summary.status.message);
    EXPECT_EQ("0", preset.summary.preparing);
    EXPECT_EQ("2", preset.summary.sent);
    EXPECT_EQ("none", preset.summary.error);
    EXPECT_EQ("sent to 2 camcorders", preset.summary.message);
}

TEST(ReadMetadataEntry, ReadsTheEntryOfASingleMetadataAnswer) {
    const Parsed answer(ReadAtomFixture("metadata_entry.xml"));
    MetadataEntryInfo preset;
    // Here the entry is the root of the document instead of a child of a feed. The same reader
    // serves both, since it looks at the element it is given and not at its parent.
    ASSERT_TRUE(ReadMetadataEntry(preset, answer.Root()));
    EXPECT_EQ("urn:example:metadata:301", preset.id);
    EXPECT_FALSE(preset.content.clipMetadata.confirm);
    EXPECT_EQ("only memo", preset.content.clipMetadata.memo.text);
    EXPECT_EQ("1", preset.summary.preparing);
    EXPECT_TRUE(preset.contributors.empty());
}

// Reading one entry per call lets the caller walk the feed itself. With entry 301 passed in, a
// reader that went on to the following siblings would return three entries and fail the count of
// one.
TEST(ReadMetadataFeedEntry, EachCallReadsExactlyTheEntryItIsGiven) {
    const Parsed feed(ReadAtomFixture("metadata_feed.xml"));
    const std::vector<const XMLElement*>& entries = feed.Document().entries;
    const char* const ids[] = {"urn:example:metadata:301", "urn:example:metadata:302", "urn:example:metadata:303"};
    ASSERT_EQ(3u, entries.size());

    std::vector<MetadataEntryInfo> collected;
    for (size_t i = 0; i < entries.size(); ++i) {
        // A fresh record for each round, so the count and id checked below can come from this call
        // alone.
        MetadataFeedInfo info;
        ASSERT_TRUE(ReadMetadataFeedEntry(info, entries[i]));
        ASSERT_EQ(1u, info.entries.size()) << "entry " << i;
        EXPECT_EQ(ids[i], info.entries[0].id);
        // The feed's own values come from ReadAtomFeed.
        EXPECT_EQ("", info.title);
        EXPECT_TRUE(info.links.empty());
        // The entry is copied out because info ends with this round of the loop.
        collected.push_back(info.entries[0]);
    }
    EXPECT_EQ(3u, collected.size());
    EXPECT_EQ("Metadata of harbour-team", feed.Document().info.title);

    // The second preset: "true" is no confirmation; immediate stands apart.
    EXPECT_FALSE(collected[1].content.clipMetadata.confirm);
    EXPECT_TRUE(collected[1].content.clipMetadata.immediate);

    MetadataFeedInfo info;
    // The stale title shows that the record is cleared even when the call fails on a null element.
    info.title = "old";
    EXPECT_FALSE(ReadMetadataFeedEntry(info, nullptr));
    EXPECT_EQ("", info.title);
    EXPECT_FALSE(ReadMetadataFeedEntry(info, feed.Root()));  // the feed itself is no entry
    EXPECT_TRUE(info.entries.empty());
    // The category reads, but the empty summary makes the entry fail, and the half-filled entry
    // must not turn up in the list. The temporary Parsed lives until the end of the full
    // expression, so its root stays valid during the call.
    EXPECT_FALSE(ReadMetadataFeedEntry(info, Parsed(Entry("<category term=\"x\"/><summary/>")).Root()));
    EXPECT_TRUE(info.entries.empty());
}

// The attribute value is compared as exact text. It is not trimmed, so " 1" fails, and not read as
// a number or prefix, so "10" fails; "true" does not count either. Attribute names are case
// sensitive, which is why "Confirm" has no effect.
TEST(ReadClipMetadataInfo, OnlyTheText1SetsAFlag) {
    const struct {
        const char* attributes;
        bool confirm;
        bool immediate;
    } cases[] = {
        {"confirm=\"1\"", true, false},
        {"immediate=\"1\"", false, true},
        {"confirm=\"1\" immediate=\"1\"", true, true},
        {"confirm=\"0\" immediate=\"0\"", false, false},
        {"confirm=\"true\"", false, false},
        {"confirm=\"\"", false, false},
        {"confirm=\" 1\"", false, false},
        {"confirm=\"10\"", false, false},
        {"Confirm=\"1\"", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // The MetaName child is needed because a ClipMetadata without child elements is refused,
        // whatever its attributes say. With it in place, the flags are the only thing that varies
        // between rows.
        const Parsed fragment(std::string("<ClipMetadata ") + c.attributes + "><MetaName>m</MetaName></ClipMetadata>");
        ClipMetadataInfo clip;
        ASSERT_TRUE(ReadClipMetadataInfo(clip, fragment.Root())) << c.attributes;
        EXPECT_EQ(c.confirm, clip.confirm) << c.attributes;
        EXPECT_EQ(c.immediate, clip.immediate) << c.attributes;
        EXPECT_EQ("m", clip.metaName);
    }
}

// Every further Memo starts from an empty record, so a last memo with just a Person gives "" and
// not "first". The last Memo also decides the result: an empty one turns the answer to false
// although an earlier one was readable. Other elements in the list are passed over.
TEST(ReadClipMetaMemoList, TheLastMemoDecides) {
    const struct {
        const char* memos;
        bool read;
        const char* text;
    } cases[] = {
        {"<Memo><Text>first</Text></Memo><Memo><Text>second</Text></Memo>", true, "second"},
        {"<Memo><Text>first</Text></Memo><Memo><Text/></Memo>", true, ""},
        {"<Memo><Text>first</Text></Memo><Memo><Person>p</Person></Memo>", true, ""},
        {"<Memo><Text>first</Text></Memo><Other/>", true, "first"},
        {"<Memo><Text>first</Text></Memo><Memo/>", false, ""},
        {"<Memo>text only</Memo>", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        ClipMetaMemoInfo memo;
        // The old text has to vanish in each row, including the one where the list holds no Memo
        // at all.
        memo.text = "old";
        const Parsed list(std::string("<MemoList>") + c.memos + "</MemoList>");
        EXPECT_EQ(c.read, ReadClipMetaMemoList(memo, list.Root())) << c.memos;
        EXPECT_EQ(c.text, memo.text) << c.memos;
    }
}

// A missing block is fine, but one that is present must have a child element; a comment does not
// count as one. An unknown child such as Other is enough. For an empty Location the refusal climbs
// through Shoot, ClipMetadata and content to the entry. Category, contributor, author and link may
// be empty without harm, and "Category" with a capital is just an unknown name.
TEST(ReadMetadataEntry, ABlockThatDoesNotReadRejectsTheEntry) {
    const struct {
        const char* children;
        bool read;
    } cases[] = {
        {"", true},
        {"<content/>", false},
        {"<content><Expiration><!-- only a comment --></Expiration></content>", false},
        {"<content><Expiration><RecordHours>1</RecordHours></Expiration></content>", true},
        {"<content><ClipMetadata confirm=\"1\"/></content>", false},
        {"<content><ClipMetadata><Access/></ClipMetadata></content>", false},
        {"<content><ClipMetadata><Shoot><Location/></Shoot></ClipMetadata></content>", false},
        {"<content><ClipMetadata><Shoot><Shooter>s</Shooter></Shoot></ClipMetadata></content>", true},
        {"<content><ClipMetadata><Scenario/></ClipMetadata></content>", false},
        {"<content><ClipMetadata><News/></ClipMetadata></content>", false},
        {"<content><ClipMetadata><MemoList/></ClipMetadata></content>", false},
        {"<content><Other/></content>", true},
        {"<summary/>", false},
        {"<summary><Status/></summary>", false},
        {"<summary><Status><Progress>5</Progress></Status></summary>", true},
        {"<category/>", true},
        {"<Category/>", true},
        {"<contributor/><author/><link/>", true},
    };
    for (const auto& c : cases) {
        MetadataEntryInfo preset;
        EXPECT_EQ(c.read, ReadMetadataEntry(preset, Parsed(Entry(c.children)).Root())) << c.children;
        EXPECT_EQ("t", preset.title) << c.children;  // what came before stays
    }

    // An entry without children is refused, and so is a feed element even though it has a title
    // child: both the name and the content count.
    MetadataEntryInfo preset;
    EXPECT_FALSE(ReadMetadataEntry(preset, Parsed("<entry/>").Root()));
    EXPECT_FALSE(ReadMetadataEntry(preset, Parsed("<feed><title>t</title></feed>").Root()));
}

TEST(ReadEventEntry, ReadsTheChildrenOfEvents) {
    const Parsed feed(ReadAtomFixture("events.xml"));
    ASSERT_EQ(2u, feed.Document().entries.size());

    EventEntryInfo event;
    ASSERT_TRUE(ReadEventEntry(event, feed.Entry(0)));
    EXPECT_EQ("P-100", event.programId);  // not the program_id outside "Events"
    EXPECT_EQ("Morning news", event.programName);
    EXPECT_EQ("P-100-1", event.targetItemProgramId);
    EXPECT_EQ("Opening", event.targetItemProgramName);
    EXPECT_EQ("C-7", event.coverageId);
    EXPECT_EQ("Harbour & ferries", event.coverageName);
    EXPECT_EQ("C-7-2", event.targetItemCoverageId);
    EXPECT_EQ("Ferry arrival", event.targetItemCoverageName);
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 20, 30, 0}), event.startDate);
    // The all-zero value is what an unreadable date leaves behind, so callers have to compare with
    // AtomDateTime{} to tell a missing date from a real one.
    EXPECT_EQ(AtomDateTime{}, event.endDate);  // a "T" is no event date; the event still reads
    EXPECT_EQ("proxy", event.media);
    EXPECT_EQ("d1", event.data1);
    EXPECT_EQ("d2", event.data2);

    // Fields directly under "entry" are no event.
    EXPECT_FALSE(ReadEventEntry(event, feed.Entry(1)));
    EXPECT_EQ("", event.programId);
}

// The block must be a direct child of "entry" named exactly "Events" and must hold a child
// element; bare text is not enough. An unrelated element before it does no harm, and neither does
// an empty second Events after a readable one.
TEST(ReadEventEntry, NeedsAnEntryWithAnEventsBlock) {
    const struct {
        const char* text;
        bool read;
    } cases[] = {
        {"<entry><Events><media>m</media></Events></entry>", true},
        {"<entry><Events/></entry>", false},
        {"<entry><Events>text</Events></entry>", false},
        {"<entry><events><media>m</media></events></entry>", false},
        {"<entry><Other/><Events><media>m</media></Events><Events/></entry>", true},
        {"<Entry><Events><media>m</media></Events></Entry>", false},
        {"<entry/>", false},
    };
    for (const auto& c : cases) {
        EventEntryInfo event;
        EXPECT_EQ(c.read, ReadEventEntry(event, Parsed(c.text).Root())) << c.text;
        // A refused entry has to leave the field empty, so the flag and the value are checked
        // together.
        EXPECT_EQ(c.read ? "m" : "", event.media) << c.text;
    }

    EventEntryInfo event;
    event.media = "old";
    EXPECT_FALSE(ReadEventEntry(event, nullptr));
    EXPECT_EQ("", event.media);

    // An event date ignores any zone; a date that does not read is all zero.
    ASSERT_TRUE(ReadEventEntry(event, Parsed("<entry><Events><start_date>2024-05-01 10:20:30+09:00</start_date>"
                                             "<end_date>tomorrow</end_date></Events></entry>")
                                          .Root()));
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 20, 30, 0}), event.startDate);
    EXPECT_EQ(AtomDateTime{}, event.endDate);
}

// Every reader in the table follows one contract: false for null, for an element without child
// elements and for an element of another name. The lambdas give readers with different record
// types one common signature, and the local record is dropped because just the flag matters here.
TEST(MetadataBlockReaders, GiveFalseForAMissingOrWrongElement) {
    using Reader = std::function<bool(const XMLElement*)>;
    const struct {
        const char* name;
        Reader read;
    } readers[] = {
        {"Access", [](const XMLElement* e) { ClipMetaAccessInfo r; return ReadClipMetaAccess(r, e); }},
        {"Location", [](const XMLElement* e) { ClipMetaLocationInfo r; return ReadClipMetaLocation(r, e); }},
        {"Shoot", [](const XMLElement* e) { ClipMetaShootInfo r; return ReadClipMetaShoot(r, e); }},
        {"Scenario", [](const XMLElement* e) { ClipMetaScenarioInfo r; return ReadClipMetaScenario(r, e); }},
        {"News", [](const XMLElement* e) { ClipMetaNewsInfo r; return ReadClipMetaNews(r, e); }},
        {"Memo", [](const XMLElement* e) { ClipMetaMemoInfo r; return ReadClipMetaMemo(r, e); }},
        {"MemoList", [](const XMLElement* e) { ClipMetaMemoInfo r; return ReadClipMetaMemoList(r, e); }},
        {"ClipMetadata", [](const XMLElement* e) { ClipMetadataInfo r; return ReadClipMetadataInfo(r, e); }},
        {"Expiration", [](const XMLElement* e) { ExpirationInfo r; return ReadExpiration(r, e); }},
        {"content", [](const XMLElement* e) { MetadataContentInfo r; return ReadMetadataContent(r, e); }},
        {"Status", [](const XMLElement* e) { SummaryStatusInfo r; return ReadSummaryStatus(r, e); }},
        {"summary", [](const XMLElement* e) { EntrySummaryInfo r; return ReadEntrySummary(r, e); }},
        {"entry", [](const XMLElement* e) { MetadataEntryInfo r; return ReadMetadataEntry(r, e); }},
    };
    for (const auto& reader : readers) {
        const std::string name = reader.name;
        // The unknown child x is enough for true. This is the counterpart that shows the refusals
        // below come from the shape or name of the element and not from missing known fields.
        EXPECT_TRUE(reader.read(Parsed("<" + name + "><x/></" + name + ">").Root())) << name;
        EXPECT_FALSE(reader.read(nullptr)) << name;
        EXPECT_FALSE(reader.read(Parsed("<" + name + "/>").Root())) << name;
        EXPECT_FALSE(reader.read(Parsed("<" + name + ">text</" + name + ">").Root())) << name;
        EXPECT_FALSE(reader.read(Parsed("<other><x/></other>").Root())) << name;
    }
}

}  // namespace
