// The conversion of the service's shot entries into shot and metadata
// records: the tables that read the clip documents' texts, both forms of a
// clip description, and entries without one.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyRecords.h"
#include "model/Service/EntryNames.h"
#include "model/Service/ServiceEntryConversion.h"
#include "sdk/element/AtomEntryElements.h"

namespace {

using namespace Corvane::Model::Service;
using Corvane::Model::Repository::IProxyMetadata;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::ProxyMetadata;
using Corvane::Model::Repository::ProxyShotData;
using Corvane::Model::Repository::ShotStatus;
using Corvane::SDK::IClipContentElement;
using Corvane::SDK::IShotEntryElement;
using quenna::ComPtr;

// What a test case puts into a clip document; empty parts are left out.
struct ClipParts {
    // Each part is pasted into the document as it stands, so it has to be well-formed XML with its
    // own escaping. The test cases fill this struct by position, so the order of the fields
    // matters.
    std::string proxyVideo;  // the children of ProxyVideo; with proxyAudio, the proxy form
    std::string proxyAudio;  // whole ProxyAudio elements
    std::string video;       // the children of Video (essence form)
    std::string audio;       // whole Audio elements
    std::string metadata;    // more children of ClipMetadata
};

// Builds one whole clip document by joining fixed text with the parts. The essence list and its
// Video element are written in both forms; the proxy block, when there is one, comes last inside
// ClipMetadata, and its presence is what separates the two forms.
std::string ClipDocument(const ClipParts& parts) {
    std::string proxy;
    // Either part alone is enough for a proxy block, and ProxyVideo is then written even with
    // nothing in it. The import case with only proxy audio depends on that empty element.
    if (!parts.proxyVideo.empty() || !parts.proxyAudio.empty()) {
        proxy = "<Proxy><ProxyFormat>MP4</ProxyFormat><ProxyElementList><ProxyVideo>" + parts.proxyVideo +
                "</ProxyVideo>" + parts.proxyAudio + "</ProxyElementList></Proxy>";
    }
    // Later tests expect these fixed values back: duration 300, edit unit 1001/30000, format XAVC,
    // shot S-1. The clip's own id G-OWN differs from G-TOP in its relation, so that an assertion
    // can tell which of the two was taken.
    return "<ClipMain xmlns=\"urn:schemas-Ostrevan:Zedra:ClipMetadata:v3.1\"><ClipContent>"
           "<ClipName>C0007</ClipName><GlobalClipID>G-OWN</GlobalClipID>"
           "<Duration timecode=\"00:00:10:00\">300</Duration><EditUnit>1001/30000</EditUnit><Format>XAVC</Format>"
           "<Relation><OffsetInShot>0</OffsetInShot><GlobalShotID>S-1</GlobalShotID>"
           "<Connection><Top><GlobalClipID>G-TOP</GlobalClipID></Top></Connection></Relation>"
           "<EssenceList><Video>" +
           parts.video + "</Video>" + parts.audio +
           "</EssenceList><ClipMetadata><Access><CreationDate>2024-05-01T10:20:30+09:00</CreationDate></Access>" +
           parts.metadata + proxy + "</ClipMetadata></ClipContent></ClipMain>";
}

// A shot entry "12" with that clip document (none when empty), published or not.
ComPtr<IShotEntryElement> Entry(const std::string& document, bool published = true) {
    // The list serves only to create the entry. It is released on return, while the returned
    // pointer holds a reference of its own to the entry.
    ComPtr<Corvane::SDK::ShotEntryElementList> list = quenna::MakeObject<Corvane::SDK::ShotEntryElementList>(nullptr);
    ComPtr<IShotEntryElement> entry;
    // The ASSERT macros can be used only in functions that return void, so this helper checks with
    // EXPECT.
    EXPECT_EQ(S_OK, list->AddNewAs(-1, IShotEntryElement::Iid, entry.PutVoid()));
    entry->SetTitle("12");
    ComPtr<Corvane::SDK::IEntryCategoryElement> category;
    entry->CreateCategory(category.Put());
    category->SetTerm("news");
    if (published) {
        const Corvane::SDK::AtomDateTime date{2024, 5, 2, 1, 2, 3, 540};
        entry->SetPublished(&date);
    }
    if (!document.empty()) {
        ComPtr<IClipContentElement> content;
        EXPECT_EQ(S_OK, entry->CreateContent(content.Put()));
        // A document that does not parse is printed with the failure, which shows at once which
        // case's parts broke it.
        EXPECT_EQ(S_OK, content->SetContent(document.c_str())) << document;
    }
    return entry;
}

// Fills a new record, so a value the conversion does not set keeps the record's default. The
// server URL ends in a slash here, so tests that check the name also cover the dropping of that
// slash.
ComPtr<IProxyShotData> ShotFrom(IShotEntryElement& entry) {
    ComPtr<IProxyShotData> shot = quenna::MakeObject<ProxyShotData>();
    FillShotRecord(*shot, "https://cloud.test/api/", entry);
    return shot;
}

// The 77 stands for the shot's id in the repository. It is passed in and not read from the entry,
// and the test without a clip expects it back.
ComPtr<IProxyMetadata> MetadataFrom(IShotEntryElement& entry) {
    ComPtr<IProxyMetadata> metadata = quenna::MakeObject<ProxyMetadata>();
    FillMetadataRecord(*metadata, 77, entry);
    return metadata;
}

// Joins both sides into one text such as "640x360", so that a table case states and compares the
// size as a single value.
std::string Size(IProxyShotData& shot) {
    return std::to_string(shot.GetWidth()) + "x" + std::to_string(shot.GetHeight());
}

// Gives value, scale, drop flag and frames per frame in one text, such as "60000/1001 drop 1 per
// 2". A rate that was not recognised shows as "0/0", apart from the frames per frame, which are
// read separately.
std::string Rate(IProxyShotData& shot) {
    return std::to_string(shot.GetFrameRateVal()) + "/" + std::to_string(shot.GetFrameRateScale()) + " drop " +
           std::to_string(shot.GetDropFrameFlag()) + " per " + std::to_string(shot.GetFrameRatePerFrame());
}

// One complete element, so a test can repeat it to raise the channel count of the proxy form.
const char* const ProxyAudio =
    "<ProxyAudio><ProxyAudioCodec>AAC</ProxyAudioCodec><ProxyAudioBitRate>128</ProxyAudioBitRate>"
    "<ProxySamplingRate>48000</ProxySamplingRate></ProxyAudio>";

TEST(ShotNames, OneTrailingSlashOfTheServerUrlIsDropped) {
    EXPECT_EQ("a/b/Shots/12", MakeShotName("a/b/", "12"));
    EXPECT_EQ("a/b/Shots/12", MakeShotName("a/b", "12"));
    // Only the last slash goes: "a/b//" becomes "a/b/", and the separator before "Shots" then
    // follows the slash that is left.
    EXPECT_EQ("a/b//Shots/12", MakeShotName("a/b//", "12"));
    EXPECT_EQ("a/b/Clips/7", MakeClipName("a/b/", "7"));
    // The way back: the number is recovered from the end of a name that MakeShotName built.
    EXPECT_EQ("12", ShotNumberTextFromName(MakeShotName("a/b/", "12")));
}

// A proxy frame rate has the form rate/frames, and its two halves are handled apart. In "59.94/2"
// the table turns 59.94 into 60000/1001 with the drop flag set, and the 2 becomes the frames per
// frame.
TEST(ShotConversion, TheProxyFormReadsFrameRateAndResolutionThroughTheirTables) {
    struct ProxyCase {
        const char* name;
        const char* frameRate;
        const char* resolution;
        std::string rate;
        std::string size;
    };
    // The misses matter as much as the hits: 24 is not in the rate table, so value and scale stay
    // 0 while the 1 behind the slash is still stored; "25" has no slash, so frames per frame stay
    // 0; "HD" gives no size, which leaves 0x0.
    const ProxyCase cases[] = {
        {"a known rate with frames per frame", "59.94/2", "640x360", "60000/1001 drop 1 per 2", "640x360"},
        {"an unknown rate sets frames per frame only", "24/1", "SIF_PAL", "0/0 drop 0 per 1", "352x288"},
        {"a rate alone", "25", "QVGA", "25/1 drop 0 per 0", "320x240"},
        {"a resolution that is no size", "29.97/1", "HD", "30000/1001 drop 1 per 1", "0x0"},
    };
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string video = std::string("<ProxyVideoCodec>AVC</ProxyVideoCodec><ProxyVideoBitRate>1500") +
                                  "</ProxyVideoBitRate><ProxyFrameRate>" + c.frameRate + "</ProxyFrameRate>" +
                                  "<ProxyResolution>" + c.resolution + "</ProxyResolution>" +
                                  "<AspectRatio>16:9</AspectRatio><OnScreenTimecode>ON</OnScreenTimecode>";
        // The audio element is given twice to get the two channels expected below. The std::string
        // is needed because two C strings cannot be joined with a plus.
        const ComPtr<IShotEntryElement> entry = Entry(ClipDocument({video, std::string(ProxyAudio) + ProxyAudio, "", "", ""}));
        const ComPtr<IProxyShotData> shot = ShotFrom(*entry);
        EXPECT_EQ(c.rate, Rate(*shot));
        EXPECT_EQ(c.size, Size(*shot));
        EXPECT_STREQ("MP4", shot->GetFormat());
        EXPECT_STREQ("AVC", shot->GetVideoCodec());
        // A proxy's bit rate is stored as written, 1500 for 1500, unlike the essence form, where
        // the figure is multiplied by a million.
        EXPECT_EQ(1500, shot->GetVideoBitrate());
        EXPECT_TRUE(shot->GetOnScreenTimecode());
        EXPECT_STREQ("AAC", shot->GetAudioCodec());
        EXPECT_EQ(128, shot->GetAudioBitrate());
        EXPECT_EQ(48000, shot->GetSamplingRate());
        EXPECT_EQ(2, shot->GetChannels()) << "one channel per proxy audio";
        // What both forms share.
        EXPECT_STREQ("https://cloud.test/api/Shots/12", shot->GetName());
        EXPECT_STREQ("news", shot->GetCategory());
        EXPECT_TRUE(shot->GetPublished());
        EXPECT_EQ(2024, shot->GetCreateDateAndTime().year);
        EXPECT_EQ(300, shot->GetDuration());
        EXPECT_EQ(1001, shot->GetEditUnitVal());
        EXPECT_EQ(30000, shot->GetEditUnitScale());
        EXPECT_STREQ("G-TOP", shot->GetGlobalClipID()) << "the chain's top names the shot";
        EXPECT_STREQ("S-1", shot->GetGlobalShotID());
    }
}

