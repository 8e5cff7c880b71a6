#pragma once

// Reading the metadata answers of the cloud service (metadata entries and
// feeds, a member's assigned metadata) and its event list. The reading rules
// of AtomReader.h hold; every reader gives false for a null element. A block
// reader gives false for an element of another name or without a child
// element, and when a block inside fails.

#include <tinyxml2.h>

#include <string>
#include <vector>

#include "sdk/element/AtomReader.h"
#include "sdk/element/AtomValues.h"

namespace Corvane::SDK {

// The blocks of "ClipMetadata"; each field is the text of the child of that name.
struct ClipMetaAccessInfo {  // "Access"
    std::string creator;
};

struct ClipMetaLocationInfo {  // "Location" inside "Shoot"
    std::string placeName;
    std::string altitude;
    std::string longitude;
    std::string latitude;
};

struct ClipMetaShootInfo {  // "Shoot"
    std::string shooter;
    ClipMetaLocationInfo location;
};

struct ClipMetaScenarioInfo {  // "Scenario"
    std::string programName;
    std::string sceneNo;  // "SceneNo."
    std::string takeNo;  // "TakeNo."
};

struct ClipMetaNewsInfo {  // "News"
    std::string reporter;
    std::string purpose;
    std::string object;
};

struct ClipMetaMemoInfo {  // "Memo", and "MemoList" holding the last of them
    std::string text;
};

struct ClipMetadataInfo {  // "ClipMetadata"
    bool confirm = false;  // attribute "confirm" is "1"
    bool immediate = false;  // attribute "immediate" is "1"
    std::string metaName;
    std::string userClipName;
    ClipMetaAccessInfo access;
    ClipMetaShootInfo shoot;
    ClipMetaScenarioInfo scenario;
    ClipMetaNewsInfo news;
    ClipMetaMemoInfo memo;
};

struct ExpirationInfo {  // "Expiration"
    std::string recordHours;
    std::string deadline;
};

struct MetadataContentInfo {  // the "content" of a metadata entry
    ExpirationInfo expiration;
    ClipMetadataInfo clipMetadata;
};

struct SummaryStatusInfo {  // "Status" inside "summary"
    std::string progress;  // "Progress"
    std::string error;
    std::string message;
};

struct EntrySummaryInfo {  // "summary": the processing state of a metadata entry
    SummaryStatusInfo status;
    std::string preparing;  // "Preparing"
    std::string sent;  // "Sent"
    std::string error;
    std::string message;
};

struct MetadataEntryInfo {
    std::string title;
    AtomLinkInfo link;  // a later "link" replaces an earlier one
    std::string id;
    AtomDateTime updated;
    AtomDateTime published;
    AtomPersonInfo author;
    std::vector<AtomPersonInfo> contributors;  // every "contributor", in document order
    AtomCategoryInfo category;
    MetadataContentInfo content;
    EntrySummaryInfo summary;
};

// One entry of a metadata feed together with the feed's own values, which
// the web service takes from ReadAtomFeed (AtomFeedDocument::info).
struct MetadataFeedInfo {
    std::string title;
    std::vector<AtomLinkInfo> links;
    AtomPersonInfo author;
    AtomDateTime updated;
    std::string id;
    std::vector<MetadataEntryInfo> entries;
};

// One event: the children of the entry's "Events"; the dates are event dates
// ("2024-05-01 10:20:30", no zone). Also what WriteEventEntry writes.
struct EventEntryInfo {
    std::string programId;  // "program_id"
    std::string programName;  // "program_name"
    std::string targetItemProgramId;  // "target_item_program_id"
    std::string targetItemProgramName;  // "target_item_program_name"
    std::string coverageId;  // "coverage_id"
    std::string coverageName;  // "coverage_name"
    std::string targetItemCoverageId;  // "target_item_coverage_id"
    std::string targetItemCoverageName;  // "target_item_coverage_name"
    AtomDateTime startDate;  // "start_date"
    AtomDateTime endDate;  // "end_date"
    std::string media;
    std::string data1;
    std::string data2;
};

bool ReadClipMetaAccess(ClipMetaAccessInfo& record, const tinyxml2::XMLElement* element);
bool ReadClipMetaLocation(ClipMetaLocationInfo& record, const tinyxml2::XMLElement* element);
bool ReadClipMetaShoot(ClipMetaShootInfo& record, const tinyxml2::XMLElement* element);
bool ReadClipMetaScenario(ClipMetaScenarioInfo& record, const tinyxml2::XMLElement* element);
bool ReadClipMetaNews(ClipMetaNewsInfo& record, const tinyxml2::XMLElement* element);
bool ReadClipMetaMemo(ClipMetaMemoInfo& record, const tinyxml2::XMLElement* element);
// The "Text" of the last "Memo"; a "Memo" that does not read fails the list.
bool ReadClipMetaMemoList(ClipMetaMemoInfo& record, const tinyxml2::XMLElement* element);
bool ReadClipMetadataInfo(ClipMetadataInfo& record, const tinyxml2::XMLElement* element);
bool ReadExpiration(ExpirationInfo& record, const tinyxml2::XMLElement* element);
bool ReadMetadataContent(MetadataContentInfo& record, const tinyxml2::XMLElement* element);
bool ReadSummaryStatus(SummaryStatusInfo& record, const tinyxml2::XMLElement* element);
bool ReadEntrySummary(EntrySummaryInfo& record, const tinyxml2::XMLElement* element);
// False when the element is not an "entry" or has no child element, or when
// its category, content or summary does not read.
bool ReadMetadataEntry(MetadataEntryInfo& record, const tinyxml2::XMLElement* entry);
// The one metadata entry given, as the single item of info's entries; the
// feed values of info stay empty. False when the entry does not read.
bool ReadMetadataFeedEntry(MetadataFeedInfo& info, const tinyxml2::XMLElement* entry);
// False when the element is not an "entry", has no child "Events" or its
// "Events" has no child element. Dates that do not read stay all zero.
bool ReadEventEntry(EventEntryInfo& record, const tinyxml2::XMLElement* entry);

}  // namespace Corvane::SDK
