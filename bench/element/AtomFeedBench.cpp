// How much reading a shot-feed page into elements costs on top of parsing it.
//
// One page of 100 shot entries, each with a full clip main element in its
// content, is read the way the web service reads it: parse, ReadAtomFeed,
// ReadShotEntry per entry, and a copy of each record into a new item of a
// ShotEntryElementList (whose content element takes the clip text and reads
// its clip tree from the parsed clip main element). The baseline is
// tinyxml2's bare parse of the same text. The program prints both times,
// their ratio, and the live-object count after all repetitions, which must be
// back where it started.

#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "sdk/element/AtomEntryElements.h"
#include "sdk/element/AtomReader.h"

namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

// Doubles as the success value: BareParse and ReadIntoElements return it for a good page, and
// MicrosecondsPerPage takes any other number as a failure. The opensearch numbers in FeedPage are
// plain text and do not follow this constant.
constexpr int EntriesPerPage = 100;
// Calls of one reader within one round; with 3 rounds each reader goes through the page 3000
// times.
constexpr int Repetitions = 1000;
constexpr int Rounds = 3;  // the best round counts: the least disturbed by the rest of the machine

// Set by ReadIntoElements on each complete call and printed by main, so the printed value comes
// from the last call. It counts live objects of the whole process, not only those of the page.
int32_t liveWithPage = 0;  // live objects while one page's elements exist

// Only the clip name and the tail of the first GlobalClipID depend on number; the rest is the same
// for each entry. Adding 1000 keeps the serial at four digits, so number 7 gives C1007 and the
// clips of a page all have the same length.
std::string ClipMain(int number) {
    const std::string serial = std::to_string(1000 + number);
    return R"(<ClipMain xmlns="urn:schemas-Ostrevan:Zedra:ClipMetadata:v3.1">
        <ClipContent>
          <ClipName>C)" + serial + R"(</ClipName>
          <GlobalClipID>060A2B340101010501010D4313000000AB12CD34EF56)" + serial + R"(</GlobalClipID>
          <Duration timecode="10:00:00:00">1798</Duration>
          <EditUnit>1001/30000</EditUnit>
          <Format>OST-HD</Format>
          <Relation>
            <OffsetInShot>3600</OffsetInShot>
            <GlobalShotID>SHOT-7F3A</GlobalShotID>
            <Connection>
              <Top>
                <ZedraSerialNo>SN-0001</ZedraSerialNo>
                <ClipName>C0040</ClipName>
                <GlobalClipID>TOP-ID</GlobalClipID>
              </Top>
              <Previous>
                <ZedraSerialNo>SN-0001</ZedraSerialNo>
                <ClipName>C0041</ClipName>
                <GlobalClipID>PREV-ID</GlobalClipID>
              </Previous>
            </Connection>
          </Relation>
          <EssenceList>
            <Video>
              <VideoFormat>MXF</VideoFormat>
              <Codec Class="High" BitRate="50">XAVC</Codec>
              <ActivePixel>1920</ActivePixel>
              <ActiveLine>1080</ActiveLine>
              <FrameRate DropFrameFlag="true">29.97</FrameRate>
              <TimecodeType>LTC</TimecodeType>
              <StartTimecode>10:00:00:00</StartTimecode>
              <AspectRatio>16:9</AspectRatio>
            </Video>
            <Audio>
              <AudioFormat>LPCM</AudioFormat>
              <Channel>1</Channel>
              <SamplingRate>48000</SamplingRate>
              <BitsPerSample>24</BitsPerSample>
            </Audio>
            <Audio>
              <AudioFormat>LPCM</AudioFormat>
              <Channel>2</Channel>
              <SamplingRate>48000</SamplingRate>
              <BitsPerSample>24</BitsPerSample>
            </Audio>
          </EssenceList>
          <ClipMetadata>
            <UserClipName>Harbour at dawn</UserClipName>
            <Access>
              <Creator>Ines</Creator>
              <CreationDate>2024-05-01T10:20:30+09:00</CreationDate>
            </Access>
            <Device>
              <Manufacturer>Ostrevan</Manufacturer>
              <SerialNo.>SN-0001</SerialNo.>
              <ModelName>ZX-100</ModelName>
            </Device>
            <Shoot>
              <Shooter>Ines</Shooter>
              <Location>
                <Altitude>12</Altitude>
                <Longitude>E139.767</Longitude>
                <Latitude>N35.681</Latitude>
                <PlaceName>pier</PlaceName>
              </Location>
            </Shoot>
            <Scenario>
              <ProgramName>Morning news</ProgramName>
              <SceneNo.>12</SceneNo.>
              <TakeNo.>3</TakeNo.>
            </Scenario>
            <MemoList>
              <Memo>
                <Offset>0</Offset>
                <Text>first light</Text>
              </Memo>
            </MemoList>
            <Proxy>
              <ProxyFormat>MP4</ProxyFormat>
              <ProxyElementList>
                <ProxyVideo>
                  <ProxyVideoCodec>AVC</ProxyVideoCodec>
                  <ProxyVideoBitRate>3000</ProxyVideoBitRate>
                  <ProxyResolution>1280x720</ProxyResolution>
                </ProxyVideo>
                <ProxyAudio>
                  <ProxyAudioCodec>AAC</ProxyAudioCodec>
                  <ProxyAudioBitRate>128</ProxyAudioBitRate>
                </ProxyAudio>
              </ProxyElementList>
            </Proxy>
          </ClipMetadata>
        </ClipContent>
      </ClipMain>)";
}