// With no proxy block the same record fields come from the essence list, and the format comes from
// the clip itself: XAVC here, where the proxy form gives MP4.
TEST(ShotConversion, TheEssenceFormReadsVideoAndAudioOfTheClip) {
    struct EssenceCase {
        const char* name;
        std::string video;
        std::string rate;
        std::string size;
        // Expected to be 1 for a rate ending in "i", and 0 for one ending in "p" or when there is
        // no rate.
        int32_t scanningMethod;  // of the metadata record
    };
    const std::string codec = "<Codec Class=\"High\" BitRate=\"50\">AVC</Codec>";
    // The line count looks up the size, so 720 alone gives 1280x720, and a pixel count above zero
    // sets the width, as 1440 does. The drop flag follows TimecodeType and not the rate: 59.94i
    // with NonDrop gives 0, and 25p with Drop gives 1.
    const EssenceCase cases[] = {
        {"interlaced, a wider active pixel count",
         codec + "<ActivePixel>1440</ActivePixel><ActiveLine>1080</ActiveLine><FrameRate>59.94i</FrameRate>"
                 "<TimecodeType>NonDrop</TimecodeType>",
         "60000/1001 drop 0 per 1", "1440x1080", 1},
        {"progressive, a line count not in the table",
         codec + "<ActivePixel>0</ActivePixel><ActiveLine>1088</ActiveLine><FrameRate>25p</FrameRate>"
                 "<TimecodeType>Drop</TimecodeType>",
         "25/1 drop 1 per 1", "0x0", 0},
        {"no frame rate", codec + "<ActiveLine>720</ActiveLine>", "0/0 drop 0 per 0", "1280x720", 0},
    };
    // The fraction in 1.5 shows the order of the steps: cutting before the multiplication would
    // give 1000000 and not 1500000. Channel says 4 in a single element, so here the count is read
    // and not counted.
    const std::string audio =
        "<Audio><Codec BitRate=\"1.5\">LPCM</Codec><Channel>4</Channel>"
        "<SamplingRate>48000</SamplingRate><BitsPerSample>24</BitsPerSample></Audio>";
    for (const EssenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ComPtr<IShotEntryElement> entry = Entry(ClipDocument({"", "", c.video, audio, ""}));
        const ComPtr<IProxyShotData> shot = ShotFrom(*entry);
        EXPECT_EQ(c.rate, Rate(*shot));
        EXPECT_EQ(c.size, Size(*shot));
        EXPECT_STREQ("XAVC", shot->GetFormat());
        EXPECT_STREQ("AVC", shot->GetVideoCodec());
        EXPECT_EQ(50000000, shot->GetVideoBitrate());
        EXPECT_STREQ("LPCM", shot->GetAudioCodec());
        EXPECT_EQ(1500000, shot->GetAudioBitrate()) << "megabits times a million, then cut";
        EXPECT_EQ(48000, shot->GetSamplingRate());
        EXPECT_EQ(4, shot->GetChannels());
        EXPECT_EQ(c.scanningMethod, MetadataFrom(*entry)->GetVideoScanningMethod());
    }
}

