/*
 * Turns a parsed Atom answer into plain records in two stages. ReadAtomFeed walks the root's
 * children once, copies the feed values and collects pointers to the "entry" elements. An entry
 * reader then takes one such element and dispatches its children by name, trying the shared names
 * before its own. The collected entries and each record's clipMain point into the parsed document,
 * so it has to outlive their use.
 */
#include "sdk/element/AtomReader.h"

#include <utility>

#include "sdk/element/AtomReaderSupport.h"
#include "sdk/element/DecimalText.h"

namespace Corvane::SDK {
namespace {

using namespace AtomReading;
using tinyxml2::XMLElement;

// An element without content keeps the counter, so the 0 that ReadAtomFeed sets beforehand stands.
// Text such as "99999999999" does not fit and gives 0.
void ReadCounter(int32_t& counter, const XMLElement& element) {
    if (const char* content = ContentOf(element)) counter = DecimalOrZero<int32_t>(content);
}

constexpr TextField<AtomLinkInfo> LinkAttributes[] = {
    {"rel", &AtomLinkInfo::rel},
    {"href", &AtomLinkInfo::href},
    {"src", &AtomLinkInfo::src},
    {"type", &AtomLinkInfo::type},
};

constexpr TextField<AtomCategoryInfo> CategoryAttributes[] = {
    {"scheme", &AtomCategoryInfo::scheme},
    {"term", &AtomCategoryInfo::term},
    {"options", &AtomCategoryInfo::options},
};

// Both attributes go straight into the file record itself, beside the title and id that other
// children fill, so reading them must not clear the record.
constexpr TextField<ClipFileInfo> FileContentAttributes[] = {
    {"type", &ClipFileInfo::contentType},
    {"src", &ClipFileInfo::contentSrc},
};

// The clip main element inside a "content": the first "ClipMain", else the
// first "ZedraMain"; null when there is neither.
const XMLElement* ClipMainOf(const XMLElement& content) {
    // Choice goes by name before position: with "ZedraMain" first and "ClipMain" second, the
    // "ClipMain" is still taken.
    const XMLElement* clipMain = content.FirstChildElement("ClipMain");
    return clipMain != nullptr ? clipMain : content.FirstChildElement("ZedraMain");
}

// The children that shot and clip entries share. A child that cannot be read
// rejects the entry.
template <class Record>
ChildRead ReadSharedEntryChild(Record& record, const XMLElement& child) {
    const ChildRead basic = ReadEntryBasics(record, child);
    // Passes on Rejected as well as Read; only NotShared lets the names below be tried.
    if (basic != ChildRead::NotShared) return basic;
    if (Named(child, "published")) {
        ReadDate(record.published, child);
        return ChildRead::Read;
    }
    if (Named(child, "category")) return Outcome(ReadCategory(record.category, &child));
    if (Named(child, "content")) {
        // Success here proves that ClipMainOf finds an element, so clipMain is not null afterwards
        // and names the same element as the printed text.
        if (!ReadClipContent(record.content, &child)) return ChildRead::Rejected;
        record.clipMain = ClipMainOf(child);
        return ChildRead::Read;
    }
    return ChildRead::NotShared;
}

}  // namespace

bool ReadAtomFeed(AtomFeedDocument& document, const XMLElement* root) {
    // The reset comes before the null check, so a document used again for a failed answer does not
    // keep the pointers and counters of its previous page.
    document.info = AtomFeedInfo{};
    document.entries.clear();
    document.totalResults = 0;
    document.startIndex = 0;
    document.itemsPerPage = 0;
    if (root == nullptr) return true;
    return Guarded([&] {
        AtomFeedInfo& info = document.info;
        for (const XMLElement& child : ChildElements(*root)) {
            if (Named(child, "entry")) {
                // Only the pointer is kept. The entry's children are not looked at here, so a
                // malformed entry fails in its own reader and not the whole feed.
                document.entries.push_back(&child);
            } else if (Named(child, "title")) {
                ReadText(info.title, child);
            } else if (Named(child, "link")) {
                AtomFeedLink link;
                // Attribute gives null when the attribute is missing, and a std::string must not
                // be assigned null. A link lacking either attribute is still appended.
                if (const char* rel = child.Attribute("rel")) link.rel = rel;
                if (const char* href = child.Attribute("href")) link.href = href;
                info.links.push_back(std::move(link));
            } else if (Named(child, "author")) {
                ReadAtomPerson(info.author, &child);
            } else if (Named(child, "updated")) {
                ReadDate(info.updated, child);
            } else if (Named(child, "id")) {
                ReadText(info.id, child);
            } else if (Named(child, "opensearch:totalResults")) {
                ReadCounter(document.totalResults, child);
            } else if (Named(child, "opensearch:startIndex")) {
                ReadCounter(document.startIndex, child);
            } else if (Named(child, "opensearch:itemsPerPage")) {
                ReadCounter(document.itemsPerPage, child);
            }
        }
        return true;
    });
}

// An empty result can also mean that the first "next" link has no href; later "next" links are not
// consulted.
std::string GetNextLinkHref(const AtomFeedInfo& info) {
    for (const AtomFeedLink& link : info.links) {
        if (link.rel == "next") return link.href;
    }
    return {};
}

std::string GetFirstChildText(const XMLElement* element) {
    const char* content = element != nullptr ? ContentOf(*element) : nullptr;
    return content != nullptr ? content : "";
}

// The element's name is not checked, which lets "author" and "contributor" share this reader. A
// person without a name still reads as true.
bool ReadAtomPerson(AtomPersonInfo& person, const XMLElement* element) {
    person = AtomPersonInfo{};
    if (element == nullptr) return false;
    return Guarded([&] {
        for (const XMLElement& child : ChildElements(*element)) {
            if (Named(child, "name")) {
                ReadText(person.name, child);
            } else if (Named(child, "uri")) {
                ReadText(person.uri, child);
            }
        }
        return true;
    });
}

bool ReadEntryLink(AtomLinkInfo& link, const XMLElement* element) {
    link = AtomLinkInfo{};
    if (element == nullptr) return false;
    return Guarded([&] {
        ReadTextAttributes(link, *element, LinkAttributes);
        return true;
    });
}

bool ReadCategory(AtomCategoryInfo& category, const XMLElement* element) {
    category = AtomCategoryInfo{};
    if (element == nullptr || !Named(*element, "category")) return false;
    return Guarded([&] {
        ReadTextAttributes(category, *element, CategoryAttributes);
        return true;
    });
}

bool ReadClipContent(std::string& content, const XMLElement* element) {
    if (element == nullptr || !Named(*element, "content")) return false;
    const XMLElement* clipMain = ClipMainOf(*element);
    if (clipMain == nullptr) return false;
    return Guarded([&] {
        // The null file makes the printer write to memory, and false turns compact mode off, which
        // gives the indentation.
        tinyxml2::XMLPrinter printer(nullptr, false);
        clipMain->Accept(&printer);
        // CStrSize counts the closing zero byte: three characters of text give 4, so one is taken
        // off to keep the zero out of the string.
        content.assign(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
        return true;
    });
}

bool ReadShotEntry(ShotEntryInfo& record, const XMLElement* entry) {
    return ReadBlock(record, entry, "entry", [&](const XMLElement& child) {
        ChildRead read = ReadSharedEntryChild(record, child);
        // Each further name is tried only while the child is NotShared, so an earlier Rejected is
        // not overwritten. An unknown child ends as NotShared, which passes.
        if (read == ChildRead::NotShared && Named(child, "link")) {
            read = Outcome(ReadEntryLink(record.link, &child));
        } else if (read == ChildRead::NotShared && Named(child, "icon")) {
            read = Outcome(ReadEntryLink(record.icon, &child));
        }
        return read != ChildRead::Rejected;
    });
}

bool ReadClipEntry(ClipEntryInfo& record, const XMLElement* entry) {
    return ReadBlock(record, entry, "entry", [&](const XMLElement& child) {
        ChildRead read = ReadSharedEntryChild(record, child);
        if (read == ChildRead::NotShared && Named(child, "link")) {
            // The new link is appended first and filled in place, so each "link" child gets its
            // own item.
            read = Outcome(ReadEntryLink(record.links.emplace_back(), &child));
        }
        return read != ChildRead::Rejected;
    });
}

bool ReadClipFileEntry(ClipFileInfo& record, const XMLElement* entry) {
    return ReadBlock(record, entry, "entry", [&](const XMLElement& child) {
        // No child can reject a file entry: "author" is skipped like an unknown name, and a
        // "content" needs neither attributes nor a clip main element.
        if (!ReadEntryHeader(record, child) && Named(child, "content")) {
            ReadTextAttributes(record, child, FileContentAttributes);
        }
        return true;
    });
}

}  // namespace Corvane::SDK