// Builds the text once for all runs. The rel="next" link in the feed header matters:
// ReadIntoElements treats a page without one as a failed read.
std::string FeedPage() {
    std::string page = R"(<?xml version="1.0" encoding="UTF-8"?>
<feed xmlns="http://www.w3.org/2005/Atom" xmlns:opensearch="urn:example:opensearch">
  <title>Shots of harbour-team</title>
  <link rel="self" href="https://cloud.example.test/rest/shots/atom?page=1"/>
  <link rel="next" href="https://cloud.example.test/rest/shots/atom?page=2"/>
  <author><name>harbour-team</name><uri>https://cloud.example.test/rest/users/17</uri></author>
  <updated>2024-05-01T10:20:30+09:00</updated>
  <id>urn:example:shots:17</id>
  <opensearch:totalResults>1000</opensearch:totalResults>
  <opensearch:startIndex>1</opensearch:startIndex>
  <opensearch:itemsPerPage>100</opensearch:itemsPerPage>
)";
    // Shot numbers start at 2000 and clip serials at 1000, so the first entry is shot 2000 with
    // clip C1000 and the last is shot 2099 with clip C1099.
    for (int i = 0; i < EntriesPerPage; ++i) {
        const std::string shot = std::to_string(2000 + i);
        page += R"(  <entry>
    <title>)" + shot + R"(</title>
    <link rel="alternate" type="application/atom+xml"
          href="https://cloud.example.test/rest/shots/)" + shot + R"("/>
    <icon rel="icon" src="icon.jpg" type="image/jpeg"
          href="https://cloud.example.test/rest/shots/)" + shot + R"(/icon"/>
    <id>urn:example:shot:)" + shot + R"(</id>
    <updated>2024-05-01T10:20:30+09:00</updated>
    <published>2024-05-01T10:00:00+09:00</published>
    <author><name>Ines</name><uri>https://cloud.example.test/rest/users/21</uri></author>
    <category scheme="urn:example:shot-state" term="uploaded" options="proxy"/>
    <content type="application/xml">
      )" + ClipMain(i) + R"(
    </content>
  </entry>
)";
    }
    return page + "</feed>\n";
}