// The expected 2147000064 is what 2147000000 becomes in single precision, where neighbouring
// values are 128 apart at that size; a calculation in double would give 2147000000 and fail the
// case. 2148 million is above 2147483647 and -3000 million below -2147483648, so both are held at
// the limits.
TEST(ShotConversion, ABitRateIsCutAfterItBecameBitsPerSecondAndHeldInsideTheColumn) {
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    // The service's megabits; past the column's range the figure is held at its end, and a
    // figure that is not finite is none.
    const std::pair<const char*, int32_t> cases[] = {
        {"1.5", 1500000}, {"0.128", 128000}, {"2", 2000000}, {"2147", 2147000064},
        {"2148", kMost},  {"1e30", kMost},   {"-3000", kLeast}, {"inf", 0},
        {"-inf", 0},      {"nan", 0},
    };
    for (const auto& [text, bits] : cases) {
        SCOPED_TRACE(text);
        // The same text goes into the audio and the video codec, so both readers are held to one
        // rule.
        const std::string audio = std::string("<Audio><Codec BitRate=\"") + text +
                                  "\">LPCM</Codec><Channel>2</Channel><SamplingRate>48000</SamplingRate></Audio>";
        const std::string video = std::string("<Codec BitRate=\"") + text + "\">AVC</Codec>";
        const ComPtr<IShotEntryElement> entry = Entry(ClipDocument({"", "", video, audio, ""}));
        const ComPtr<IProxyShotData> shot = ShotFrom(*entry);
        EXPECT_EQ(bits, shot->GetAudioBitrate());
        EXPECT_EQ(bits, shot->GetVideoBitrate());
    }
}

