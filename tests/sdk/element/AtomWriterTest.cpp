/*
 * Builds member and event structs, has the writers turn them into XML documents, and compares the
 * printed text or reads it back with the readers. The writers and readers depend on each other's
 * rules: a note that would be split differently on reading is refused on writing. The sample
 * functions return a new struct each time, so a test can change its own without touching the
 * others. Some values are lost on the way by design, such as the organisation of a member and the
 * zone of an event date.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/element/AtomWriter.h"
#include "tests/sdk/element/AtomTestSupport.h"

namespace {

using namespace Corvane::SDK;
using atomtest::ParsedAtom;

// Expected at the start of each whole entry. It comes from the entry writers, not from
// PrintCompact, which prints a document without it in the last test.
constexpr const char* Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* EntryStart = "<entry xmlns=\"http://www.w3.org/2005/Atom\">";

UserEntryInfo SampleMember() {
    UserEntryInfo member;
    member.title = "ines.moreau";
    member.id = "urn:example:user:21";
    member.author.name = "harbour-team";
    member.updated = AtomDateTime{2024, 5, 1, 10, 20, 30, 540};
    UserVCardInfo& card = member.vcard;
    // Has characters that XML must escape, to show that the writer passes plain text and the
    // printer does the escaping.
    card.fn = "Ines & Co <HN>";
    card.familyName = "Moreau";
    card.givenName = "Ines";
    card.org = "Harbour News";  // never written
    // The empty role is dropped on writing, so the text is "FTP,LIVE-DESK" without a double comma.
    card.roles = {"FTP", "", "LIVE-DESK"};
    card.title = "Camera operator";
    card.notes = {{"team", "blue desk"}, {"formula", "a=b"}};
    card.tz = -330;
    card.lang = "fr";
    return member;
}

// Leaves most texts empty and the end date at zero, so that the printed event shows what is left
// out and what is not.
EventEntryInfo SampleEvent() {
    EventEntryInfo event;
    event.programId = "P-100";
    event.coverageName = "Harbour & ferries";
    event.startDate = AtomDateTime{2024, 5, 1, 10, 20, 30, 540};
    event.media = "proxy";
    event.data2 = "d2";
    return event;
}

std::string PrintedMember(const UserEntryInfo& member) {
    tinyxml2::XMLDocument document;
    // Not ASSERT_TRUE, which GoogleTest allows only in functions that return void; after a refusal
    // the test goes on with whatever the document holds.
    EXPECT_TRUE(WriteUserEntry(member, document));
    return PrintCompact(document);
}

// Comparing the whole text fixes the order of the elements and the absence of blanks between them
// as well as the values. The sample has no email, so that div is missing, and the notes are joined
// with ";" into one div.
TEST(WriteUserEntry, PrintsACompactMemberDocument) {
    EXPECT_EQ(std::string(Declaration) + EntryStart +
                  "<title>ines.moreau</title>"
                  "<id>urn:example:user:21</id>"
                  "<author><name>harbour-team</name></author>"
                  "<updated>2024-05-01T10:20:30+09:00</updated>"
                  "<content type=\"xhtml\"><div class=\"vcard\">"
                  "<div class=\"fn\">Ines &amp; Co &lt;HN&gt;</div>"
                  "<div class=\"n\"><div class=\"family-name\">Moreau</div><div class=\"given-name\">Ines</div></div>"
                  "<div class=\"role\">FTP,LIVE-DESK</div>"
                  "<div class=\"title\">Camera operator</div>"
                  "<div class=\"note\">team=blue desk;formula=a=b</div>"
                  "<div class=\"tz\">-05:30</div>"
                  "<div class=\"lang\">fr</div>"
                  "</div></content></entry>",
              PrintedMember(SampleMember()));
}

// An empty title, email or note of the card is left out, but author, n, role, tz and lang are
// written even when there is nothing to put in them. The empty n and author have no child and
// print as one tag, while role and lang hold an empty text and print as a pair of tags.
TEST(WriteUserEntry, WritesOptionalPartsOnlyWhenGiven) {
    UserEntryInfo member;
    member.title = "t";
    member.id = "veltrocreateuser";
    // The lowest date that is accepted, since a year, month or day of 0 is refused; the year is
    // padded to "0001".
    member.updated = AtomDateTime{1, 1, 1, 0, 0, 0, 0};
    member.vcard.fn = "F";
    // Roles that are all empty count like no roles: the div is still written, with no comma in it.
    member.vcard.roles = {"", ""};
    const std::string minimal = PrintedMember(member);
    EXPECT_NE(std::string::npos, minimal.find("<id>veltrocreateuser</id><author/><updated>0001-01-01T00:00:00+00:00"));
    EXPECT_NE(std::string::npos, minimal.find("<div class=\"fn\">F</div><div class=\"n\"/><div class=\"role\"></div>"
                                              "<div class=\"tz\">+00:00</div><div class=\"lang\"></div></div>"));

    member.author.uri = "https://cloud.example.test/rest/users/17";
    member.vcard.givenName = "G";
    member.vcard.roles = {"editor", "viewer"};
    member.vcard.email = "a@example.test";
    member.vcard.notes = {{"team", "blue"}, {"site", "north"}};
    const std::string printed = PrintedMember(member);
    EXPECT_NE(std::string::npos, printed.find("<author><uri>https://cloud.example.test/rest/users/17</uri></author>"));
    // Without a family name its div is left out, while the given name stays inside n.
    EXPECT_NE(std::string::npos, printed.find("<div class=\"n\"><div class=\"given-name\">G</div></div>"));
    EXPECT_NE(std::string::npos, printed.find("<div class=\"role\">editor,viewer</div>"));
    EXPECT_NE(std::string::npos, printed.find("<div class=\"email\">a@example.test</div><div class=\"note\">"));
    EXPECT_NE(std::string::npos, printed.find("<div class=\"note\">team=blue;site=north</div>"));
}

// Dates need a year of at least 1, a month from 1 to 12, a day from 1 to 31, an hour from 0 to 23,
// and minutes and seconds of at most 59. The note rules follow from how notes are read: the key
// "a=b" with the value "c" would be written "a=b=c" and come back as "a" with "b=c", a ";" would
// start a new note, and a blank key would be trimmed away and its note dropped.
TEST(WriteUserEntry, RefusesWhatTheServiceCannotTakeOrWouldReadBackCut) {
    const struct {
        const char* name;
        std::function<void(UserEntryInfo&)> change;
    } failures[] = {
        {"empty title", [](UserEntryInfo& m) { m.title.clear(); }},
        {"empty id", [](UserEntryInfo& m) { m.id.clear(); }},
        {"empty fn", [](UserEntryInfo& m) { m.vcard.fn.clear(); }},
        {"month 0", [](UserEntryInfo& m) { m.updated.month = 0; }},
        {"month 13", [](UserEntryInfo& m) { m.updated.month = 13; }},
        {"year 0", [](UserEntryInfo& m) { m.updated.year = 0; }},
        {"day 0", [](UserEntryInfo& m) { m.updated.day = 0; }},
        {"day 32", [](UserEntryInfo& m) { m.updated.day = 32; }},
        {"hour -1", [](UserEntryInfo& m) { m.updated.hour = -1; }},
        {"hour 24", [](UserEntryInfo& m) { m.updated.hour = 24; }},
        {"minute 60", [](UserEntryInfo& m) { m.updated.minute = 60; }},
        {"second 60", [](UserEntryInfo& m) { m.updated.second = 60; }},
        {"no date", [](UserEntryInfo& m) { m.updated = AtomDateTime{}; }},
        {"note key with =", [](UserEntryInfo& m) { m.vcard.notes.push_back({"a=b", "c"}); }},
        {"note key with ;", [](UserEntryInfo& m) { m.vcard.notes.push_back({"a;b", "c"}); }},
        {"note value with ;", [](UserEntryInfo& m) { m.vcard.notes.push_back({"a", "b;c"}); }},
        {"empty note key", [](UserEntryInfo& m) { m.vcard.notes.push_back({"", "c"}); }},
        {"blank note key", [](UserEntryInfo& m) { m.vcard.notes.push_back({" \t", "c"}); }},
    };
    for (const auto& failure : failures) {
        // A fresh sample for every row, so that the one change is the only possible cause of the
        // refusal.
        UserEntryInfo member = SampleMember();
        failure.change(member);
        tinyxml2::XMLDocument document;
        EXPECT_FALSE(WriteUserEntry(member, document)) << failure.name;
    }

    // The counterparts just inside the limits. A "=" may stand in a value because only the first
    // one separates: "k" with "==" is written "k===" and reads back the same. An empty author is
    // no error, as the element is then written without children.
    const struct {
        const char* name;
        std::function<void(UserEntryInfo&)> change;
    } accepted[] = {
        {"last moment of a year", [](UserEntryInfo& m) { m.updated = AtomDateTime{9999, 12, 31, 23, 59, 59, -720}; }},
        {"empty note value", [](UserEntryInfo& m) { m.vcard.notes.push_back({"k", ""}); }},
        {"= in a note value", [](UserEntryInfo& m) { m.vcard.notes.push_back({"k", "=="}); }},
        {"no author", [](UserEntryInfo& m) { m.author = AtomPersonInfo{}; }},
    };
    for (const auto& c : accepted) {
        UserEntryInfo member = SampleMember();
        c.change(member);
        tinyxml2::XMLDocument document;
        EXPECT_TRUE(WriteUserEntry(member, document)) << c.name;
    }
}

TEST(WriteUserEntry, WhatItWritesReadsBackTheSame) {
    UserEntryInfo written = SampleMember();
    // No empty role here, since the writer would drop it and the two lists would differ. The small
    // letters of "mcc" show that roles are not changed to another case.
    written.vcard.roles = {"FTP", "mcc", "LIVE-DESK"};
    written.vcard.notes = {{"team", "blue desk"}, {"formula", "a=b=c"}, {"url", "https://x.test/?a=1&b=2"}};
    written.vcard.tz = 540;
    written.author.uri = "https://cloud.example.test/rest/users/17";

    const ParsedAtom parsed(PrintedMember(written));
    UserEntryInfo read;
    ASSERT_TRUE(ReadUserEntry(read, parsed.Root()));
    EXPECT_EQ(written.title, read.title);
    EXPECT_EQ(written.id, read.id);
    EXPECT_EQ(written.author.name, read.author.name);
    EXPECT_EQ(written.author.uri, read.author.uri);
    EXPECT_EQ(written.updated, read.updated);
    EXPECT_EQ(written.vcard.fn, read.vcard.fn);
    EXPECT_EQ(written.vcard.familyName, read.vcard.familyName);
    EXPECT_EQ(written.vcard.givenName, read.vcard.givenName);
    EXPECT_EQ("", read.vcard.org);
    EXPECT_EQ(written.vcard.roles, read.vcard.roles);
    EXPECT_EQ(written.vcard.title, read.vcard.title);
    // Stops the test if the counts differ, because the loop uses the index of one list on both.
    ASSERT_EQ(written.vcard.notes.size(), read.vcard.notes.size());
    for (size_t i = 0; i < written.vcard.notes.size(); ++i) {
        EXPECT_EQ(written.vcard.notes[i].key, read.vcard.notes[i].key);
        EXPECT_EQ(written.vcard.notes[i].value, read.vcard.notes[i].value);
    }
    EXPECT_EQ(540, read.vcard.tz);
    EXPECT_EQ(written.vcard.lang, read.vcard.lang);
}

// At -30 the hour is 0, so the sign has to come from the whole offset and not from the hour. 765
// is 12 * 60 + 45.
TEST(WriteUserEntry, TimeZonesAreWrittenAsSignHoursMinutes) {
    const struct {
        int32_t minutes;
        const char* text;
    } cases[] = {{-330, "-05:30"}, {0, "+00:00"}, {540, "+09:00"}, {-30, "-00:30"}, {765, "+12:45"}};
    for (const auto& c : cases) {
        UserEntryInfo member = SampleMember();
        member.vcard.tz = c.minutes;
        EXPECT_NE(std::string::npos, PrintedMember(member).find(std::string("<div class=\"tz\">") + c.text + "</div>"))
            << c.minutes;
        UserEntryInfo read;
        ASSERT_TRUE(ReadUserEntry(read, ParsedAtom(PrintedMember(member)).Root()));
        EXPECT_EQ(c.minutes, read.vcard.tz);
    }
}

// Empty texts are left out, here data1 among others, but a date is written even if it was not set:
// the end date appears as zeros. A member with such a date is refused instead.
TEST(WriteEventEntry, PrintsACompactEventDocument) {
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(WriteEventEntry(SampleEvent(), document));
    EXPECT_EQ(std::string(Declaration) + EntryStart +
                  "<program_id>P-100</program_id>"
                  "<coverage_name>Harbour &amp; ferries</coverage_name>"
                  "<start_date>2024-05-01 10:20:30+09:00</start_date>"
                  "<end_date>0000-00-00 00:00:00</end_date>"
                  "<media>proxy</media>"
                  "<data2>d2</data2>"
                  "</entry>",
              PrintCompact(document));
}

// The texts are numbered by their place in the output, with the two dates in places 9 and 10, so a
// field written under a wrong name or in a wrong place shows in the list.
TEST(WriteEventEntry, WritesEveryFieldInOrderAndEmptiesTheDocumentFirst) {
    EventEntryInfo event;
    event.programId = "1";
    event.programName = "2";
    event.targetItemProgramId = "3";
    event.targetItemProgramName = "4";
    event.coverageId = "5";
    event.coverageName = "6";
    event.targetItemCoverageId = "7";
    event.targetItemCoverageName = "8";
    event.startDate = AtomDateTime{2024, 5, 1, 8, 0, 0, 0};
    event.endDate = AtomDateTime{2024, 5, 1, 9, 0, 0, -60};
    event.media = "11";
    event.data1 = "12";
    event.data2 = "13";

    tinyxml2::XMLDocument document;
    // Puts a member into the document first; if the event writer only added its entry, the
    // document would end up with two roots.
    ASSERT_TRUE(WriteUserEntry(SampleMember(), document));
    ASSERT_TRUE(WriteEventEntry(event, document));
    const tinyxml2::XMLElement* entry = document.FirstChildElement();
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(nullptr, entry->NextSiblingElement());
    std::vector<std::string> written;
    for (const tinyxml2::XMLElement* field = entry->FirstChildElement(); field != nullptr;
         field = field->NextSiblingElement()) {
        // GetText() is null for an element without text, which cannot be added to a string; this
        // works because the event above sets every field.
        written.push_back(std::string(field->Name()) + "=" + field->GetText());
    }
    EXPECT_EQ((std::vector<std::string>{"program_id=1", "program_name=2", "target_item_program_id=3",
                                        "target_item_program_name=4", "coverage_id=5", "coverage_name=6",
                                        "target_item_coverage_id=7", "target_item_coverage_name=8",
                                        "start_date=2024-05-01 08:00:00", "end_date=2024-05-01 09:00:00-01:00",
                                        "media=11", "data1=12", "data2=13"}),
              written);

    // The request has no "Events" block; the answer does. Moved into one, it reads back.
    tinyxml2::XMLDocument answer;
    // Parses the printed text into a second document, so the fields below have gone through real
    // XML.
    ASSERT_EQ(tinyxml2::XML_SUCCESS, answer.Parse(PrintCompact(document).c_str()));
    tinyxml2::XMLElement* root = answer.FirstChildElement("entry");
    // tinyxml2 links nodes only within the document that created them, so the new block has to
    // come from the same one as the fields.
    tinyxml2::XMLElement* events = answer.NewElement("Events");
    while (tinyxml2::XMLElement* field = root->FirstChildElement()) events->InsertEndChild(field);
    // InsertEndChild takes a field out of the root as it moves it, which is what ends the loop.
    // The block goes in only afterwards; as a child of the root it would become the first child
    // itself and be moved into itself.
    root->InsertEndChild(events);
    EventEntryInfo read;
    ASSERT_TRUE(ReadEventEntry(read, root));
    EXPECT_EQ("1", read.programId);
    EXPECT_EQ("8", read.targetItemCoverageName);
    EXPECT_EQ(event.startDate, read.startDate);
    EXPECT_EQ((AtomDateTime{2024, 5, 1, 9, 0, 0, 0}), read.endDate);  // event dates are read without zone
    EXPECT_EQ("13", read.data2);
}

TEST(AtomWriters, RefuseAMissingElement) {
    AtomPersonInfo person{"n", "u"};
    EXPECT_FALSE(WriteAtomAuthor(person, nullptr));
    UserVCardInfo card;
    // Gives the card a name, so that the missing parent is the only thing left to refuse.
    card.fn = "F";
    EXPECT_FALSE(WriteUserVCard(card, nullptr));

    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* parent = document.NewElement("entry");
    document.InsertEndChild(parent);
    // The author is added as a child of the given parent, with the name before the uri.
    EXPECT_TRUE(WriteAtomAuthor(person, parent));
    EXPECT_EQ("<entry><author><name>n</name><uri>u</uri></author></entry>", PrintCompact(document));
}

}  // namespace