// Serves both the link and the icon of an entry. The first failing setter ends the copy and its
// code is returned, leaving the earlier fields set.
HRESULT CopyLink(const AtomLinkInfo& from, IEntryLinkElement& to) {
    HRESULT result = to.SetRel(from.rel.c_str());
    if (SUCCEEDED(result)) result = to.SetHref(from.href.c_str());
    if (SUCCEEDED(result)) result = to.SetSrc(from.src.c_str());
    if (SUCCEEDED(result)) result = to.SetType(from.type.c_str());
    return result;
}

// Field by field, in the order of the record, as the web service copies it.
HRESULT CopyShot(const ShotEntryInfo& from, IShotEntryElement& to) {
    // From here on each step runs only while result is a success. That guards the pointers as
    // well: link, icon, author, category and content are dereferenced only after the call that
    // fills them has succeeded. On a failure the item stays partly filled and the caller gives up
    // the whole page.
    HRESULT result = to.SetTitle(from.title.c_str());
    ComPtr<IEntryLinkElement> link;
    if (SUCCEEDED(result)) result = to.CreateLink(link.Put());
    if (SUCCEEDED(result)) result = CopyLink(from.link, *link);
    ComPtr<IEntryLinkElement> icon;
    if (SUCCEEDED(result)) result = to.CreateIcon(icon.Put());
    if (SUCCEEDED(result)) result = CopyLink(from.icon, *icon);
    if (SUCCEEDED(result)) result = to.SetId(from.id.c_str());
    if (SUCCEEDED(result)) result = to.SetUpdated(&from.updated);
    if (SUCCEEDED(result)) result = to.SetPublished(&from.published);
    ComPtr<IUserElement> author;
    if (SUCCEEDED(result)) result = to.CreateAuthor(author.Put());
    if (SUCCEEDED(result)) result = author->SetName(from.author.name.c_str());
    if (SUCCEEDED(result)) result = author->SetUri(from.author.uri.c_str());
    ComPtr<IEntryCategoryElement> category;
    if (SUCCEEDED(result)) result = to.CreateCategory(category.Put());
    if (SUCCEEDED(result)) result = category->SetScheme(from.category.scheme.c_str());
    if (SUCCEEDED(result)) result = category->SetTerm(from.category.term.c_str());
    if (SUCCEEDED(result)) result = category->SetOptions(from.category.options.c_str());
    ComPtr<IClipContentElement> content;
    if (SUCCEEDED(result)) result = to.CreateContent(content.Put());
    // Passes the clip both as text and as the element already parsed, so the clip tree needs no
    // second parse of the text. The parsed document must therefore still exist during this call.
    if (SUCCEEDED(result)) result = SetParsedClipContent(*content, from.content.c_str(), from.clipMain);
    return result;
}

// The shots of one page; the count of shot elements made with a clip tree.
int ReadIntoElements(const std::string& page) {
    // Declared before the list and the record, so it is destroyed after them, and the parsed
    // elements stay valid through the whole copy.
    AtomFeedDocument document;
    if (document.Parse(page.c_str(), page.size()) != tinyxml2::XML_SUCCESS) return -1;
    // The first child element is the feed itself, as tinyxml2 does not count the XML declaration
    // before it as an element.
    ReadAtomFeed(document, document.FirstChildElement());
    ComPtr<ShotEntryElementList> shots = quenna::MakeObject<ShotEntryElementList>(nullptr);
    // One record serves all entries in turn; its fields are copied into a list item before the
    // next entry is read into it.
    ShotEntryInfo record;
    for (const tinyxml2::XMLElement* entry : document.entries) {
        // A skipped entry is not an error at this point, but it still fails the run: with 99 items
        // in the list withClip can reach 99 at most, which is not EntriesPerPage.
        if (!ReadShotEntry(record, entry)) continue;
        ComPtr<IShotEntryElement> shot;
        // The list keeps the new item after shot lets go of its reference at the end of the pass;
        // the counting loop below finds it there.
        if (FAILED(shots->AddNewAs(-1, IShotEntryElement::Iid, shot.PutVoid()))) return -1;
        if (FAILED(CopyShot(record, *shot))) return -1;
    }
    // This second pass over the list is inside the measured time, as is the destruction of the
    // document and the elements when the function returns.
    int withClip = 0;
    for (int32_t i = 0; i < shots->GetCount(); ++i) {
        // A raw pointer, so the reference gained from QueryInterfaceAs has to be given back by the
        // Release at the end of the pass. Without it the items would outlive the list and main
        // would see a higher live count.
        IShotEntryElement* shot = nullptr;
        if (FAILED(quenna::QueryInterfaceAs(shots->GetItem(i), &shot))) return -1;
        // The content element can be used without a null check because an item gets this far only
        // if CopyShot succeeded, which includes CreateContent.
        if (shot->GetContent()->GetClip() != nullptr) ++withClip;
        shot->Release();
    }
    // Has to be read here, while the list and its elements still exist; after the return they are
    // gone.
    liveWithPage = quenna::LiveObjectCount();
    // The page text has a next link, so an empty one means the feed header was not read, and the
    // call fails even if all clips were found.
    return GetNextLinkHref(document.info).empty() ? -1 : withClip;
}