TEST(ClipFileImport, AClipFileChangesOnlyWhatItDescribesOfAFilledShot) {
    // A shot as the registration left it; the downloaded top clip file comes over it.
    const auto filled = [] {
        // Each case gets a new shot from this lambda. The figures 111, 222 and 9 are results of no
        // table case, so one that shows up in an expectation is known to have survived the import.
        ComPtr<IProxyShotData> shot = quenna::MakeObject<ProxyShotData>();
        shot->SetName("kept");
        shot->SetStatus(ShotStatus::Downloading);
        shot->SetVideoCodec("HEVC");
        shot->SetWidth(111);
        shot->SetHeight(222);
        shot->SetFrameRatePerFrame(9);
        return shot;
    };
    struct ImportCase {
        const char* name;
        // The clip document says 300 throughout: 5000 stays because it is longer, while 100 and 0
        // are raised to 300.
        int64_t durationBefore;
        ClipParts parts;
        int64_t duration;
        const char* codec;
        std::string size;
        std::string rate;
    };
    // The codec is replaced even by an empty one, so HEVC becomes "" in the first case, while size
    // and frames per frame change only when the clip yields them. In the last case 1920 replaces
    // the width, but 1088 finds no height, which leaves 1920x222.
    const ImportCase cases[] = {
        {"a proxy whose video part is empty", 5000, {"", ProxyAudio, "", "", ""}, 5000, "", "111x222",
         "0/0 drop 0 per 9"},
        {"a proxy at 59.94 in SIF_PAL", 100,
         {"<ProxyVideoCodec>AVC</ProxyVideoCodec><ProxyFrameRate>59.94</ProxyFrameRate>"
          "<ProxyResolution>SIF_PAL</ProxyResolution>",
          ProxyAudio, "", "", ""},
         300, "AVC", "352x288", "60000/1001 drop 1 per 9"},
        {"an essence whose line count is not in the table", 0,
         {"", "", "<Codec BitRate=\"0.5\">AVC</Codec><ActivePixel>1920</ActivePixel><ActiveLine>1088</ActiveLine>",
          "", ""},
         300, "AVC", "1920x222", "0/0 drop 0 per 9"},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ComPtr<IShotEntryElement> entry = Entry(ClipDocument(c.parts));
        const ComPtr<IProxyShotData> shot = filled();
        shot->SetDuration(c.durationBefore);
        // Each case gives its entry a document, so there is a clip to dereference here.
        ApplyClipFileToShot(*shot, *ContentClip(entry->GetContent()));
        EXPECT_EQ(c.duration, shot->GetDuration()) << "a shot's duration only grows";
        EXPECT_STREQ(c.codec, shot->GetVideoCodec());
        EXPECT_EQ(c.size, Size(*shot));
        EXPECT_EQ(c.rate, Rate(*shot));
        EXPECT_EQ(1001, shot->GetEditUnitVal());
        EXPECT_EQ(30000, shot->GetEditUnitScale());
        EXPECT_STREQ("G-TOP", shot->GetGlobalClipID()) << "the chain's top names the shot";
        EXPECT_STREQ("S-1", shot->GetGlobalShotID());
        EXPECT_STREQ("kept", shot->GetName());
        EXPECT_EQ(ShotStatus::Downloading, shot->GetStatus());
    }
}

