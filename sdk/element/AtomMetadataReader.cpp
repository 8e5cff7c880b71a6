/*
 * Turns parsed metadata and event entries into plain records, going down the XML tree with one
 * reader per block element. A reader names the element it expects and has its children matched
 * against a table of text fields or passed to the reader of a nested block. Callbacks answer true
 * for children they do not know, so these are skipped, while the false of a nested block is passed
 * up to the block around it.
 */
#include "sdk/element/AtomMetadataReader.h"

#include <cstring>
#include <utility>

#include "sdk/element/AtomReaderSupport.h"

namespace Corvane::SDK {
namespace {

using namespace AtomReading;
using tinyxml2::XMLElement;

constexpr TextField<ClipMetaAccessInfo> AccessTexts[] = {
    {"Creator", &ClipMetaAccessInfo::creator},
};

constexpr TextField<ClipMetaLocationInfo> LocationTexts[] = {
    {"PlaceName", &ClipMetaLocationInfo::placeName},
    {"Altitude", &ClipMetaLocationInfo::altitude},
    {"Longitude", &ClipMetaLocationInfo::longitude},
    {"Latitude", &ClipMetaLocationInfo::latitude},
};

// The dots belong to the element names; XML allows a dot inside a name, though not at its start.
constexpr TextField<ClipMetaScenarioInfo> ScenarioTexts[] = {
    {"ProgramName", &ClipMetaScenarioInfo::programName},
    {"SceneNo.", &ClipMetaScenarioInfo::sceneNo},
    {"TakeNo.", &ClipMetaScenarioInfo::takeNo},
};

constexpr TextField<ClipMetaNewsInfo> NewsTexts[] = {
    {"Reporter", &ClipMetaNewsInfo::reporter},
    {"Purpose", &ClipMetaNewsInfo::purpose},
    {"Object", &ClipMetaNewsInfo::object},
};

constexpr TextField<ClipMetaMemoInfo> MemoTexts[] = {
    {"Text", &ClipMetaMemoInfo::text},
};

constexpr TextField<ClipMetadataInfo> ClipMetadataTexts[] = {
    {"MetaName", &ClipMetadataInfo::metaName},
    {"UserClipName", &ClipMetadataInfo::userClipName},
};

constexpr TextField<ExpirationInfo> ExpirationTexts[] = {
    {"RecordHours", &ExpirationInfo::recordHours},
    {"Deadline", &ExpirationInfo::deadline},
};

constexpr TextField<SummaryStatusInfo> SummaryStatusTexts[] = {
    {"Progress", &SummaryStatusInfo::progress},
    {"error", &SummaryStatusInfo::error},
    {"message", &SummaryStatusInfo::message},
};

// Shares the names error and message with SummaryStatusTexts, but the records differ: a message
// directly in summary goes to message, one inside Status goes to status.message.
constexpr TextField<EntrySummaryInfo> SummaryTexts[] = {
    {"Preparing", &EntrySummaryInfo::preparing},
    {"Sent", &EntrySummaryInfo::sent},
    {"error", &EntrySummaryInfo::error},
    {"message", &EntrySummaryInfo::message},
};

// The names start_date and end_date are not rows, because ReadEventEntry parses them into
// AtomDateTime fields, which a text row cannot fill.
constexpr TextField<EventEntryInfo> EventTexts[] = {
    {"program_id", &EventEntryInfo::programId},
    {"program_name", &EventEntryInfo::programName},
    {"target_item_program_id", &EventEntryInfo::targetItemProgramId},
    {"target_item_program_name", &EventEntryInfo::targetItemProgramName},
    {"coverage_id", &EventEntryInfo::coverageId},
    {"coverage_name", &EventEntryInfo::coverageName},
    {"target_item_coverage_id", &EventEntryInfo::targetItemCoverageId},
    {"target_item_coverage_name", &EventEntryInfo::targetItemCoverageName},
    {"media", &EventEntryInfo::media},
    {"data1", &EventEntryInfo::data1},
    {"data2", &EventEntryInfo::data2},
};

// Only the text "1" sets a flag; "0", "true", an empty or a missing attribute leave it false.
bool FlagOf(const XMLElement& element, const char* attribute) {
    // Attribute gives null when the attribute is missing, and strcmp must not get null, hence the
    // order of the test. The whole text is compared, so "01" is false too.
    const char* value = element.Attribute(attribute);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// An event date ("2024-05-01 10:20:30", any zone ignored); one that does not read is all zero.
void ReadEventDate(AtomDateTime& field, const XMLElement& element) {
    // Event dates have a space where Atom dates have a T, hence the separator argument. Without
    // content the field is not touched and keeps its former value.
    if (const char* content = ContentOf(element)) ParseAtomDateTime(content, field, " ", false);
}

}  // namespace

bool ReadClipMetaAccess(ClipMetaAccessInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "Access", AccessTexts);
}

bool ReadClipMetaLocation(ClipMetaLocationInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "Location", LocationTexts);
}

bool ReadClipMetaShoot(ClipMetaShootInfo& record, const XMLElement* element) {
    return ReadBlock(record, element, "Shoot", [&](const XMLElement& child) {
        if (Named(child, "Location")) return ReadClipMetaLocation(record.location, &child);
        if (Named(child, "Shooter")) ReadText(record.shooter, child);
        return true;
    });
}

bool ReadClipMetaScenario(ClipMetaScenarioInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "Scenario", ScenarioTexts);
}