// Counts no entries: it returns EntriesPerPage merely to say that the parse succeeded, so that the
// same check fits both readers. A new document per call puts its construction and destruction into
// the baseline too.
int BareParse(const std::string& page) {
    tinyxml2::XMLDocument document;
    return document.Parse(page.c_str(), page.size()) == tinyxml2::XML_SUCCESS ? EntriesPerPage : -1;
}

// Repetitions calls of read, in microseconds per call; negative when a page
// did not read as expected.
template <class Read>
double MicrosecondsPerPage(const std::string& page, Read read) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Repetitions; ++i) {
        // Checked on each call, so a reader that fails early cannot pass for a fast one. The
        // steady clock never runs backwards, which leaves negative values free to mean failure.
        if (read(page) != EntriesPerPage) return -1;
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    // For example, 250000 microseconds for 1000 calls give 250 per page.
    return elapsed.count() / Repetitions;
}

}  // namespace

// Exits with 0 only if the pages read as expected and the live-object count is back at its start;
// otherwise with 1, so a script can notice either failure.
int main() {
    const std::string page = FeedPage();
    // Taken before the first read, so an object made during the rounds and still alive at the end
    // shows up as a difference.
    const int32_t liveBefore = quenna::LiveObjectCount();
    // The two alternate, so that both meet the allocator and the machine in
    // the same state; the best round of each counts.
    double bare = 0;
    double elements = 0;
    for (int round = 0; round < Rounds; ++round) {
        const double bareRound = MicrosecondsPerPage(page, BareParse);
        const double elementsRound = MicrosecondsPerPage(page, ReadIntoElements);
        // Must come before the minimum is taken, or a failed round's -1 would win as the best
        // time.
        if (bareRound < 0 || elementsRound < 0) {
            std::fprintf(stderr, "the page did not read as expected\n");
            return 1;
        }
        // The first round is taken as it is, since the initial 0 would otherwise beat any real
        // time. Rounds of 210, 200 and 205 leave 200.
        bare = round == 0 ? bareRound : std::min(bare, bareRound);
        elements = round == 0 ? elementsRound : std::min(elements, elementsRound);
    }
    const int32_t liveAfter = quenna::LiveObjectCount();

    std::printf("page: %d shot entries, %zu bytes\n", EntriesPerPage, page.size());
    std::printf("tinyxml2 parse alone:   %10.1f us per page\n", bare);
    std::printf("read into elements:     %10.1f us per page\n", elements);
    // The elements time contains a parse of its own, so 1.00 would mean no extra cost, and 500 us
    // against 200 us gives 2.50: one and a half parses on top. The two best times may come from
    // different rounds.
    std::printf("ratio:                  %10.2f\n", elements / bare);
    std::printf("live objects while a page is held: %d\n", liveWithPage);
    std::printf("live objects after %d x %d repetitions: %d (before: %d)\n", Rounds, Repetitions, liveAfter,
                liveBefore);
    return liveAfter == liveBefore ? 0 : 1;
}