TEST(ShotConversion, AnEntryWithoutAClipSetsNameCategoryAndPublishedOnly) {
    const ComPtr<IShotEntryElement> entry = Entry("", false);
    const ComPtr<IProxyShotData> shot = ShotFrom(*entry);
    EXPECT_STREQ("https://cloud.test/api/Shots/12", shot->GetName());
    EXPECT_STREQ("news", shot->GetCategory());
    EXPECT_FALSE(shot->GetPublished());
    EXPECT_EQ(0, shot->GetCreateDateAndTime().year);
    EXPECT_EQ(0, shot->GetDuration());
    const ComPtr<IProxyMetadata> metadata = MetadataFrom(*entry);
    EXPECT_EQ(77, metadata->GetShotID());
    // Without a clip the mark reads as true; an empty ShotMark element, as in the test of the clip
    // metadata, gives false.
    EXPECT_TRUE(metadata->GetShotMark());
    EXPECT_STREQ("", metadata->GetMemo());
}

// Calls FillShotRecord on a record already in use, which ShotFrom cannot do because it starts with
// a new one. Fields that belong to the local download have to outlive a refill, or a running
// download would lose its state.
TEST(ShotConversion, ARefillKeepsTheIdAndTheDownloadState) {
    const ComPtr<IShotEntryElement> entry = Entry(ClipDocument({"", "", "<ActiveLine>720</ActiveLine>", "", ""}));
    const ComPtr<IProxyShotData> shot = quenna::MakeObject<ProxyShotData>();
    shot->SetId(41);
    shot->SetStatus(ShotStatus::Downloading);
    shot->SetAssetPath("20240501");
    shot->SetSuspendFlag(true);
    // Values the clip is to overwrite: the width becomes 1280 through the line count 720, and the
    // codec becomes empty because the Video element has none.
    shot->SetWidth(99);
    shot->SetVideoCodec("stale");
    FillShotRecord(*shot, "https://cloud.test/api", *entry);
    EXPECT_EQ(41, shot->GetId());
    EXPECT_EQ(ShotStatus::Downloading, shot->GetStatus());
    EXPECT_STREQ("20240501", shot->GetAssetPath());
    EXPECT_TRUE(shot->GetSuspendFlag());
    EXPECT_EQ(1280, shot->GetWidth());
    EXPECT_STREQ("", shot->GetVideoCodec()) << "a clip without a codec clears the old one";
}