bool ReadClipMetaNews(ClipMetaNewsInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "News", NewsTexts);
}

bool ReadClipMetaMemo(ClipMetaMemoInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "Memo", MemoTexts);
}

bool ReadClipMetaMemoList(ClipMetaMemoInfo& record, const XMLElement* element) {
    // Each memo read clears the text first, so the last memo decides, also when it is empty.
    return ReadBlock(record, element, "MemoList", [&](const XMLElement& child) {
        return !Named(child, "Memo") || ReadClipMetaMemo(record, &child);
    });
}

bool ReadClipMetadataInfo(ClipMetadataInfo& record, const XMLElement* element) {
    const bool read = ReadBlock(record, element, "ClipMetadata", [&](const XMLElement& child) {
        // The table goes first: true means the child was a text field and is done. The comparisons
        // below see the rest.
        if (ReadTextChild(record, child, ClipMetadataTexts)) return true;
        if (Named(child, "Access")) return ReadClipMetaAccess(record.access, &child);
        if (Named(child, "Shoot")) return ReadClipMetaShoot(record.shoot, &child);
        if (Named(child, "Scenario")) return ReadClipMetaScenario(record.scenario, &child);
        if (Named(child, "News")) return ReadClipMetaNews(record.news, &child);
        if (Named(child, "MemoList")) return ReadClipMetaMemoList(record.memo, &child);
        return true;
    });
    // The flags are attributes of the block itself, so the callback never sees them. They are set
    // after ReadBlock because reading a block clears its record first, and they are set even when
    // a child failed. A null or wrongly named element has no flags to read.
    if (element != nullptr && Named(*element, "ClipMetadata")) {
        record.confirm = FlagOf(*element, "confirm");
        record.immediate = FlagOf(*element, "immediate");
    }
    return read;
}

bool ReadExpiration(ExpirationInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "Expiration", ExpirationTexts);
}

bool ReadMetadataContent(MetadataContentInfo& record, const XMLElement* element) {
    return ReadBlock(record, element, "content", [&](const XMLElement& child) {
        if (Named(child, "Expiration")) return ReadExpiration(record.expiration, &child);
        if (Named(child, "ClipMetadata")) return ReadClipMetadataInfo(record.clipMetadata, &child);
        return true;
    });
}

bool ReadSummaryStatus(SummaryStatusInfo& record, const XMLElement* element) {
    return ReadTextBlock(record, element, "Status", SummaryStatusTexts);
}

bool ReadEntrySummary(EntrySummaryInfo& record, const XMLElement* element) {
    return ReadBlock(record, element, "summary", [&](const XMLElement& child) {
        if (Named(child, "Status")) return ReadSummaryStatus(record.status, &child);
        ReadTextChild(record, child, SummaryTexts);
        return true;
    });
}

bool ReadMetadataEntry(MetadataEntryInfo& record, const XMLElement* entry) {
    return ReadBlock(record, entry, "entry", [&](const XMLElement& child) {
        const ChildRead basic = ReadEntryBasics(record, child);
        // NotShared leaves the child to the names below. Otherwise the child is finished here, and
        // only Read counts as success.
        if (basic != ChildRead::NotShared) return basic == ChildRead::Read;
        if (Named(child, "link")) {
            // A link, published date or contributor cannot make the callback answer false, as no
            // result of theirs is used; category, content and summary return theirs.
            ReadEntryLink(record.link, &child);
        } else if (Named(child, "published")) {
            ReadDate(record.published, child);
        } else if (Named(child, "contributor")) {
            // Each contributor gets a new record at the end of the list, in document order, while
            // link and category have one record that a repeated element is read into again.
            ReadAtomPerson(record.contributors.emplace_back(), &child);
        } else if (Named(child, "category")) {
            return ReadCategory(record.category, &child);
        } else if (Named(child, "content")) {
            return ReadMetadataContent(record.content, &child);
        } else if (Named(child, "summary")) {
            return ReadEntrySummary(record.summary, &child);
        }
        return true;
    });
}

bool ReadMetadataFeedEntry(MetadataFeedInfo& info, const XMLElement* entry) {
    // Emptied before the read, and the entry goes through a local record, so a failed read leaves
    // no entries and a good one leaves exactly one.
    info = MetadataFeedInfo{};
    MetadataEntryInfo record;
    if (!ReadMetadataEntry(record, entry)) return false;
    return Guarded([&] {
        info.entries.push_back(std::move(record));
        return true;
    });
}

bool ReadEventEntry(EventEntryInfo& record, const XMLElement* entry) {
    // ReadBlock below gets the Events element, not the entry, so the entry's own name is checked
    // here and the record emptied by hand. Only the first Events child is used; without one,
    // ReadBlock gets null.
    if (entry == nullptr || !Named(*entry, "entry")) {
        record = EventEntryInfo{};
        return false;
    }
    // Children of the entry outside "Events" are not event fields.
    return ReadBlock(record, entry->FirstChildElement("Events"), "Events", [&](const XMLElement& child) {
        if (Named(child, "start_date")) {
            ReadEventDate(record.startDate, child);
        } else if (Named(child, "end_date")) {
            ReadEventDate(record.endDate, child);
        } else {
            // The result is dropped, so a child that is neither a date nor in the table is passed
            // over without failing the entry.
            ReadTextChild(record, child, EventTexts);
        }
        return true;
    });
}

}  // namespace Corvane::SDK
