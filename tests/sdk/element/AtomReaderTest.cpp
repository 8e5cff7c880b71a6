/*
 * Checks the reading of paged Atom answers in two stages. ReadAtomFeed takes the values of the
 * feed itself, such as links and counters, and gathers pointers to its entry elements; the shot,
 * clip and file readers then turn one such pointer into a record. The pointers lead into the tree
 * held by the AtomFeedDocument, so it must stay alive, and must not parse another text, while
 * entries are in use. The tests also pin how the stages treat trouble: a page that cannot be read
 * becomes an empty page, whereas an entry that cannot be used gives false.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/element/AtomReader.h"
#include "tests/sdk/element/AtomTestSupport.h"

namespace {

using namespace Corvane::SDK;
using atomtest::ReadAtomFixture;
using tinyxml2::XMLElement;

// Parses an answer and reads its feed values the way the web service does:
// a text that does not parse is read as a document without root.
void ReadFeed(AtomFeedDocument& document, const std::string& text) {
    // Two cases end with a null root: a text that fails to parse, and one that parses but holds no
    // element, such as a lone XML declaration.
    const XMLElement* root = document.Parse(text.c_str()) == tinyxml2::XML_SUCCESS ? document.FirstChildElement()
                                                                                   : nullptr;
    // ReadAtomFeed is expected to succeed even for a null root. A fatal check returns from the
    // enclosing function, which is why this helper is void; it leaves the helper and not the
    // calling test.
    ASSERT_TRUE(ReadAtomFeed(document, root));
}

// The parser does not resolve namespaces, so names like "opensearch:totalResults" are matched as
// written, prefix included. The declarations just make the sample look like a real feed.
std::string Feed(const std::string& children) {
    return "<feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:opensearch=\"urn:example:opensearch\">" + children +
           "</feed>";
}

// Non-fatal checks, so one run reports each value that was left over from an earlier page and not
// just the first.
void ExpectEmptyPage(const AtomFeedDocument& document) {
    EXPECT_TRUE(document.entries.empty());
    EXPECT_TRUE(document.info.links.empty());
    EXPECT_EQ("", GetNextLinkHref(document.info));
    EXPECT_EQ("", document.info.title);
    EXPECT_EQ(0, document.totalResults);
    EXPECT_EQ(0, document.startIndex);
    EXPECT_EQ(0, document.itemsPerPage);
}

// One element parsed from text, for the entry readers.
class Fragment {
public:
    explicit Fragment(const std::string& text) { document_.Parse(text.c_str()); }
    // Null when the text held no element, which the entry readers answer with false.
    const XMLElement* Root() const { return document_.FirstChildElement(); }

private:
    tinyxml2::XMLDocument document_;
};

TEST(ReadAtomFeed, ReadsTheFeedValuesAndTheEntriesOfAShotPage) {
    AtomFeedDocument document;
    ReadFeed(document, ReadAtomFixture("shots_page1.xml"));

    EXPECT_EQ("Shots of harbour-team", document.info.title);
    // The feed keeps its links as a list, which GetNextLinkHref searches later. A shot entry, in
    // contrast, has room for a single link.
    ASSERT_EQ(2u, document.info.links.size());
    EXPECT_EQ("self", document.info.links[0].rel);
    EXPECT_EQ("https://cloud.example.test/rest/shots/atom?page=1", document.info.links[0].href);
    EXPECT_EQ("https://cloud.example.test/rest/shots/atom?page=2", GetNextLinkHref(document.info));
    EXPECT_EQ("harbour-team", document.info.author.name);
    EXPECT_EQ("https://cloud.example.test/rest/users/17", document.info.author.uri);
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 20, 30, 540}), document.info.updated);
    EXPECT_EQ("urn:example:shots:17", document.info.id);
    // The total is larger than the two entries on this page: the counters are read from the feed
    // and are not derived from the number of entries found.
    EXPECT_EQ(3, document.totalResults);
    EXPECT_EQ(1, document.startIndex);
    EXPECT_EQ(2, document.itemsPerPage);
    ASSERT_EQ(2u, document.entries.size());

    ShotEntryInfo shot;
    ASSERT_TRUE(ReadShotEntry(shot, document.entries[0]));
    EXPECT_EQ("1042", shot.title);
    // A later link replaces the earlier one whole: its missing type stays empty.
    EXPECT_EQ("enclosure", shot.link.rel);
    EXPECT_EQ("https://cloud.example.test/rest/shots/1042/proxy", shot.link.href);
    EXPECT_EQ("proxy.mp4", shot.link.src);
    EXPECT_EQ("", shot.link.type);
    EXPECT_EQ("icon", shot.icon.rel);
    EXPECT_EQ("https://cloud.example.test/rest/shots/1042/icon", shot.icon.href);
    EXPECT_EQ("icon.jpg", shot.icon.src);
    EXPECT_EQ("image/jpeg", shot.icon.type);
    EXPECT_EQ("urn:example:shot:1042", shot.id);
    // A negative offset carries its sign through the minutes as well: -(5 * 60 + 30) = -330, for a
    // zone of -05:30.
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 20, 30, -330}), shot.updated);
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 1, 2, 3, 0}), shot.published);
    EXPECT_EQ("Ines", shot.author.name);
    EXPECT_EQ("https://cloud.example.test/rest/users/21", shot.author.uri);
    EXPECT_EQ("urn:example:shot-state", shot.category.scheme);
    EXPECT_EQ("uploaded", shot.category.term);
    EXPECT_EQ("proxy", shot.category.options);
    // Finding the text at position 0 means that the content starts with the ClipMain element,
    // without anything from around it.
    EXPECT_EQ(0u, shot.content.find("<ClipMain xmlns=\"urn:schemas-Ostrevan:Zedra:ClipMetadata:Fenwa:v1.0\">\n"));
    // Eight spaces are two levels of four: the name sits two elements below ClipMain in the
    // printed content.
    EXPECT_NE(std::string::npos, shot.content.find("        <ClipName>C0042</ClipName>\n"));

    // A content without a clip main element rejects the shot; what came before stays.
    EXPECT_FALSE(ReadShotEntry(shot, document.entries[1]));
    EXPECT_EQ("1043", shot.title);
    EXPECT_EQ("", shot.link.href);
}

TEST(ReadAtomFeed, LastPageHasNoNextPageAndTakesAZedraMainContent) {
    AtomFeedDocument document;
    ReadFeed(document, ReadAtomFixture("shots_last_page.xml"));
    // The first next link decides, also when its address is empty.
    EXPECT_EQ("", GetNextLinkHref(document.info));
    EXPECT_EQ(3, document.totalResults);
    EXPECT_EQ(3, document.startIndex);
    ASSERT_EQ(1u, document.entries.size());

    ShotEntryInfo shot;
    ASSERT_TRUE(ReadShotEntry(shot, document.entries[0]));
    // ZedraMain is accepted as the content element when the entry has it in place of ClipMain.
    EXPECT_EQ(0u, shot.content.find("<ZedraMain "));
    EXPECT_EQ((AtomDateTime{2024, 5, 2, 8, 0, 0, 0}), shot.updated);
    // An entry without a usable date still reads; the date just stays all zero, as the icon and
    // author below stay empty.
    EXPECT_EQ(AtomDateTime{}, shot.published);
    EXPECT_EQ("", shot.icon.href);
    EXPECT_EQ("", shot.author.name);
}

TEST(ReadClipEntry, AppendsEveryLinkAndPrefersClipMain) {
    AtomFeedDocument document;
    ReadFeed(document, ReadAtomFixture("clips_of_shot.xml"));
    ASSERT_EQ(2u, document.entries.size());
    EXPECT_EQ(50, document.itemsPerPage);

    ClipEntryInfo clip;
    ASSERT_TRUE(ReadClipEntry(clip, document.entries[0]));
    EXPECT_EQ("7", clip.title);
    // Clip entries append links in document order, where a shot entry would keep the last one.
    // Callers looking for the media link therefore have to search by rel.
    ASSERT_EQ(3u, clip.links.size());
    EXPECT_EQ("alternate", clip.links[0].rel);
    EXPECT_EQ("application/atom+xml", clip.links[0].type);
    EXPECT_EQ("enclosure", clip.links[1].rel);
    EXPECT_EQ("C0042.mp4", clip.links[1].src);
    EXPECT_EQ("video/mp4", clip.links[1].type);
    EXPECT_EQ("related", clip.links[2].rel);
    EXPECT_EQ("", clip.links[2].type);
    EXPECT_EQ("urn:example:clip:7", clip.id);
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 21, 0, 540}), clip.updated);
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 20, 30, 540}), clip.published);
    EXPECT_EQ("Ines", clip.author.name);
    EXPECT_EQ("ready", clip.category.term);
    EXPECT_EQ(0u, clip.content.find("<ClipMain "));
    // The content of this entry also holds text that must not be taken over. Just the chosen
    // ClipMain element is printed, not the whole content element.
    EXPECT_EQ(std::string::npos, clip.content.find("not this one"));

    ASSERT_TRUE(ReadClipEntry(clip, document.entries[1]));
    EXPECT_EQ("8", clip.title);
    // The record held three links from the first clip. Since links are appended, they would pile
    // up across calls if the reader did not clear the list first.
    EXPECT_TRUE(clip.links.empty());
    EXPECT_EQ("", clip.author.name);
}

TEST(ReadClipFileEntry, ReadsTypeAndSourceOfTheContent) {
    AtomFeedDocument document;
    ReadFeed(document, ReadAtomFixture("files_of_clip.xml"));
    ASSERT_EQ(4u, document.entries.size());

    std::vector<ClipFileInfo> files(document.entries.size());
    // The vector is sized beforehand so that each entry is read straight into its slot, keeping
    // files and entries at the same index.
    for (size_t i = 0; i < files.size(); ++i) ASSERT_TRUE(ReadClipFileEntry(files[i], document.entries[i]));
    EXPECT_EQ("JPGICON", files[0].title);
    EXPECT_EQ("urn:example:file:7:jpgicon", files[0].id);
    // Type and address come from the content element itself, so a file entry needs no ClipMain
    // inside it.
    EXPECT_EQ("image/jpeg", files[0].contentType);
    EXPECT_EQ("https://cloud.example.test/files/7/C0042.jpg", files[0].contentSrc);
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 21, 0, 540}), files[0].updated);
    EXPECT_EQ("PROXY", files[1].title);
    EXPECT_EQ("video/mp4", files[1].contentType);
    EXPECT_EQ("https://cloud.example.test/files/7/C0042S01.MP4", files[1].contentSrc);
    // A date that is missing or does not read leaves zeros and does not make the file entry fail,
    // as the loop above has already asserted.
    EXPECT_EQ(AtomDateTime{}, files[2].updated);
    EXPECT_EQ("THUMBNAIL-STRIP", files[3].title);
}

// Reading stops at the first character that is no digit, so "25 results" gives 25, and leading
// blanks and a sign are accepted. A value outside int32_t gives 0 and is not clamped: 2147483647
// is kept, while 2147483648 becomes 0. A result of 0 can therefore mean none, missing or
// unreadable.
TEST(ReadAtomFeed, ReadsCountersAsCheckedNumbers) {
    const struct {
        const char* element;
        int32_t value;
    } cases[] = {
        {"<opensearch:totalResults>25</opensearch:totalResults>", 25},
        {"<opensearch:totalResults>25 results</opensearch:totalResults>", 25},
        {"<opensearch:totalResults>  +7</opensearch:totalResults>", 7},
        {"<opensearch:totalResults>-3</opensearch:totalResults>", -3},
        {"<opensearch:totalResults>results</opensearch:totalResults>", 0},
        {"<opensearch:totalResults></opensearch:totalResults>", 0},
        {"<opensearch:totalResults/>", 0},
        {"<opensearch:totalResults>2147483647</opensearch:totalResults>", 2147483647},
        {"<opensearch:totalResults>2147483648</opensearch:totalResults>", 0},
        {"<opensearch:totalResults>-2147483649</opensearch:totalResults>", 0},
        {"<opensearch:totalResults>99999999999999999999999999</opensearch:totalResults>", 0},
        // Prefix and case are part of the name.
        {"<totalResults>25</totalResults>", 0},
        {"<os:totalResults>25</os:totalResults>", 0},
        {"<opensearch:TotalResults>25</opensearch:TotalResults>", 0},
        // The last occurrence counts.
        {"<opensearch:totalResults>4</opensearch:totalResults><opensearch:totalResults>5</opensearch:totalResults>", 5},
    };
    for (const auto& c : cases) {
        AtomFeedDocument document;
        ReadFeed(document, Feed(c.element));
        EXPECT_EQ(c.value, document.totalResults) << c.element;
    }

    AtomFeedDocument document;
    // Each counter is independent: with no total in the feed, it stays 0 while the other two are
    // still read.
    ReadFeed(document, Feed("<opensearch:startIndex>26</opensearch:startIndex>"
                            "<opensearch:itemsPerPage>25 per page</opensearch:itemsPerPage>"));
    EXPECT_EQ(0, document.totalResults);
    EXPECT_EQ(26, document.startIndex);
    EXPECT_EQ(25, document.itemsPerPage);
}

// An empty result means that there is no next page. The first link with the matching rel ends the
// search, so an empty or missing address there hides the later "/p3". The rel must match as a
// whole and in case, which rules out "Next" and "next page", and a link inside an entry is not a
// link of the feed.
TEST(GetNextLinkHref, TakesTheFirstLinkWhoseRelIsExactlyNext) {
    const struct {
        const char* links;
        const char* next;
    } cases[] = {
        {"", ""},
        {"<link rel=\"self\" href=\"/p1\"/>", ""},
        {"<link rel=\"self\" href=\"/p1\"/><link rel=\"next\" href=\"/p2\"/>", "/p2"},
        {"<link href=\"/p2\" rel=\"next\" type=\"x\"/>", "/p2"},
        {"<link rel=\"next\" href=\"\"/><link rel=\"next\" href=\"/p3\"/>", ""},
        {"<link rel=\"next\"/><link rel=\"next\" href=\"/p3\"/>", ""},
        {"<link rel=\"next\" href=\"/p2\"/><link rel=\"next\" href=\"/p3\"/>", "/p2"},
        {"<link rel=\"Next\" href=\"/p2\"/>", ""},
        {"<link rel=\"next page\" href=\"/p2\"/>", ""},
        {"<Link rel=\"next\" href=\"/p2\"/>", ""},
        {"<entry><link rel=\"next\" href=\"/entry-link\"/></entry>", ""},
    };
    for (const auto& c : cases) {
        AtomFeedDocument document;
        ReadFeed(document, Feed(c.links));
        EXPECT_EQ(c.next, GetNextLinkHref(document.info)) << c.links;
    }
}

// The unclosed feed holds a total and a next link ahead of the error, yet neither may be reported:
// a text that fails to parse counts as a whole. "<feed/>" does parse and gives the same empty page
// because it has no children.
TEST(ReadAtomFeed, ADocumentWithoutRootOrWithoutChildrenIsAnEmptyPage) {
    const char* texts[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?>",
        "<?xml version=\"1.0\"?><!-- only a comment -->",
        "<feed><entry></feed>",
        "<feed><opensearch:totalResults>5</opensearch:totalResults><link rel=\"next\" href=\"/p2\"/>",
        "<feed/>",
    };
    for (const char* text : texts) {
        // The checks run inside shared helpers, so a failure would point there; the trace adds the
        // text that caused it.
        SCOPED_TRACE(text);
        AtomFeedDocument document;
        // A page read before must not shine through.
        ReadFeed(document, ReadAtomFixture("shots_page1.xml"));
        // Makes sure that the first page really filled the document; otherwise the emptiness
        // checked afterwards would prove nothing.
        ASSERT_FALSE(document.entries.empty());
        ReadFeed(document, text);
        ExpectEmptyPage(document);
    }

    AtomFeedDocument document;
    EXPECT_TRUE(ReadAtomFeed(document, nullptr));
    ExpectEmptyPage(document);
}

// An entry needs the exact name "entry" and a child element. Shots and clips also refuse a content
// that is present but has no ClipMain or similar main element, whereas files accept it since they
// need just its attributes. No content at all is fine for the three of them. A content nested in
// an unknown element is not looked at, because the readers go through direct children.
TEST(EntryReaders, RefuseElementsThatAreNoUsableEntry) {
    const struct {
        const char* text;
        bool shot;
        bool clip;
        bool file;
    } cases[] = {
        {"<entry/>", false, false, false},
        {"<entry>only text</entry>", false, false, false},
        {"<feed><title>1</title></feed>", false, false, false},
        {"<Entry><title>1</title></Entry>", false, false, false},
        {"<entry><title>1</title></entry>", true, true, true},
        {"<entry><content/></entry>", false, false, true},
        {"<entry><content><Other/></content></entry>", false, false, true},
        {"<entry><content>text</content></entry>", false, false, true},
        {"<entry><content><clipmain/></content></entry>", false, false, true},
        {"<entry><content><ClipMain/></content></entry>", true, true, true},
        {"<entry><link/><icon/><author/><category/><title/><id/><updated/><published/></entry>", true, true, true},
        {"<entry><unknown><content/></unknown></entry>", true, true, true},
    };
    for (const auto& c : cases) {
        // The fragment is named so that the tree lives through the three calls below, which share
        // its root.
        const Fragment fragment(c.text);
        ShotEntryInfo shot;
        ClipEntryInfo clip;
        ClipFileInfo file;
        EXPECT_EQ(c.shot, ReadShotEntry(shot, fragment.Root())) << c.text;
        EXPECT_EQ(c.clip, ReadClipEntry(clip, fragment.Root())) << c.text;
        EXPECT_EQ(c.file, ReadClipFileEntry(file, fragment.Root())) << c.text;
    }

    ShotEntryInfo shot;
    ClipEntryInfo clip;
    ClipFileInfo file;
    EXPECT_FALSE(ReadShotEntry(shot, nullptr));
    EXPECT_FALSE(ReadClipEntry(clip, nullptr));
    EXPECT_FALSE(ReadClipFileEntry(file, nullptr));
}

TEST(EntryReaders, ClearTheRecordAndKeepTheLastOccurrence) {
    // Repeats elements with differing quality: an empty title after two good ones, a bad date
    // after a good one, and a second category with other attributes. Each pair has its own outcome
    // below.
    const Fragment full(
        "<entry><title>1</title><title>2</title><title/><id>a</id><link rel=\"x\" type=\"t\"/>"
        "<updated>2024-05-01T10:20:30+09:00</updated><updated>bad</updated>"
        "<published>2024-05-01T10:20:30+09:00</published>"
        "<category term=\"first\"/><category scheme=\"s\"/><content><ClipMain/></content></entry>");
    ShotEntryInfo shot;
    ASSERT_TRUE(ReadShotEntry(shot, full.Root()));
    EXPECT_EQ("2", shot.title);  // an element without text changes nothing
    // Unlike the empty title, the unreadable second date does overwrite the good first one, so no
    // value from the earlier element survives.
    EXPECT_EQ(AtomDateTime{}, shot.updated);  // a date that does not read is no date
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 10, 20, 30, 540}), shot.published);
    // The later category replaces the earlier one as a whole. Its missing term becomes empty
    // instead of keeping "first".
    EXPECT_EQ("", shot.category.term);
    EXPECT_EQ("s", shot.category.scheme);
    EXPECT_EQ("<ClipMain/>\n", shot.content);

    const Fragment sparse("<entry><id>b</id></entry>");
    // Reads into the record filled above, so each empty field below shows that nothing carries
    // over from one entry to the next.
    ASSERT_TRUE(ReadShotEntry(shot, sparse.Root()));
    EXPECT_EQ("", shot.title);
    EXPECT_EQ("b", shot.id);
    EXPECT_EQ("", shot.link.rel);
    EXPECT_EQ(AtomDateTime{}, shot.published);
    EXPECT_EQ("", shot.content);
}

TEST(ReadClipContent, PrintsTheClipMainElementIndented) {
    // The loose text before ClipMain must not reach the output. The parser decodes "&amp;" to "&"
    // and the printer escapes it again, so the result is valid XML that can be parsed once more.
    const Fragment fragment(
        "<content type=\"application/xml\">text first<ClipMain xmlns=\"urn:x\"><ClipContent>"
        "<ClipName>C &amp; D</ClipName><Duration>10</Duration></ClipContent></ClipMain></content>");
    std::string content = "old";
    ASSERT_TRUE(ReadClipContent(content, fragment.Root()));
    EXPECT_EQ(
        "<ClipMain xmlns=\"urn:x\">\n"
        "    <ClipContent>\n"
        "        <ClipName>C &amp; D</ClipName>\n"
        "        <Duration>10</Duration>\n"
        "    </ClipContent>\n"
        "</ClipMain>\n",
        content);

    const Fragment other("<summary><ClipMain/></summary>");
    EXPECT_FALSE(ReadClipContent(content, other.Root()));
    const Fragment empty("<content/>");
    EXPECT_FALSE(ReadClipContent(content, empty.Root()));
    // ReadClipContent touches its output just on success in these cases, unlike the entry readers,
    // which clear their record first. A caller that reuses the string has to look at the returned
    // flag.
    EXPECT_EQ(0u, content.find("<ClipMain"));  // left as it was
}

TEST(SmallReaders, ReadPersonsLinksAndCategories) {
    const Fragment person("<author><uri>u</uri><name>n</name><email>e</email><name>m</name></author>");
    // Filled in advance so that leftovers would show. The children may come in any order, an
    // unknown one like email is skipped, and the second name replaces the first.
    AtomPersonInfo author{"old", "old"};
    EXPECT_TRUE(ReadAtomPerson(author, person.Root()));
    EXPECT_EQ("m", author.name);
    EXPECT_EQ("u", author.uri);

    // The link reader does not check the element name: "anything" is accepted. That lets one
    // reader take attributes from differently named elements, but the caller has to pick the right
    // one. ReadCategory below does check the name.
    const Fragment link("<anything title=\"t\" type=\"a/b\" src=\"s\" href=\"h\" rel=\"r\"/>");
    AtomLinkInfo linkInfo;
    EXPECT_TRUE(ReadEntryLink(linkInfo, link.Root()));
    EXPECT_EQ("r", linkInfo.rel);
    EXPECT_EQ("h", linkInfo.href);
    EXPECT_EQ("s", linkInfo.src);
    EXPECT_EQ("a/b", linkInfo.type);

    AtomCategoryInfo category{"old", "old", "old"};
    const Fragment notCategory("<Category term=\"t\"/>");
    EXPECT_FALSE(ReadCategory(category, notCategory.Root()));
    // The refused element still clears the record, so "old" is gone even though nothing was read.
    EXPECT_EQ("", category.term);
    const Fragment categoryElement("<category options=\"o\" term=\"t\" label=\"l\"/>");
    EXPECT_TRUE(ReadCategory(category, categoryElement.Root()));
    EXPECT_EQ("t", category.term);
    EXPECT_EQ("o", category.options);

    const Fragment text("<div>first<b>bold</b></div>");
    EXPECT_EQ("first", GetFirstChildText(text.Root()));
    // FirstChildElement returns null for the missing child, and the text of a null element is
    // empty. Callers can therefore chain the two calls without a check in between.
    EXPECT_EQ("", GetFirstChildText(text.Root()->FirstChildElement("missing")));
    const Fragment emptyDiv("<div/>");
    EXPECT_EQ("", GetFirstChildText(emptyDiv.Root()));
}

// Nested elements of that name, depth deep.
std::string Nested(const std::string& name, int depth) {
    std::string nested;
    for (int i = 0; i < depth; ++i) nested += "<" + name + ">";
    for (int i = 0; i < depth; ++i) nested += "</" + name + ">";
    return nested;
}

TEST(ReadAtomFeed, SurvivesHostileDocuments) {
    // Nesting deeper than the parser takes is a document that does not parse.
    AtomFeedDocument deep;
    // With 100000 levels the parser stops with an error, so ReadFeed passes a null root and the
    // page is empty, although the outer feed and entry look normal.
    ReadFeed(deep, Feed("<entry><content><ClipMain>" + Nested("x", 100000) + "</ClipMain></content></entry>"));
    ExpectEmptyPage(deep);

    // Nesting that parses is printed into the content.
    AtomFeedDocument nested;
    // The feed, entry, content and ClipMain add four levels to the 90, so the tree is 94 elements
    // deep. The count has to stay below the parser's depth limit for this half of the test to mean
    // anything.
    ReadFeed(nested, Feed("<entry><content><ClipMain>" + Nested("x", 90) + "</ClipMain></content></entry>"));
    ASSERT_EQ(1u, nested.entries.size());
    ShotEntryInfo shot;
    ASSERT_TRUE(ReadShotEntry(shot, nested.entries[0]));
    // The innermost element has no children and is printed in its short form, so finding it shows
    // that printing reached the bottom of the nesting.
    EXPECT_NE(std::string::npos, shot.content.find("<x/>"));

    // Huge numbers and missing children everywhere.
    const std::string huge(5000, '9');
    AtomFeedDocument numbers;
    ReadFeed(numbers, Feed("<opensearch:totalResults>" + huge + "</opensearch:totalResults>"
                           "<updated>" + huge + "-01-01T00:00:00+00:00</updated>"
                           "<author/><link/><title/><id/><entry/><entry><updated>" + huge + "</updated>"
                           "<published>2024-05-01T" + huge + ":00:00+09:00</published>"
                           "<link/><icon/><author><name/></author><category/><content><ClipMain/></content></entry>"));
    EXPECT_EQ(0, numbers.totalResults);
    EXPECT_EQ(AtomDateTime{}, numbers.info.updated);
    // A link element without attributes still takes a place in the list, so code that walks the
    // links has to expect empty values.
    ASSERT_EQ(1u, numbers.info.links.size());
    EXPECT_EQ("", numbers.info.links[0].rel);
    ASSERT_EQ(2u, numbers.entries.size());
    // ReadAtomFeed gathers entry elements without judging them, so the empty one is counted above
    // and refused here. Callers have to check the flag for each entry.
    EXPECT_FALSE(ReadShotEntry(shot, numbers.entries[0]));
    ASSERT_TRUE(ReadShotEntry(shot, numbers.entries[1]));
    // Neither the overlong year nor the overlong hour makes the entry fail; both dates are simply
    // dropped as a whole.
    EXPECT_EQ(AtomDateTime{}, shot.updated);
    EXPECT_EQ(AtomDateTime{}, shot.published);

    // Many entries are only references into the document.
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "<entry><title>" + std::to_string(i) + "</title></entry>";
    AtomFeedDocument large;
    ReadFeed(large, Feed(many));
    ASSERT_EQ(20000u, large.entries.size());
    ClipFileInfo file;
    // Numbering starts at 0, so the last of 20000 entries has the title "19999". The pointer is
    // good because the document is still alive at this point.
    ASSERT_TRUE(ReadClipFileEntry(file, large.entries.back()));
    EXPECT_EQ("19999", file.title);
}

}  // namespace