TEST(MetadataConversion, ClipMetadataMemosAndMediaReachTheRecord) {
    const std::string metadataParts =
        "<UserClipName>Harbour</UserClipName><ShotMark></ShotMark>"
        "<Device><Manufacturer>Maker</Manufacturer><SerialNo.>SN-1</SerialNo.><ModelName>CAM</ModelName></Device>"
        "<Shoot><Shooter>Ines</Shooter><Location><PlaceName>Quay</PlaceName><Latitude>35.1</Latitude>"
        "<Source>GPS</Source></Location></Shoot>"
        "<Scenario><ProgramName>Evening</ProgramName><SceneNo.>3</SceneNo.><TakeNo.>4</TakeNo.></Scenario>"
        "<News><Reporter>Rui</Reporter><Purpose>Report</Purpose><Object>Ferry</Object></News>"
        "<MemoList><Memo><Text>A</Text></Memo><Memo><Text>media: X id: 42</Text></Memo></MemoList>";
    // The DropFrameFlag attribute says false while TimecodeType says Drop; the two disagree so
    // that the test shows the time code type deciding.
    const std::string video =
        "<Codec Class=\"High\">AVC</Codec><FrameRate DropFrameFlag=\"false\">29.97p</FrameRate>"
        "<TimecodeType>Drop</TimecodeType><StartTimecode>01:00:00:00</StartTimecode>"
        "<AspectRatio>16:9</AspectRatio>";
    const ComPtr<IShotEntryElement> entry = Entry(ClipDocument({"", "", video, "", metadataParts}));
    const ComPtr<IProxyMetadata> metadata = MetadataFrom(*entry);
    EXPECT_STREQ("2024-05-01T10:20:30+09:00", metadata->GetCreateDate());
    EXPECT_STREQ("Harbour", metadata->GetUserClipName());
    EXPECT_FALSE(metadata->GetShotMark()) << "an empty mark";
    EXPECT_STREQ("SN-1", metadata->GetDeviceSerialNumber());
    EXPECT_STREQ("CAM", metadata->GetDeviceModelName());
    EXPECT_STREQ("Quay", metadata->GetPlaceName());
    EXPECT_STREQ("35.1", metadata->GetLocationLatitude());
    EXPECT_STREQ("GPS", metadata->GetLocationSource());
    EXPECT_EQ(3u, metadata->GetSceneNumber());
    EXPECT_EQ(4u, metadata->GetTakeNumber());
    // The one Object element feeds both the story id and the target.
    EXPECT_STREQ("Ferry", metadata->GetStoryID());
    EXPECT_STREQ("Ferry", metadata->GetTarget());
    EXPECT_STREQ("C0007", metadata->GetClipName());
    EXPECT_STREQ("00:00:10:00", metadata->GetDuration());
    // The metadata record appends the codec's class to its name, whereas the shot record in the
    // essence test keeps the bare "AVC".
    EXPECT_STREQ("AVC High", metadata->GetVideoCodec());
    EXPECT_EQ(30000, metadata->GetVideoFrameRateVal());
    EXPECT_EQ(0, metadata->GetVideoScanningMethod());
    EXPECT_TRUE(metadata->GetVideoDropFrameFlag()) << "a drop-frame time code";
    // Several memos are joined with a tab into one text. The media value is the number behind
    // "id:" in the second memo.
    EXPECT_STREQ("A\tmedia: X id: 42", metadata->GetMemo());
    EXPECT_STREQ("42", metadata->GetMedia());
}

// The limit is 260 bytes, not characters, and a UTF-8 character that would cross it is left out
// whole.
TEST(MetadataConversion, ALongMemoIsCutAtACharacterBoundary) {
    struct MemoCase {
        const char* name;
        std::string memo;
        std::string stored;
    };
    const std::string ascii(300, 'm');
    // 259 ASCII bytes, then a three-byte character across the limit.
    const std::string across = std::string(259, 'a') + "\xE6\xB8\xAF" + "tail";
    // In the second case the three-byte character takes bytes 260 to 262. A plain cut would keep
    // only its first byte, so the stored text ends after the 259 letters, and the "tail" behind it
    // is gone too.
    const MemoCase cases[] = {
        {"plain text", ascii, ascii.substr(0, 260)},
        {"a character across the limit", across, std::string(259, 'a')},
        {"a text at the limit", std::string(260, 'b'), std::string(260, 'b')},
    };
    for (const MemoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ComPtr<IShotEntryElement> entry =
            Entry(ClipDocument({"", "", "", "", "<MemoList><Memo><Text>" + c.memo + "</Text></Memo></MemoList>"}));
        // The temporary record lives until the comparison is over, so its memo can be read here
        // without a variable to hold the record.
        EXPECT_EQ(c.stored, MetadataFrom(*entry)->GetMemo());
    }
}

}  // namespace
